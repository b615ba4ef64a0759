// Where the monitor sits in the window, its first size, the mouse's mickeys, the focusing click.
#include "host/raster/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/common/pointer_meter.h"

namespace host::raster {

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
}

namespace {

TEST(WindowLayout, MonitorIsTheLargestCentredFourByThree) {
    struct Case {
        int w, h;
        Rect monitor;
    };
    const std::vector<Case> cases = {
        {960, 720, {0, 0, 960, 720}},     // the window as it opens
        {1280, 720, {160, 0, 960, 720}},  // wide: bars left and right
        {800, 800, {0, 100, 800, 600}},   // tall: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}}, {641, 480, {0, 0, 641, 480}}, {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monitor_rect(c.w, c.h), c.monitor) << c.w << "x" << c.h;
    }
}

TEST(WindowLayout, PictureInsideTheOverscanBorderAndItsWholeFactors) {
    struct Case {
        Rect monitor;
        Rect picture;
        std::pair<int, int> factors;
    };
    const std::vector<Case> cases = {
        {{0, 0, 960, 720}, {13, 10, 933, 700}, {2, 2}},         // rows exactly doubled
        {{240, 0, 1440, 1080}, {260, 15, 1400, 1050}, {3, 3}},  // rows exactly tripled
        {{0, 100, 800, 600}, {11, 108, 778, 583}, {2, 2}},
        {{0, 0, 658, 494}, {9, 7, 640, 480}, {1, 2}},  // columns one to one
        {{0, 0, 320, 240}, {4, 3, 311, 233}, {1, 1}},  // smaller than the PC's screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_rect(c.monitor), c.picture) << c.monitor;
        EXPECT_EQ(prescale_factors(c.picture), c.factors) << c.picture;
    }
}

TEST(WindowLayout, FirstSizeIsThePreferredOneOrTheLargestThatFits) {
    struct Case {
        int usable_w, usable_h;
        std::pair<int, int> size;
    };
    const std::vector<Case> cases = {
        {1920, 1080, {960, 720}},
        {1366, 768, {960, 720}},  // a laptop: just room under the title bar
        {1024, 700, {869, 652}},  // not enough: the largest 4:3 below the title bar
        {300, 200, {320, 240}},   // smaller than any sensible window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initial_window_size(c.usable_w, c.usable_h, 48), c.size)
            << c.usable_w << "x" << c.usable_h;
    }
}

// On a scaled desktop the window opens as large as it looks at 96 dpi, the title bar scaled
// too, and still no larger than the screen has room for.
TEST(WindowLayout, FirstSizeFollowsTheDesktopsScale) {
    struct Case {
        int usable_w, usable_h;
        double scale;
        std::pair<int, int> size;
    };
    const std::vector<Case> cases = {
        {3840, 2160, 2, {1920, 1440}},   {3840, 2160, 1.5, {1440, 1080}},
        {2560, 1440, 2, {1792, 1344}},  // 1440 less a 96-pixel title bar
        {3840, 2160, 1.25, {1200, 900}}, {1920, 1080, 1, {960, 720}},
        {3840, 2160, 0.5, {960, 720}},  // a desktop never makes the window smaller
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initial_window_size(c.usable_w, c.usable_h, 48, c.scale), c.size)
            << c.usable_w << "x" << c.usable_h << " at " << c.scale;
    }
}

// Travel is held while the pointer moves, let through once it rests or has been held the
// longest, at once before a click or a key, and dropped when the pointer leaves the window.
TEST(WindowMotion, TravelIsHeldUntilThePointerRestsAndDroppedWhenItLeaves) {
    MotionStretch s;
    EXPECT_FALSE(s.due_ms());
    s.add(3, -2, 1000);
    s.add(4, -1, 1020);
    EXPECT_EQ(s.due_ms(), 1020 + MotionStretch::rest_ms);
    EXPECT_FALSE(s.take(1020 + MotionStretch::rest_ms - 1));
    EXPECT_EQ(s.take(1020 + MotionStretch::rest_ms), std::make_pair(7, -3));
    EXPECT_FALSE(s.take(std::nullopt)) << "taken once";

    // A long steady movement is let through in stretches of the longest hold.
    for (int64_t t = 2000; t < 2000 + MotionStretch::longest_ms; t += 10) s.add(1, 0, t);
    EXPECT_EQ(s.due_ms(), 2000 + MotionStretch::longest_ms);
    EXPECT_EQ(s.take(2000 + MotionStretch::longest_ms),
              std::make_pair(static_cast<int>(MotionStretch::longest_ms / 10), 0));

    // A reach out of the window: nothing of it reaches the PC.
    for (int64_t t = 3000; t < 3200; t += 10) s.add(0, -20, t);
    s.drop();
    EXPECT_FALSE(s.due_ms());
    EXPECT_FALSE(s.take(std::nullopt));

    // Before a click: at once, whatever the time.
    s.add(-5, 9, 4000);
    EXPECT_EQ(s.take(std::nullopt), std::make_pair(-5, 9));
}

// The pointer gliding in from outside: nothing of its travel counts until it first rests
// inside, however long the glide; from there on travel counts as ever.
TEST(WindowMotion, TravelFromOutsideCountsOnlyFromItsFirstRestInside) {
    MotionStretch s;
    s.enter(1000);
    for (int64_t t = 1000; t < 1000 + 3 * MotionStretch::longest_ms; t += 10) s.add(6, 1, t);
    const int64_t last = 1000 + 3 * MotionStretch::longest_ms - 10;
    EXPECT_EQ(s.due_ms(), last + MotionStretch::rest_ms) << "the longest hold lets none through";
    EXPECT_FALSE(s.take(last + MotionStretch::rest_ms)) << "the glide in moved the PC's mouse";
    EXPECT_FALSE(s.due_ms());
    s.add(4, 0, 3000);
    EXPECT_EQ(s.take(3000 + MotionStretch::rest_ms), std::make_pair(4, 0));

    // Come in and still: the rest is at once, and the next travel counts.
    s.enter(5000);
    EXPECT_FALSE(s.take(5000 + MotionStretch::rest_ms));
    s.add(0, 7, 6000);
    EXPECT_EQ(s.take(6000 + MotionStretch::rest_ms), std::make_pair(0, 7));

    // A click before the first rest: the glide in is dropped, not handed over.
    s.enter(7000);
    s.add(30, 0, 7010);
    EXPECT_FALSE(s.take(std::nullopt));
    s.add(2, 2, 7020);
    EXPECT_EQ(s.take(std::nullopt), std::make_pair(2, 2));
}

TEST(WindowClick, APressThatComesWithTheFocusOnlyFocuses) {
    struct Case {
        std::optional<uint32_t> focus_gained_at;
        uint32_t pressed_at;
        bool focusing;
    };
    constexpr uint32_t wraps = 0xFFFFFFFF;
    const std::vector<Case> cases = {
        {std::nullopt, 1000, false},  // no focus gained since the last press: the PC's click
        {1000, 1000, true},           // handed over with the focus
        {1000, 1120, true},           // read late by a busy moment
        {1000, 1000 + focusing_click_ms, true},
        {1000, 1001 + focusing_click_ms, false},  // a click of its own, soon after
        {1000, 6000, false},
        {wraps - 99, 50, true},    // the ticks wrapped in between: 150 ms
        {wraps - 99, 200, false},  // 300 ms
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_focusing_click(c.focus_gained_at, c.pressed_at), c.focusing)
            << (c.focus_gained_at ? std::to_string(*c.focus_gained_at) : "no focus") << ", "
            << c.pressed_at;
    }
}

TEST(WindowLayout, SourcePixelOfAWindowPoint) {
    const Rect picture{13, 10, 933, 700};
    struct Case {
        int x, y;
        bool inside;
        int sx, sy;
    };
    const std::vector<Case> cases = {
        {13, 10, true, 0, 0},  {945, 709, true, 639, 349}, {479, 360, true, 319, 175},
        {12, 10, false, 0, 0}, {946, 10, false, 0, 0},     {13, 710, false, 0, 0},
    };
    for (const Case& c : cases) {
        int sx = 0;
        int sy = 0;
        EXPECT_EQ(source_pixel_at(picture, c.x, c.y, sx, sy), c.inside) << c.x << "," << c.y;
        if (c.inside) {
            EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(c.sx, c.sy));
        }
    }
}

// The same travel across the picture gives the same mickeys at every window size: the whole
// width 640 (80 columns of 8), the whole height 400 (25 rows of 16).
TEST(WindowMickeys, AtThePcsRateWhateverTheWindowSize) {
    struct Case {
        int window_w, window_h;
        std::vector<std::pair<int, int>> motions;  // in window pixels
        std::pair<int, int> mickeys;               // summed
    };
    const std::vector<Case> cases = {
        // 960x720: the picture is 933x700.
        {960, 720, {{933, 700}}, {640, 400}},
        {960, 720, {{12, 0}}, {8, 0}},   // one column's width moves one column
        {960, 720, {{0, 28}}, {0, 16}},  // one row's height moves one row
        {960, 720, {{0, -28}}, {0, -16}},
        // Slow motion is carried, not lost: 933 steps of one pixel are the whole width.
        {960, 720, std::vector<std::pair<int, int>>(933, {1, 0}), {640, 0}},
        {960, 720, std::vector<std::pair<int, int>>(700, {0, -1}), {0, -400}},
        // Full screen on 1920x1080: the picture is 1400x1050.
        {1920, 1080, {{1400, 1050}}, {640, 400}},
        {1920, 1080, {{0, 42}}, {0, 16}},
        // A small window, 640x480: the picture is 622x467.
        {640, 480, {{622, 467}}, {640, 400}},
        {640, 480, {{-311, 0}}, {-320, 0}},
    };
    for (const Case& c : cases) {
        const Rect picture = picture_rect(monitor_rect(c.window_w, c.window_h));
        host::common::PointerMeter meter(picture.w, picture.h);
        std::pair<int, int> sum{0, 0};
        for (const auto& [dx, dy] : c.motions) {
            const auto [mx, my] = meter.move_by(dx, dy);
            sum.first += mx;
            sum.second += my;
        }
        EXPECT_EQ(sum, c.mickeys) << c.window_w << "x" << c.window_h << ", " << c.motions.size()
                                  << " motions";
    }
}

}  // namespace
}  // namespace host::raster

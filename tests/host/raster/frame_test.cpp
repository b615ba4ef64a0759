// The window's frame: sampling of each axis, the changed part of a picture, and a frame drawn
// in parts equal to one drawn whole.
#include "host/raster/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/machine/hardware.h"

namespace host::raster {
namespace {

constexpr int w = pc::ega::width;
constexpr int h = pc::ega::height;

TEST(WindowScaling, AnExactMultipleIsNearestSampling) {
    for (const auto& [source, output, factor] :
         {std::tuple{350, 700, 2}, std::tuple{350, 1050, 3}, std::tuple{640, 640, 1},
          std::tuple{640, 1920, 3}}) {
        const std::vector<AxisSample> samples = axis_samples(source, output, factor);
        ASSERT_EQ(samples.size(), static_cast<size_t>(output));
        for (int x = 0; x < output; ++x) {
            const AxisSample& s = samples[static_cast<size_t>(x)];
            EXPECT_EQ(s.first, x / factor) << source << "->" << output << " at " << x;
            EXPECT_EQ(s.weight, 0) << source << "->" << output << " at " << x;
        }
    }
}

// Elsewhere every output pixel is one source pixel or a mix of two neighbours, in order, and
// every source pixel gets an even share of the width: nearest sampling would give some one
// output pixel and others two, and a dropped one none.
TEST(WindowScaling, BetweenMultiplesOnlyEdgesAreMixedAndWidthsAreEven) {
    for (const auto& [source, output, factor] :
         {std::tuple{640, 933, 2}, std::tuple{640, 1400, 3}, std::tuple{350, 583, 2},
          std::tuple{640, 778, 2}, std::tuple{350, 467, 2}}) {
        const std::vector<AxisSample> samples = axis_samples(source, output, factor);
        std::vector<double> share(static_cast<size_t>(source), 0.0);
        int mixed = 0;
        for (int x = 0; x < output; ++x) {
            const AxisSample& s = samples[static_cast<size_t>(x)];
            ASSERT_LE(s.first, s.second);
            ASSERT_LE(s.second, s.first + 1);
            ASSERT_LT(s.second, source);
            ASSERT_LT(s.weight, 256);
            if (x > 0) {
                ASSERT_GE(s.first, samples[static_cast<size_t>(x - 1)].first);
            }
            share[s.first] += (256 - s.weight) / 256.0;
            share[s.second] += s.weight / 256.0;
            if (s.weight != 0) ++mixed;
        }
        const double even = static_cast<double>(output) / source;
        for (int i = 1; i + 1 < source; ++i) {
            EXPECT_NEAR(share[static_cast<size_t>(i)], even, 0.4)
                << source << "->" << output << ": source pixel " << i;
        }
        // At most one mixed pixel at each edge between two source pixels.
        EXPECT_LE(mixed, source - 1) << source << "->" << output;
        EXPECT_EQ(samples.front().first, 0);
        EXPECT_EQ(samples.back().second, source - 1);
    }
}

TEST(WindowFrame, ChangedRectHoldsEveryDifference) {
    const std::vector<uint32_t> a(w * h, 0x0000AA);
    std::vector<uint32_t> b = a;
    EXPECT_FALSE(changed_rect(a, b));
    b[static_cast<size_t>(20 * w + 30)] = 0xFFFFFF;
    EXPECT_EQ(changed_rect(a, b), (Rect{30, 20, 1, 1}));
    b[static_cast<size_t>(200 * w + 5)] = 0xFFFFFF;
    EXPECT_EQ(changed_rect(a, b), (Rect{5, 20, 26, 181}));
    b[static_cast<size_t>(h * w - 1)] = 0;
    EXPECT_EQ(changed_rect(a, b), (Rect{5, 20, 635, 330}));
    EXPECT_EQ(changed_rect({}, b), (Rect{0, 0, w, h}));
}

// A picture of 8x14 cells in many colours, like text mode's.
std::vector<uint32_t> cell_picture(uint32_t seed) {
    std::vector<uint32_t> p(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t cell = static_cast<uint32_t>((y / 14) * 80 + x / 8);
            const bool ink = ((x * 7 + y * 3 + cell) % 5) == 0;
            p[static_cast<size_t>(y * w + x)] =
                ink ? 0xFFFFFF : ((cell * 2654435761u + seed) & 0xFFFFFF);
        }
    }
    return p;
}

TEST(WindowFrame, BarsBorderAndPicture) {
    Frame frame;
    frame.resize(1280, 720);  // monitor 960x720 at x 160, picture 933x700 at (173, 10)
    const std::vector<uint32_t> source = cell_picture(1);
    ASSERT_EQ(frame.draw(source, 0x5555FF, std::nullopt), (Rect{0, 0, 1280, 720}));
    const auto at = [&](int x, int y) { return frame.pixels()[static_cast<size_t>(y * 1280 + x)]; };
    EXPECT_EQ(at(0, 0), 0x000000u);  // the bar
    EXPECT_EQ(at(159, 400), 0x000000u);
    EXPECT_EQ(at(160, 400), 0x5555FFu);  // the overscan border
    EXPECT_EQ(at(172, 400), 0x5555FFu);
    EXPECT_EQ(at(500, 9), 0x5555FFu);
    EXPECT_EQ(at(173, 10), source[0]);  // the picture's corners
    EXPECT_EQ(at(173 + 932, 10 + 699), source[static_cast<size_t>(w * h - 1)]);
    EXPECT_EQ(at(1119, 400), 0x5555FFu);
    EXPECT_EQ(at(1120, 400), 0x000000u);
    // Rows are exactly doubled at this size.
    for (int x = 173; x < 173 + 933; x += 37) EXPECT_EQ(at(x, 10 + 2 * 100), at(x, 11 + 2 * 100));
    // Nothing changed, nothing drawn.
    EXPECT_FALSE(frame.draw(source, 0x5555FF, std::nullopt));
    // A new border colour draws everything.
    EXPECT_EQ(frame.draw(source, 0x000000, std::nullopt), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(at(160, 400), 0x000000u);
}

// Drawing only what changed gives the very frame a whole drawing gives, at sizes with exact
// and with mixed rows and columns.
TEST(WindowFrame, DrawnInPartsEqualsDrawnWhole) {
    const std::vector<uint32_t> before = cell_picture(1);
    for (const auto& [width, height] :
         {std::pair{960, 720}, std::pair{1920, 1080}, std::pair{700, 500}, std::pair{1280, 1024},
          std::pair{500, 700}}) {
        for (const Rect change : {Rect{80, 42, 8, 14}, Rect{0, 0, 1, 1}, Rect{632, 336, 8, 14},
                                  Rect{100, 100, 300, 120}}) {
            std::vector<uint32_t> after = before;
            for (int y = change.y; y < change.y + change.h; ++y) {
                for (int x = change.x; x < change.x + change.w; ++x) {
                    after[static_cast<size_t>(y * w + x)] ^= 0x808080;
                }
            }
            Frame parts;
            parts.resize(width, height);
            parts.draw(before, 0xAAAAAA, std::nullopt);
            const std::optional<Rect> changed = changed_rect(before, after);
            ASSERT_EQ(changed, change);
            const std::optional<Rect> touched = parts.draw(after, 0xAAAAAA, changed);
            ASSERT_TRUE(touched);
            Frame whole;
            whole.resize(width, height);
            whole.draw(after, 0xAAAAAA, std::nullopt);
            ASSERT_EQ(parts.pixels(), whole.pixels()) << width << "x" << height;
            // The touched rectangle is inside the picture and no larger than a few pixels
            // beyond the change's own scaled extent.
            const Rect& p = parts.picture();
            EXPECT_GE(touched->x, p.x);
            EXPECT_LE(touched->x + touched->w, p.x + p.w);
            EXPECT_LE(touched->w, change.w * p.w / w + 3) << width << "x" << height;
            EXPECT_LE(touched->h, change.h * p.h / h + 3) << width << "x" << height;
        }
    }
}

// Drawn in the window's own pixels, whose rows may be longer than the window is wide (SDL's
// pitch), the frame is the one it draws in its own memory, and nothing beyond each row's width
// is touched; changes drawn later land as they do in its own memory.
TEST(WindowFrame, DrawnInTheWindowsPixelsEqualsDrawnInItsOwn) {
    const std::vector<uint32_t> before = cell_picture(1);
    std::vector<uint32_t> after = before;
    for (int x = 100; x < 140; ++x) after[static_cast<size_t>(70 * w + x)] ^= 0x808080;
    constexpr uint32_t untouched = 0x123456;
    for (const auto& [width, height, pitch] :
         {std::tuple{960, 720, 960}, std::tuple{961, 500, 976}, std::tuple{1280, 1024, 1344}}) {
        Frame own;
        own.resize(width, height);
        std::vector<uint32_t> window(static_cast<size_t>(pitch) * static_cast<size_t>(height),
                                     untouched);
        Frame attached;
        attached.attach(window.data(), width, height, pitch);
        EXPECT_TRUE(attached.pixels().empty());
        for (const std::vector<uint32_t>* picture :
             {&before, const_cast<const std::vector<uint32_t>*>(&after)}) {
            const auto changed = picture == &before ? std::nullopt : changed_rect(before, after);
            EXPECT_EQ(own.draw(*picture, 0x0000AA, changed),
                      attached.draw(*picture, 0x0000AA, changed));
            for (int y = 0; y < height; ++y) {
                const uint32_t* row = &window[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
                ASSERT_TRUE(std::equal(row, row + width,
                                       own.pixels().begin() + static_cast<ptrdiff_t>(y) * width))
                    << width << "x" << height << " row " << y;
                ASSERT_TRUE(std::all_of(row + width, row + pitch,
                                        [](uint32_t p) { return p == untouched; }))
                    << "beyond the width of row " << y;
            }
        }
    }
}

// However large the window, the monitor drawn is bounded, centred in black.
TEST(WindowFrame, AWindowLargerThanAnyScreenShowsTheLargestMonitorCentred) {
    Frame frame;
    frame.resize(4000, 3500);
    const Rect& m = frame.monitor();
    EXPECT_EQ(m, (Rect{(4000 - monitor::largest_width) / 2, (3500 - monitor::largest_height) / 2,
                       monitor::largest_width, monitor::largest_height}));
    frame.draw(cell_picture(1), 0x0000AA, std::nullopt);
    EXPECT_EQ(frame.pixels()[static_cast<size_t>(m.y * 4000 + m.x - 1)], 0x000000u);
    EXPECT_EQ(frame.pixels()[static_cast<size_t>(m.y * 4000 + m.x)], 0x0000AAu);
}

}  // namespace
}  // namespace host::raster

namespace host::raster {
namespace {

// A window message drawn under the picture in full screen: in the room below it whatever the
// screen's shape, never over a pixel of the picture, and gone with the next whole draw.
TEST(WindowNotice, DrawnUnderThePictureNeverOverIt) {
    struct Case {
        int width, height;
        int glyph_h;  // 0: no room
    };
    const std::vector<uint8_t> text = {'s', 'a', 'v', 'e', 'd', ' ', 0x8F, 0xE0, 0xA8};
    const std::vector<uint32_t> source(static_cast<size_t>(w * h), 0x5555FF);
    for (const Case& c : {Case{1280, 1024, 28}, Case{1920, 1080, 13}, Case{1024, 768, 9},
                          Case{3840, 2160, 28}, Case{640, 480, 0}, Case{320, 240, 0}}) {
        Frame frame;
        frame.resize(c.width, c.height);
        ASSERT_TRUE(frame.draw(source, 0x000000, std::nullopt));
        const std::vector<uint32_t> plain = frame.pixels();
        const std::optional<Rect> drawn = frame.draw_notice(text);
        if (c.glyph_h == 0) {
            EXPECT_FALSE(drawn) << c.width << "x" << c.height;
            EXPECT_EQ(frame.pixels(), plain);
            continue;
        }
        ASSERT_TRUE(drawn) << c.width << "x" << c.height;
        EXPECT_EQ(drawn->h, c.glyph_h) << c.width << "x" << c.height;
        const Rect& p = frame.picture();
        EXPECT_GE(drawn->y, p.y + p.h) << c.width << "x" << c.height;
        EXPECT_LE(drawn->y + drawn->h, c.height);
        EXPECT_GE(drawn->x, 0);
        EXPECT_LE(drawn->x + drawn->w, c.width);
        int lit = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const size_t i =
                    static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x);
                const bool inside = x >= drawn->x && x < drawn->x + drawn->w && y >= drawn->y &&
                                    y < drawn->y + drawn->h;
                if (!inside) {
                    ASSERT_EQ(frame.pixels()[i], plain[i]) << "drawn outside at " << x << "," << y;
                } else {
                    lit += frame.pixels()[i] == 0xAAAAAA;
                }
            }
        }
        EXPECT_GT(lit, 9 * c.glyph_h / 2) << "hardly any of the text shows";
        frame.invalidate();
        ASSERT_TRUE(frame.draw(source, 0x000000, std::nullopt));
        EXPECT_EQ(frame.pixels(), plain) << "the message stays after a whole draw";
    }
    // A text longer than the frame is cut at its width.
    Frame frame;
    frame.resize(1280, 1024);
    ASSERT_TRUE(frame.draw(source, 0x000000, std::nullopt));
    const std::optional<Rect> long_one = frame.draw_notice(std::vector<uint8_t>(500, 'x'));
    ASSERT_TRUE(long_one);
    EXPECT_GE(long_one->x, 0);
    EXPECT_LE(long_one->x + long_one->w, 1280);
}

}  // namespace
}  // namespace host::raster

// The monitor's place in the window, its scaling, and the pointer's travel held back.
#include "host/raster/layout.h"

#include <algorithm>

#include "platform/machine/hardware.h"

namespace host::raster {

namespace {

// Adding half the denominator makes the integer division round to nearest: 720 gives 25218 / 36 =
// 700, and 960 gives 933.
int rounded_share(int length) {
    return (length * monitor::picture_share_numerator + monitor::picture_share_denominator / 2) /
           monitor::picture_share_denominator;
}

}  // namespace

// Tries the full width first and falls back to the full height: 1920x1080 would need 1440 lines,
// so it becomes 1440x1080 at x = 240.
Rect monitor_rect(int window_w, int window_h) {
    if (window_w <= 0 || window_h <= 0) return Rect{};
    int w = window_w;
    int h = window_w * monitor::aspect_height / monitor::aspect_width;
    if (h > window_h) {
        h = window_h;
        w = window_h * monitor::aspect_width / monitor::aspect_height;
    }
    // Testing the width is enough, since both sizes are already 4:3 and 3072 wide goes with 2304
    // high.
    if (w > monitor::largest_width) {
        w = monitor::largest_width;
        h = monitor::largest_height;
    }
    return Rect{(window_w - w) / 2, (window_h - h) / 2, w, h};
}

Rect picture_rect(const Rect& m) {
    const int w = rounded_share(m.w);
    const int h = rounded_share(m.h);
    return Rect{m.x + (m.w - w) / 2, m.y + (m.h - h) / 2, w, h};
}

std::pair<int, int> prescale_factors(const Rect& picture) {
    // Rounded up, so the later filtering never enlarges: 700 lines give factor 2, 701 give 3. An
    // empty picture would give 0, hence the floor of 1 below.
    const int fx = (picture.w + pc::ega::width - 1) / pc::ega::width;
    const int fy = (picture.h + pc::ega::height - 1) / pc::ega::height;
    return {std::max(1, fx), std::max(1, fy)};
}

std::pair<int, int> initial_window_size(int usable_w, int usable_h, int decoration_h,
                                        double scale) {
    scale = std::clamp(scale, 1.0, 8.0);
    const int room_h = usable_h - static_cast<int>(decoration_h * scale);
    // A width of whole fours keeps the 4:3 height whole.
    const int preferred_w = static_cast<int>(monitor::preferred_width * scale) / 4 * 4;
    const int preferred_h = preferred_w * monitor::aspect_height / monitor::aspect_width;
    if (usable_w >= preferred_w && room_h >= preferred_h) return {preferred_w, preferred_h};
    // room_h can be negative under a tall title bar; the empty Rect that comes back then has width
    // 0 and ends in the smallest size.
    const Rect fit = monitor_rect(usable_w, room_h);
    // A desktop smaller than any sensible window still gets one to resize.
    constexpr int smallest_w = pc::ega::width / 2;
    constexpr int smallest_h = smallest_w * monitor::aspect_height / monitor::aspect_width;
    if (fit.w < smallest_w) return {smallest_w, smallest_h};
    return {fit.w, fit.h};
}

bool source_pixel_at(const Rect& picture, int x, int y, int& source_x, int& source_y) {
    if (picture.w <= 0 || picture.h <= 0) return false;
    // The right and bottom edges are outside, which keeps the results within 639 and 349. On false
    // the outputs are left untouched.
    if (x < picture.x || y < picture.y || x >= picture.x + picture.w ||
        y >= picture.y + picture.h) {
        return false;
    }
    source_x = static_cast<int>(int64_t{x - picture.x} * pc::ega::width / picture.w);
    source_y = static_cast<int>(int64_t{y - picture.y} * pc::ega::height / picture.h);
    return true;
}

void MotionStretch::enter(int64_t now_ms) { held_ = Held{0, 0, now_ms, now_ms, true}; }

void MotionStretch::add(int dx, int dy, int64_t now_ms) {
    // first_ms is set only here, so further motion postpones the rest but not the longest_ms
    // limit. A stretch begun by enter() keeps its entering flag.
    if (!held_) held_ = Held{0, 0, now_ms, now_ms};
    held_->dx += dx;
    held_->dy += dy;
    held_->last_ms = now_ms;
}

std::optional<int64_t> MotionStretch::due_ms() const {
    if (!held_) return std::nullopt;
    if (held_->entering) return held_->last_ms + rest_ms;
    return std::min(held_->last_ms + rest_ms, held_->first_ms + longest_ms);
}

std::optional<std::pair<int, int>> MotionStretch::take(std::optional<int64_t> now_ms) {
    // Without a time the due check is skipped; held_ is tested first because due_ms() is empty
    // without it.
    if (!held_ || (now_ms && *now_ms < *due_ms())) return std::nullopt;
    // Clearing the entering stretch makes the next add() start an ordinary one, whose travel
    // counts.
    if (held_->entering) {
        held_.reset();
        return std::nullopt;
    }
    // A window's travel in a moment fits an int many times over; clamped all the same.
    constexpr int64_t bound = 1 << 24;
    const std::pair<int, int> travel{static_cast<int>(std::clamp(held_->dx, -bound, bound)),
                                     static_cast<int>(std::clamp(held_->dy, -bound, bound))};
    held_.reset();
    return travel;
}

bool is_focusing_click(std::optional<uint32_t> focus_gained_at, uint32_t pressed_at) {
    // Unsigned subtraction survives the wrap: focus at 0xFFFFFFF0 and a press at 0x10 are 32 ms
    // apart. A press stamped before the focus gives a huge difference, so false.
    return focus_gained_at && pressed_at - *focus_gained_at <= focusing_click_ms;
}

}  // namespace host::raster

// Pointer positions and travel as mickeys at the PC's rate.
#include "host/common/pointer_meter.h"

#include <algorithm>
#include <cmath>

#include "platform/machine/keyboard.h"

namespace host::common {

namespace {

constexpr double mickeys_across_the_screen =
    double{pc::keyboard::mickeys_per_column} * pc::text_memory::columns;
constexpr double mickeys_down_the_screen =
    double{pc::keyboard::mickeys_per_row} * pc::text_memory::rows;

// Far beyond any screen, yet its mickeys fit an int64 many times over.
constexpr double farthest = 1e12;
// A jump larger than this is a fault of the positions, not travel; it fits an int.
constexpr int64_t largest_motion = int64_t{1} << 24;

int motion_between(int64_t from, int64_t to) {
    return static_cast<int>(std::clamp(to - from, -largest_motion, largest_motion));
}

}  // namespace

PointerMeter::PointerMeter(double screen_width, double screen_height) {
    set_screen_size(screen_width, screen_height);
}

void PointerMeter::set_screen_size(double width, double height) {
    width = std::isfinite(width) ? std::max(1.0, width) : 1.0;
    height = std::isfinite(height) ? std::max(1.0, height) : 1.0;
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    leave();
}

// Whole mickeys of the position: the differences of successive positions then sum to the
// difference of the first and the last.
PointerMeter::Position PointerMeter::at(double x, double y) const {
    x = std::clamp(x, -farthest, farthest);
    y = std::clamp(y, -farthest, farthest);
    return Position{x, y, static_cast<int64_t>(std::floor(x * mickeys_across_the_screen / width_)),
                    static_cast<int64_t>(std::floor(y * mickeys_down_the_screen / height_))};
}

PointerMeter::Motion PointerMeter::move_to(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    const Position now = at(x, y);
    Motion motion;
    if (last_) {
        motion.dx = motion_between(last_->x_mickeys, now.x_mickeys);
        motion.dy = motion_between(last_->y_mickeys, now.y_mickeys);
    }
    last_ = now;
    return motion;
}

PointerMeter::Motion PointerMeter::move_by(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return {};
    if (!last_) last_ = at(0, 0);
    return move_to(last_->x + dx, last_->y + dy);
}

}  // namespace host::common

// Pointer positions over the canvas as mickeys at the PC's rate.
#include "host/web/pointer_meter.h"

#include <cmath>

#include "platform/machine/hardware.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/rasterizer.h"

namespace host::web {

namespace {

constexpr double mickeys_per_pixel_x =
    static_cast<double>(pc::keyboard::mickeys_per_column * pc::text_memory::columns) /
    pc::screen_width;
constexpr double mickeys_per_pixel_y =
    static_cast<double>(pc::keyboard::mickeys_per_row * pc::text_memory::rows) / pc::screen_height;

}  // namespace

PointerMeter::Motion PointerMeter::move_to(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    // Whole mickeys of the absolute position: the differences of successive positions then sum
    // to the difference of the first and the last.
    const Position now{static_cast<int64_t>(std::floor(x * mickeys_per_pixel_x)),
                       static_cast<int64_t>(std::floor(y * mickeys_per_pixel_y))};
    Motion motion;
    if (last_) {
        motion.dx = static_cast<int>(now.x_mickeys - last_->x_mickeys);
        motion.dy = static_cast<int>(now.y_mickeys - last_->y_mickeys);
    }
    last_ = now;
    return motion;
}

}  // namespace host::web

// Pointer travel as the PC mouse's motion, in mickeys at the PC's rate, for every host.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/hardware.h"

namespace host::common {

// The INT 33h driver counts 8 mickeys a text column and 16 a row: 640 across the whole screen
// and 400 down it, however large the host shows the screen and whatever its positions are in
// (the window's pixels, the picture's, CSS pixels with fractions, a terminal's cells). The
// meter keeps the way from where the pointer came on in mickeys, so that the motion it hands
// over adds up exactly to the whole way the pointer went: slow movement is not lost to
// rounding and nothing drifts.
class PointerMeter {
  public:
    struct Motion {
        int dx = 0;
        int dy = 0;
        bool operator==(const Motion&) const = default;
    };

    // The screen's size in the units of the positions; the picture's own pixels by default.
    explicit PointerMeter(double screen_width = pc::ega::width,
                          double screen_height = pc::ega::height);
    // The screen is shown at another size: the way gone so far is forgotten.
    void set_screen_size(double width, double height);

    // The motion to this position; none for the first position after the pointer came on. A
    // position that is no number moves nothing.
    Motion move_to(double x, double y);
    // The motion of this travel, from where the pointer came on at first.
    Motion move_by(double dx, double dy);
    // The pointer left the screen: where it comes back is a new start, not a jump.
    void leave() { last_.reset(); }

  private:
    struct Position {
        double x = 0;
        double y = 0;
        int64_t x_mickeys = 0;
        int64_t y_mickeys = 0;
    };
    Position at(double x, double y) const;

    double width_ = 0;
    double height_ = 0;
    std::optional<Position> last_;
};

}  // namespace host::common

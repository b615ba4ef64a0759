// Pointer positions over the canvas as mouse motion in mickeys at the PC's rate.
#pragma once

#include <cstdint>
#include <optional>

namespace host::web {

// The INT 33h driver counts 8 mickeys a text column and 16 a row; on the 640x350 picture that
// is one mickey a pixel across and 8/7 of one a pixel down. Positions are in picture pixels
// (fractions allowed, as CSS scaling gives them); the motion handed over adds up exactly to the
// whole way the pointer went, with no drift from rounding.
class PointerMeter {
  public:
    struct Motion {
        int dx = 0;
        int dy = 0;
        bool operator==(const Motion&) const = default;
    };

    // The motion from the last position to this one; none for the first position after the
    // pointer came onto the canvas.
    Motion move_to(double x, double y);
    // The pointer left the canvas: where it comes back is a new start, not a jump.
    void leave() { last_.reset(); }

  private:
    struct Position {
        int64_t x_mickeys;
        int64_t y_mickeys;
    };
    std::optional<Position> last_;
};

}  // namespace host::web

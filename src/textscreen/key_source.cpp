// The key source: polls the keyboard and the INT 33h driver until a key or a mouse action.
#include "textscreen/key_source.h"

#include "textscreen/console.h"

namespace textscreen {

namespace {

void settle_mouse(pc::Machine& m, MouseState& mouse) {
    pc::Registers reset{.ax = mouse_functions::reset};
    mouse_interrupt(m, reset);
    pc::Registers hide{.ax = mouse_functions::hide_pointer};
    mouse_interrupt(m, hide);
    mouse.state =
        reset.ax == mouse_functions::driver_installed ? MouseState::present : MouseState::absent;
}

// The driver's counts are 16-bit; only their low byte counts, as a signed byte.
int8_t low_byte_signed(uint16_t count) { return static_cast<int8_t>(count & 0xFF); }

int8_t add_wrapping(int8_t sum, int8_t count) {
    return static_cast<int8_t>(static_cast<uint8_t>(sum + count));
}

}  // namespace

uint8_t read_key(pc::Machine& m, MouseState& mouse) {
    if (mouse.state == MouseState::untried) settle_mouse(m, mouse);
    // Movement still below the threshold when a key or press arrives is forgotten.
    int8_t vertical = 0;
    int8_t horizontal = 0;
    for (;;) {
        // key_waiting lets the host sleep until input arrives, so this loop does not spin.
        if (key_waiting(m)) return get_key(m);
        if (mouse.state != MouseState::present) continue;

        pc::Registers motion{.ax = mouse_functions::motion_counters};
        mouse_interrupt(m, motion);
        pc::Registers press{.ax = mouse_functions::press_information, .bx = 0};
        mouse_interrupt(m, press);
        if (press.bx != 0) return key_codes::enter;

        vertical = add_wrapping(vertical, low_byte_signed(motion.dx));
        horizontal = add_wrapping(horizontal, low_byte_signed(motion.cx));

        // Vertical before horizontal: a diagonal sweep moves between lines, not parts.
        uint8_t arrow = 0;
        if (vertical < -mouse_arrow_threshold) {
            arrow = scan_codes::up;
        } else if (vertical > mouse_arrow_threshold) {
            arrow = scan_codes::down;
        } else if (horizontal > mouse_arrow_threshold) {
            arrow = scan_codes::right;
        } else if (horizontal < -mouse_arrow_threshold) {
            arrow = scan_codes::left;
        } else {
            continue;
        }
        unget_key(m, arrow);
        return 0;
    }
}

}  // namespace textscreen

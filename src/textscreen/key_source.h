// The editors' key source: typed keys first, mouse motion as arrow keys, a left press as Enter.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace textscreen {

// Whether a mouse driver answers, settled on the first read_key of the run and kept after.
struct MouseState {
    static constexpr uint8_t untried = 0;
    static constexpr uint8_t present = 2;
    static constexpr uint8_t absent = 3;
    uint8_t state = untried;
};

// Counts beyond this many mickeys in one call, in one direction, make an arrow key.
constexpr int8_t mouse_arrow_threshold = 40;

// Returns a key code as get_key does: a character, or 0 with the scan code waiting for the
// next get_key. Mouse motion arrives as 0 and an arrow's scan code, a left press as 13.
uint8_t read_key(pc::Machine& m, MouseState& mouse);

}  // namespace textscreen

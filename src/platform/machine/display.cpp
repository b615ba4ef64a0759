// The display value's questions that hosts ask of it.
#include "platform/machine/display.h"

#include <algorithm>

namespace pc {

bool Display::has_blinking_cells() const {
    if (graphics || !enabled || !blink_enabled) return false;
    // A blinking blank changes nothing on the screen, so it needs no blink phases.
    return std::any_of(cells.begin(), cells.end(), [](uint16_t cell) {
        const uint8_t character = cell & 0xFF;
        const bool blank = character == 0x00 || character == 0x20 || character == 0xFF;
        return (cell & 0x8000) != 0 && !blank && ((cell >> 8) & 0x0F) != ((cell >> 12) & 0x07);
    });
}

}  // namespace pc

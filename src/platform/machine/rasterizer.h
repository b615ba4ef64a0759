// The display value drawn as the monitor shows it: 640x350 pixels of 24-bit colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/display.h"

namespace pc {

// The EGA blinks attribute-blink cells every 32 frames of its 60 Hz refresh: about 1.9 Hz,
// the characters shown for the first half of each period and hidden for the second.
constexpr int64_t blink_half_period_ms = 267;
constexpr bool blink_phase_visible(int64_t now_ms) {
    return (now_ms / blink_half_period_ms) % 2 == 0;
}
// When the blink phase next changes after now_ms.
constexpr int64_t next_blink_change_ms(int64_t now_ms) {
    return (now_ms / blink_half_period_ms + 1) * blink_half_period_ms;
}

// Draws the display into `pixels` (resized to 640x350, 0xRRGGBB row by row): text as 8x14
// cells of the text font through the palette, with blinking characters shown or hidden by
// `blink_visible`; graphics as the surface through the palette; a disabled display as its
// overscan colour.
void rasterize(const Display& display, bool blink_visible, std::vector<uint32_t>& pixels);

}  // namespace pc

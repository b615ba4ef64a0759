// The EGA text mode's character set: 8x14 glyphs of code page 866, made at build time.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/hardware.h"

namespace pc {

constexpr int text_font_width = 8;
// Fourteen rows a glyph, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, text_font_height>, 256> text_font_8x14;

}  // namespace pc

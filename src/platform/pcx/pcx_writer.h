// Writes 16-colour PCX files: 1 bit per pixel in 4 planes, run-length coded, header palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/machine.h"

namespace pcx {

// One colour index (0..15) a pixel, row by row; palette_rgb holds 0xRRGGBB of colours 0..15.
// Returns the bytes of the file; width and height must be 1..65535 and match the pixels.
std::vector<uint8_t> encode_pcx16(std::span<const uint8_t> pixels, int width, int height,
                                  const std::array<uint32_t, 16>& palette_rgb);

// The EGA screen as the Machine shows it: the surface through the current palette registers.
std::vector<uint8_t> encode_ega_screen(const pc::DisplaySource& display);

}  // namespace pcx

// The EGA surface as a picture of 16 colour indexes, the common ground of the terminal's
// images (sixel.h, kitty.h, blocks.h), and that picture at another size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/display.h"

namespace host::vt {

// An image of colour indexes 0..15 with the 24-bit colour of each index, and the PC colour each
// stands for (see meant_pc_colour).
struct IndexedImage {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t>* pixels = nullptr;  // width * height, row by row
    std::array<uint32_t, 16> rgb{};
    std::array<uint8_t, 16> meant = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

    // The shown EGA surface seen through the attribute controller's palette.
    static IndexedImage of(const pc::Display& display);
};

// The picture at another size. Each new pixel covers a box of old ones and takes their most
// common colour; with `keep_thin_lines` a line's colour wins over the background (colour 0),
// so that a one-pixel line drawn smaller is not lost between the pixels kept.
std::vector<uint8_t> scale_image(const IndexedImage& image, int width, int height,
                                 bool keep_thin_lines);

// A number in decimal digits at the end of `out`, as the image protocols write their sizes.
void append_number(std::string& out, long n);

}  // namespace host::vt

// PNG pictures of the PC's screen (its colour indexes with their palette, or 24-bit pixels),
// and pictures with transparency such as the desktop icon.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host::common {

// Colour indexes row by row, each below palette.size().
struct PaletteImage {
    int width = 0;
    int height = 0;
    std::span<const uint8_t> indexes;
    std::span<const uint32_t> palette;  // 0xRRGGBB, at most 256
};

// How the rows are packed: at one of zlib's levels, 1 fastest (a kitty image every frame) to 9
// smallest (a screenshot kept); or, with `runs`, each row less the row above (PNG's Up filter)
// coded as runs of one byte (zlib's Z_RLE). On the chart, whose lines run across and down, runs
// are 155 times as fast as level 9 for 7 % more bytes; on dithered or text pictures they are
// two to twenty times as large.
struct Packing {
    int level = 9;
    bool runs = false;
};
constexpr Packing fastest_compression{1};
constexpr Packing best_compression{9};
constexpr Packing run_compression{1, true};

// A palette PNG: 4 bits a pixel for up to 16 colours, 8 for more. Empty when the image is
// malformed (too few indexes, an index beyond the palette, more than 256 colours).
std::vector<uint8_t> encode_palette_png(const PaletteImage& image,
                                        Packing packing = best_compression);

// 0xRRGGBB pixels row by row: a palette PNG of the picture's own colours when it has at most
// 256 (any picture of the PC has 16), else a 24-bit one.
std::vector<uint8_t> encode_png(int width, int height, std::span<const uint32_t> pixels,
                                Packing packing = best_compression);

// 0xRRGGBBAA pixels row by row as an 8-bit RGBA PNG (the icon's transparent corners).
std::vector<uint8_t> encode_rgba_png(int width, int height, std::span<const uint32_t> pixels,
                                     Packing packing = best_compression);

}  // namespace host::common

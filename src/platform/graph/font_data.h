// Glyph tables of the graphics library's two fonts, generated at build time (fonts.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace graph::font_data {

// A vertex of a stroked glyph in font units: x from the glyph's left edge, y from the baseline
// (negative is up; capitals reach -21). A vertex with x == pen_up lifts the pen.
struct StrokePoint {
    int8_t x;
    int8_t y;
};
constexpr int8_t pen_up = -128;

struct StrokeGlyph {
    bool present;
    uint8_t advance;  // font units
    uint16_t first;   // index into small_points
    uint16_t count;
};

// Height of a capital letter in font units.
constexpr int small_cap_height = 21;

// Indexed by code page 866 code.
extern const StrokePoint small_points[];
extern const std::array<StrokeGlyph, 256> small_glyphs;
// Eight rows a glyph, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, 8>, 256> bitmap_8x8;

}  // namespace graph::font_data

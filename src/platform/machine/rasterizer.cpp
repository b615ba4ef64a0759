// The pure rasterizer every pixel host and the screenshot tool share.
#include "platform/machine/rasterizer.h"

#include <algorithm>

#include "platform/machine/hardware.h"
#include "platform/machine/text_font.h"

namespace pc {

// Turns a Display value into colours without keeping any state: the caller supplies the blink
// phase and the output vector. A disabled display is settled first, then graphics, and what
// remains is text, drawn cell by cell. These assertions make the text grid cover the pixel area
// exactly, so the glyph loops need no bounds checks.
static_assert(text_memory::columns * text_font_width == ega::width);
static_assert(text_memory::rows * text_font_height == ega::height);

void rasterize(const Display& display, bool blink_visible, std::vector<uint32_t>& pixels) {
    pixels.resize(static_cast<size_t>(ega::width * ega::height));
    if (!display.enabled) {
        std::fill(pixels.begin(), pixels.end(), display.overscan_rgb);
        return;
    }
    if (display.graphics) {
        // Without a surface, pixels keep the vector's earlier contents, and any that resize added
        // are 0.
        if (!display.surface) return;
        const std::vector<uint8_t>& surface = *display.surface;
        for (size_t i = 0; i < pixels.size() && i < surface.size(); ++i)
            pixels[i] = display.palette_rgb[surface[i] & 0x0F];
        return;
    }
    for (int row = 0; row < text_memory::rows; ++row) {
        for (int column = 0; column < text_memory::columns; ++column) {
            const CellColours colours =
                decode_attribute(display.attr_at(row, column), display.blink_enabled);
            const uint32_t background = display.palette_rgb[colours.background];
            // A hidden blinking character is drawn in its own background colour, so the cell turns
            // solid.
            const uint32_t foreground = colours.blink && !blink_visible
                                            ? background
                                            : display.palette_rgb[colours.foreground];
            const auto& glyph = text_font_8x14[display.char_at(row, column)];
            // Top-left pixel of the cell: row 1, column 2 gives 1 * 14 * 640 + 2 * 8 = 8976.
            uint32_t* out = &pixels[static_cast<size_t>(row * text_font_height * ega::width +
                                                        column * text_font_width)];
            for (int y = 0; y < text_font_height; ++y, out += ega::width) {
                const uint8_t bits = glyph[static_cast<size_t>(y)];
                for (int x = 0; x < text_font_width; ++x)
                    out[x] = (bits >> (7 - x)) & 1 ? foreground : background;
            }
        }
    }
}

}  // namespace pc

// One picture's terminal bytes, sized within bounds of our own.
#include "host/terminal/picture.h"

#include <algorithm>
#include <vector>

#include "host/terminal/symbols.h"
#include "platform/machine/hardware.h"

namespace host {

PixelSize picture_area(const std::optional<PixelSize>& answered_cell,
                       const std::optional<PixelSize>& text_area, int columns, int rows) {
    const PixelSize cell = cell_size(answered_cell, text_area, columns, rows);
    return PixelSize{cell.width * pc::text_memory::columns, cell.height * pc::text_memory::rows};
}

std::string encode_picture(const IndexedImage& image, const DrawnTexts& texts,
                           const PictureTarget& target) {
    std::string out = "\x1b[H";
    switch (target.kind) {
        case ImageKind::kitty:
            out += encode_kitty(image, pc::text_memory::columns,
                                std::clamp(target.kitty_rows, 1, pc::text_memory::rows), 1);
            break;
        case ImageKind::sixel: {
            // Scaled to fill the text screen's cells exactly, and never beyond the largest
            // picture, whatever size it is asked for.
            const int width = std::clamp(target.area.width, 1, largest_picture_width);
            const int height = std::clamp(target.area.height, 1, largest_picture_height);
            const std::vector<uint8_t> scaled = scale_image(image, width, height, texts.line_art());
            IndexedImage fitted = image;
            fitted.width = width;
            fitted.height = height;
            fitted.pixels = &scaled;
            out += encode_sixel(fitted);
            break;
        }
        case ImageKind::symbols:
            out = encode_symbol_screen(image, texts, symbol_grid(target.columns, target.rows),
                                       target.colours, target.charset);
            break;
    }
    return out;
}

}  // namespace host

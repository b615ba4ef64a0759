// One picture's terminal bytes, sized within bounds of our own.
#include "host/terminal/picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/terminal/symbols.h"

namespace host {

PixelSize picture_area(const std::optional<PixelSize>& answered_cell,
                       const std::optional<PixelSize>& text_area, int columns, int rows) {
    const PixelSize cell = cell_size(answered_cell, text_area, columns, rows);
    const CellGrid grid = symbol_grid(columns, rows);
    const int64_t width = int64_t{cell.width} * grid.columns;
    const int64_t height = int64_t{cell.height} * grid.rows;
    if (width <= largest_picture_width && height <= largest_picture_height) {
        return PixelSize{static_cast<int>(width), static_cast<int>(height)};
    }
    // Shrunk by the factor the tighter side needs: width * fit_w <= largest_w and alike.
    if (width * largest_picture_height >= height * largest_picture_width) {
        return PixelSize{largest_picture_width,
                         static_cast<int>(height * largest_picture_width / width)};
    }
    return PixelSize{static_cast<int>(width * largest_picture_height / height),
                     largest_picture_height};
}

std::string encode_picture(const IndexedImage& image, const DrawnTexts& texts,
                           const PictureTarget& target) {
    // As large as the symbols would be: the largest grid of the text screen's shape.
    const CellGrid grid = symbol_grid(target.columns, target.rows);
    const bool to_the_last_row = target.rows <= grid.rows;
    std::string out;
    switch (target.kind) {
        case ImageKind::kitty: {
            const int rows = target.last_row_taken && to_the_last_row && grid.rows > 1
                                 ? grid.rows - 1
                                 : grid.rows;
            out = "\x1b[H";
            out += encode_kitty(image, grid.columns, rows, 1);
            break;
        }
        case ImageKind::sixel: {
            // Scaled to fill the grid's cells exactly, never beyond the largest picture
            // whatever it is asked for. An image that reaches the terminal's last row would
            // move the screen up as the cursor goes below it, so there it is drawn with sixel
            // scrolling off; a taller terminal has room below. With scrolling off xterm leaves
            // out every band of six rows that ends less than six rows above the screen's
            // bottom: such an image ends a band earlier.
            const int width = std::clamp(target.area.width, 1, largest_picture_width);
            const int area_height = std::clamp(target.area.height, 1, largest_picture_height);
            const int height =
                to_the_last_row && area_height > 12 ? (area_height - 6) / 6 * 6 : area_height;
            const std::vector<uint8_t> scaled = scale_image(image, width, height, texts.line_art());
            IndexedImage fitted = image;
            fitted.width = width;
            fitted.height = height;
            fitted.pixels = &scaled;
            out = to_the_last_row ? sixel_scrolling_off : sixel_scrolling_on;
            out += "\x1b[H";
            out += encode_sixel(fitted);
            break;
        }
        case ImageKind::symbols:
            out = encode_symbol_screen(image, texts, grid, target.colours, target.charset);
            break;
    }
    return out;
}

}  // namespace host

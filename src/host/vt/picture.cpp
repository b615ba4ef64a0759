// One picture's terminal bytes, sized within bounds of our own.
#include "host/vt/picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/vt/kitty.h"
#include "host/vt/sixel.h"
#include "host/vt/symbols.h"

namespace host::vt {

PixelSize picture_area(const std::optional<PixelSize>& answered_cell,
                       const std::optional<PixelSize>& text_area, int columns, int rows,
                       const std::optional<PixelSize>& limit) {
    const PixelSize cell = cell_size(answered_cell, text_area, columns, rows);
    const CellGrid grid = symbol_grid(columns, rows);
    const int64_t width = int64_t{cell.width} * grid.columns;
    const int64_t height = int64_t{cell.height} * grid.rows;
    int64_t most_width = largest_picture_width;
    int64_t most_height = largest_picture_height;
    if (limit && limit->width > 0 && limit->height > 0) {
        most_width = std::min<int64_t>(most_width, limit->width);
        most_height = std::min<int64_t>(most_height, limit->height);
    }
    if (width <= most_width && height <= most_height) {
        return PixelSize{static_cast<int>(width), static_cast<int>(height)};
    }
    // Shrunk by the factor the tighter side needs: width * fit_w <= most_w and alike.
    if (width * most_height >= height * most_width) {
        return PixelSize{static_cast<int>(most_width),
                         static_cast<int>(std::max<int64_t>(height * most_width / width, 1))};
    }
    return PixelSize{static_cast<int>(std::max<int64_t>(width * most_height / height, 1)),
                     static_cast<int>(most_height)};
}

std::string encode_picture(const IndexedImage& image, const DrawnTexts& texts,
                           const PictureTarget& target) {
    // As large as the symbols would be: the largest grid of the text screen's shape.
    const CellGrid grid = symbol_grid(target.columns, target.rows);
    std::string out;
    switch (target.kind) {
        case ImageKind::kitty: {
            const bool to_the_last_row = target.rows <= grid.rows;
            const int rows = target.last_row_taken && to_the_last_row && grid.rows > 1
                                 ? grid.rows - 1
                                 : grid.rows;
            out = "\x1b[H";
            out += encode_kitty(image, grid.columns, rows, 1);
            break;
        }
        case ImageKind::sixel: {
            // Scaled to fill the grid's cells (or as much of them as the terminal shows of an
            // image), never beyond the largest picture whatever it is asked for. An image that
            // reaches the terminal's last row would move the screen up as the cursor goes
            // below it, so there it is drawn with sixel scrolling off; a taller terminal has
            // room below. With scrolling off xterm leaves out every band of six rows that
            // ends six rows or fewer above the screen's bottom: such an image ends before.
            const int width = std::clamp(target.area.width, 1, largest_picture_width);
            const int area_height = std::clamp(target.area.height, 1, largest_picture_height);
            const int64_t cell_height = std::clamp(target.cell_height, 1, largest_cell.height);
            const int64_t screen_height = cell_height * std::max(target.rows, 1);
            const bool reaches_last_row =
                (area_height + cell_height - 1) / cell_height >= std::max(target.rows, 1);
            const int64_t shown_bands = (screen_height - 7) / 6;
            const int height =
                reaches_last_row && shown_bands >= 2
                    ? static_cast<int>(std::min<int64_t>(area_height, shown_bands * 6))
                    : area_height;
            const std::vector<uint8_t> scaled = scale_image(image, width, height, texts.line_art());
            IndexedImage fitted = image;
            fitted.width = width;
            fitted.height = height;
            fitted.pixels = &scaled;
            out = reaches_last_row ? sixel_scrolling_off : sixel_scrolling_on;
            out += "\x1b[H";
            out += encode_sixel(fitted);
            // mlterm shows its own cursor after an image drawn with sixel scrolling off.
            out += "\x1b[?25l";
            break;
        }
        case ImageKind::symbols:
            out = encode_symbol_screen(image, texts, grid, target.colours, target.charset);
            break;
    }
    return out;
}

}  // namespace host::vt

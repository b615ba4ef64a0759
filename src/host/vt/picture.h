// The EGA picture as the bytes of one terminal image, from what the terminal said of itself and
// its size: kitty graphics, sixel, or symbols. Every size in it is bounded whatever the terminal
// answered, so that no answer can make the process take more than a few mebibytes.
#pragma once

#include <optional>
#include <string>

#include "host/vt/charset.h"
#include "host/vt/chart_texts.h"
#include "host/vt/frame_encoder.h"
#include "host/vt/images.h"
#include "host/vt/probe.h"

namespace host::vt {

// The largest picture made: the text screen's 80x25 cells at the largest cell believed
// (probe.h), more than the largest screens show of it. A larger grid's picture is made smaller
// to fit, in the same proportions.
constexpr int largest_picture_width = largest_cell.width * 80;
constexpr int largest_picture_height = largest_cell.height * 25;

// The picture's size in pixels: the image grid (symbol_grid) in cells of the cell's size
// (cell_size), fitted in its proportions within the largest picture and within `limit`, the
// largest image the terminal shows.
PixelSize picture_area(const std::optional<PixelSize>& answered_cell,
                       const std::optional<PixelSize>& text_area, int columns, int rows,
                       const std::optional<PixelSize>& limit = std::nullopt);

// Where the picture goes and how it is drawn.
struct PictureTarget {
    ImageKind kind = ImageKind::symbols;
    ColourMode colours = ColourMode::ansi16;
    TerminalCharset charset = TerminalCharset::utf8();
    int columns = 80;  // the terminal's size in cells
    int rows = 25;
    PixelSize area{640, 400};  // sixel: the image's size (picture_area)
    int cell_height = 16;      // sixel: of the terminal's cells, in pixels (cell_size)
    // kitty lays its images over the text: a notice on the terminal's last row needs that row
    // for itself where the image would reach it.
    bool last_row_taken = false;
};

// The picture over the image grid's cells at the top left of the screen.
std::string encode_picture(const IndexedImage& image, const DrawnTexts& texts,
                           const PictureTarget& target);

}  // namespace host::vt

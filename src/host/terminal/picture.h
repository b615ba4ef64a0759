// The EGA picture as the bytes of one terminal image, from what the terminal said of itself and
// its size: kitty graphics, sixel, or symbols. Every size in it is bounded whatever the terminal
// answered, so that no answer can make the process take more than a few mebibytes.
#pragma once

#include <optional>
#include <string>

#include "host/terminal/charset.h"
#include "host/terminal/chart_texts.h"
#include "host/terminal/frame_encoder.h"
#include "host/terminal/images.h"
#include "host/terminal/probe.h"

namespace host {

// The largest picture made: the 80x25 cells at the largest cell believed (probe.h), well over
// what the largest screens show of them.
constexpr int largest_picture_width = largest_cell.width * 80;
constexpr int largest_picture_height = largest_cell.height * 25;

// The pixels of the text screen's 80x25 cells: the cell's size (cell_size) times the cells.
PixelSize picture_area(const std::optional<PixelSize>& answered_cell,
                       const std::optional<PixelSize>& text_area, int columns, int rows);

// Where the picture goes and how it is drawn.
struct PictureTarget {
    ImageKind kind = ImageKind::symbols;
    ColourMode colours = ColourMode::ansi16;
    TerminalCharset charset = TerminalCharset::utf8();
    int columns = 80;  // the terminal's size in cells
    int rows = 25;
    PixelSize area{640, 400};  // sixel: the image's size, within the largest picture
    int kitty_rows = 25;       // kitty: the rows the image is laid over
};

// The picture at the top left of the screen (the cursor is moved there first).
std::string encode_picture(const IndexedImage& image, const DrawnTexts& texts,
                           const PictureTarget& target);

}  // namespace host

// Where the texts a picture holds go on a grid of terminal cells, so that they can be shown as
// characters rather than as pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/chart_texts.h"
#include "platform/machine/hardware.h"

namespace host::vt {

// A grid of terminal cells that shows the whole 640x350 picture.
struct CellGrid {
    int columns = pc::text_memory::columns;
    int rows = pc::text_memory::rows;
    bool operator==(const CellGrid&) const = default;
};

// The largest grid with the text screen's proportions (80x25) that fits a terminal of this
// size, up to 200 columns; 80x24 in a terminal of 24 rows, and 80x25 when the terminal is
// smaller still. Beyond 200 columns a frame would grow with the terminal's size (about 40 bytes
// a cell at worst, so 0.5 MB at 200x62) while the picture has no more to show.
constexpr int largest_symbol_columns = 200;
CellGrid symbol_grid(int terminal_columns, int terminal_rows);

// The texts are collected once for every host; here they find their cells.
using common::DrawnText;
using common::DrawnTexts;
using common::TextKey;

// A text placed on the grid: its first cell and its bytes. Blanks in it are not drawn, so a
// text with gaps leaves room for the ones written into them.
struct PlacedText {
    int row = 0;
    int column = 0;
    std::string text;
    uint8_t colour = 15;
    std::optional<TextKey> key;  // goes on the text's row, wherever the text is moved
};

// Each text at the cells nearest to where it was drawn: the row holding the middle of its
// pixels, each word at the column nearest its first character, but never closer to the word
// before it than the text's own blanks put it. Texts that would cover each other's letters are
// moved apart by whole rows, keeping their order from top to bottom and staying on the grid.
// A text drawn below the frame's bottom edge, within the text screen's row of it (the chart's
// prompt, as on the PC's 25 rows), goes on the edge's row: inside the frame on any grid.
std::vector<PlacedText> place_texts(const std::vector<DrawnText>& texts, CellGrid grid,
                                    std::optional<int> frame_bottom = std::nullopt);

}  // namespace host::vt

// The texts a picture holds, learnt from the graphics library's observer, and where they go on
// a grid of terminal cells so that they can be shown as characters rather than as pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/hardware.h"

namespace host::terminal {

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

// A legend's key: the short horizontal line drawn just before a text, in its colour, ending
// where the text begins. Its pixels run from `left` to `right` on the rows within
// `thickness / 2` of `y`.
struct TextKey {
    int left = 0;
    int right = 0;
    int y = 0;
    int thickness = 1;
    bool operator==(const TextKey&) const = default;
};

// One outtextxy as drawn: its bytes (code page 866), colour, the box of its pixels and where
// each of its characters begins, and the key drawn for it if any.
struct DrawnText {
    std::string text;
    uint8_t colour = 15;
    graph::PixelBox ink;
    std::vector<int> glyph_x;
    std::optional<TextKey> key;
};

// Keeps the texts of the picture being drawn: a new graphics mode starts a new list, and
// leaving graphics mode ends it.
class DrawnTexts final : public graph::Observer {
  public:
    // More than any picture of the program draws; later ones stay pixels.
    static constexpr size_t capacity = 1024;

    void on_call(const graph::Call& call) override;
    const std::vector<DrawnText>& texts() const { return texts_; }
    // The graphics library drew lines or texts since graphics mode began: the picture is line
    // art (a chart) rather than an image loaded from a file.
    bool line_art() const { return line_art_; }
    // Changes whenever the list does.
    uint64_t version() const { return version_; }
    // The lowest horizontal line across at least half the picture: a frame's bottom edge.
    std::optional<int> frame_bottom() const { return frame_bottom_; }

  private:
    std::vector<DrawnText> texts_;
    // The line drawn by the call just before, when it was horizontal, and its colour.
    std::optional<std::pair<TextKey, int>> line_before_;
    bool line_art_ = false;
    std::optional<int> frame_bottom_;
    uint64_t version_ = 0;
};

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

}  // namespace host::terminal

// The EGA picture as terminal symbols: one symbol, one ink and one paper colour a cell, both
// colours the picture's own, with the texts it holds written as characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/vt/charset.h"
#include "host/vt/chart_texts.h"
#include "host/vt/frame_encoder.h"
#include "host/vt/images.h"

namespace host::vt {

// Which symbols split a cell: halves (1x2), quadrants (2x2), sextants (2x3), braille dots
// (2x4), ASCII characters chosen by the shape of a 2x3 split, or the four half blocks and the
// full one of the code pages that have them (KOI8-R, the DOS ones) chosen by a 2x2 split.
enum class SymbolSet { halves, quadrants, sextants, braille, ascii, half_blocks };

struct SymbolCell {
    char32_t symbol = U' ';
    uint8_t ink = 0;  // colour indexes of the picture
    uint8_t paper = 0;
    bool operator==(const SymbolCell&) const = default;
};

// The parts of a cell a symbol set splits it into, across and down.
struct SymbolSplit {
    int across = 2;
    int down = 3;
};
SymbolSplit split_of(SymbolSet set);
// The symbol whose parts are those set in `parts` (bit across + down * split.across).
char32_t symbol_of(SymbolSet set, uint32_t parts);

// How cells are drawn: which symbols, how many pixels of a part make it ink, whether a
// colour's pixels count for more in a cell the fewer the picture has of it, and whether every
// cell's paper is the picture's background (line art, whose lines are ink wherever they lie).
struct SymbolStyle {
    SymbolSet set = SymbolSet::sextants;
    int min_ink = 1;
    bool rare_colours_first = true;
    bool paper_is_background = false;
};

// Each cell of the grid: its paper is its most common colour (or, with `paper_is_background`,
// the whole picture's most common colour unless the cell has no other), its ink the other
// colour it has most of (each pixel weighed by how rare its colour is in the whole picture, so
// a thin dotted curve is not lost where it crosses a thick one), and a part of it is ink when
// at least `min_ink` of its pixels are nearer the ink than the paper. So a thin line keeps its
// own colour and never fades into the background.
std::vector<SymbolCell> draw_symbols(const IndexedImage& image, CellGrid grid, SymbolStyle style);

// The picture with the texts' pixels and their keys' left out (the background, colour 0, in
// their place), drawn in symbols, with each text written over it as characters at its placed
// cell and its key as a line of symbols on the same row, so that a legend's keys stay beside
// their texts however the texts are moved apart.
std::vector<SymbolCell> symbol_picture(const IndexedImage& image,
                                       const std::vector<DrawnText>& texts, CellGrid grid,
                                       SymbolStyle style,
                                       std::optional<int> frame_bottom = std::nullopt);

// What the terminal shows of a picture in symbols. Line art drawn by the graphics library (the
// chart) is drawn in braille with its texts as characters: of the symbol sets measured against
// the original, braille keeps every curve's colour as well as the others and its lines closest
// to their weight, and nearly every terminal font has it. Pictures loaded from a file are drawn
// in shaded block symbols (encode_symbols): drawn back into pixels they are as near the
// original as libchafa's rendering (blurred RMS difference 9.4 against chafa's 9.9 in 24-bit
// colour, 45.0 against 44.0 in 16; tools/symbol_figures) at a fraction of its time and memory.
// A terminal without UTF-8 gets the same, in the block symbols its code page has (the half
// blocks in the chart), and ASCII shapes only where it has none.
std::string encode_symbol_screen(const IndexedImage& image, const DrawnTexts& texts, CellGrid grid,
                                 ColourMode mode, const TerminalCharset& charset);

// Terminal bytes for the cells at the top left, each row from its first column; colours are
// the picture's through the mode, characters through the character set.
std::string encode_cells(const std::vector<SymbolCell>& cells, CellGrid grid,
                         const std::array<uint32_t, 16>& rgb, ColourMode mode,
                         const TerminalCharset& charset);

}  // namespace host::vt

// The picture in Unicode block symbols (eighths, halves, quadrants), each cell the block and the
// two colours nearest its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/vt/charset.h"
#include "host/vt/chart_texts.h"
#include "host/vt/frame_encoder.h"
#include "host/vt/images.h"

namespace host::vt {

// A cell of a picture in block symbols: the symbol and the 24-bit colours of its two parts,
// and the picture's own colour index of each part.
struct ShadedCell {
    char32_t symbol = U' ';
    uint32_t ink = 0;
    uint32_t paper = 0;
    uint8_t ink_index = 0;
    uint8_t paper_index = 0;
};

// Each cell as the block symbol (eighths, halves, quadrants) and two colours nearest its
// pixels: every shape is tried with each part in the mean colour of its pixels, and the one
// leaving the least squared difference wins; a cell of one colour is a blank. The parts'
// indexes are the cell's commonest colour and its commonest other, the other in the part that
// has more of it, so that a thin line keeps its colour where a mean would be grey.
// Only the symbols the character set shows are tried (a code page has the halves at most).
std::vector<ShadedCell> shade_blocks(const IndexedImage& image, CellGrid grid,
                                     const TerminalCharset& charset = TerminalCharset::utf8());

// The image as Unicode block symbols filling `columns` x `rows` cells at the top left: in the
// mean colours of the parts where the terminal shows them nearly (24-bit, 256 colours), else in
// the colours of the indexes, each as the PC colour it stands for. The symbols are those the
// character set has, in its bytes.
std::string encode_symbols(const IndexedImage& image, int columns, int rows, ColourMode mode,
                           const TerminalCharset& charset = TerminalCharset::utf8());

}  // namespace host::vt

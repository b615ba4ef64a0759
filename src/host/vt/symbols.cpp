// Symbol pictures: per-cell colours by count, parts by ink, texts over them, and their bytes.
#include "host/vt/symbols.h"

#include <algorithm>
#include <optional>

#include "host/vt/blocks.h"
#include "platform/machine/code_page_866.h"

namespace host::vt {

namespace {

// Indexed by the inked quarters: 1 top left, 2 top right, 4 bottom left, 8 bottom right. Index 6
// is thus the diagonal from top right to bottom left.
constexpr char32_t quadrant_symbols[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// Braille dots by part: down the left column (dots 1, 2, 3, 7), then the right (4, 5, 6, 8).
constexpr uint8_t braille_bits[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};

// Bits run across and then down: 0 and 1 are the top pair, 4 and 5 the bottom one. The sextant
// characters follow the same order, less the shapes that have older blocks, so each gap passed
// takes one off: parts 1 is U+1FB00, parts 22 is U+1FB14 (22 - 1 - 1 = 20), and parts 62 is
// U+1FB3B, the last.
char32_t sextant_symbol(uint32_t parts) {
    switch (parts) {
        case 0:
            return U' ';
        case 0b010101:
            return U'\u258C';  // the left half has its own block
        case 0b101010:
            return U'\u2590';
        case 0b111111:
            return U'\u2588';
        default:
            // The sextant block leaves out the three shapes above.
            return U'\U0001FB00' + parts - 1 - (parts > 0b010101 ? 1 : 0) -
                   (parts > 0b101010 ? 1 : 0);
    }
}

// ASCII characters by the 2x3 shapes they look most like.
struct AsciiShape {
    // Bits as in sextant_symbol: 0b001100 is the middle pair, 0b010101 the left column.
    uint32_t parts;
    char c;
};
// Order matters: of two shapes equally near, ascii_symbol takes the earlier.
constexpr AsciiShape ascii_shapes[] = {
    {0b000000, ' '}, {0b001100, '-'}, {0b000011, '-'},  {0b110000, '_'},  {0b010101, '|'},
    {0b101010, '|'}, {0b010110, '/'}, {0b011010, '/'},  {0b100101, '\\'}, {0b101001, '\\'},
    {0b010000, '.'}, {0b100000, '.'}, {0b000001, '\''}, {0b000010, '\''}, {0b111111, '#'},
    {0b011110, '+'}, {0b101101, '+'}, {0b111100, '='},  {0b001111, '='},  {0b110011, '='},
};

char ascii_symbol(uint32_t parts) {
    char best = ' ';
    // More than the six parts that can differ, so the first shape is always accepted.
    int best_distance = 7;
    for (const AsciiShape& s : ascii_shapes) {
        // Counts the parts in which the two shapes differ. For 0b000111 both 0b000011 ('-') and
        // 0b001111 ('=') differ in one, and '-' wins by coming first.
        const int d = __builtin_popcount(s.parts ^ parts);
        if (d < best_distance) {
            best_distance = d;
            best = s.c;
        }
    }
    return best;
}

// The half block or full block nearest a 2x2 shape (bit 0 top left, 1 top right, 2 bottom
// left, 3 bottom right). A part inked anywhere is shown, so a single quarter takes the half
// across it (the chart's lines run more across than down) and three quarters the full block.
constexpr char32_t half_block_symbols[16] = {
    U' ',      U'\u2580', U'\u2580', U'\u2580', U'\u2584', U'\u258C', U'\u2584', U'\u2588',
    U'\u2584', U'\u2580', U'\u2590', U'\u2588', U'\u2584', U'\u2588', U'\u2588', U'\u2588',
};

// The squared distance over the three colour channels, enough for comparing. The differences are
// taken as signed, so a darker channel does not wrap, and the largest sum, 3 * 255 * 255 = 195075,
// fits easily.
uint32_t distance(uint32_t a, uint32_t b) {
    uint32_t d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int diff =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        d += static_cast<uint32_t>(diff * diff);
    }
    return d;
}

}  // namespace

// How many parts a cell has across and down. It must agree with the bits symbol_of reads, since
// draw_symbols numbers the parts by this split.
SymbolSplit split_of(SymbolSet set) {
    switch (set) {
        case SymbolSet::halves:
            return {1, 2};
        case SymbolSet::quadrants:
        case SymbolSet::half_blocks:
            return {2, 2};
        case SymbolSet::braille:
            return {2, 4};
        case SymbolSet::sextants:
        case SymbolSet::ascii:
            break;
    }
    return {2, 3};
}

// Bit down * across + column stands for each part, with `across` from split_of. Bits beyond the
// set's parts are masked off or not looked at, so the tables are never read past their ends.
char32_t symbol_of(SymbolSet set, uint32_t parts) {
    switch (set) {
        case SymbolSet::halves:
            // Each half is widened to its two quarters: parts 2, the lower half, becomes index 12,
            // the lower half block.
            return quadrant_symbols[(parts & 1 ? 3 : 0) | (parts & 2 ? 12 : 0)];
        case SymbolSet::quadrants:
            return quadrant_symbols[parts & 15];
        case SymbolSet::sextants:
            return sextant_symbol(parts & 63);
        case SymbolSet::braille: {
            // An empty cell is a plain space, not the blank braille pattern U+2800.
            if ((parts & 0xFF) == 0) return U' ';
            uint32_t dots = 0;
            // The parts go row by row but braille numbers its dots down the columns, hence the
            // table. Parts 0b101, the two upper dots on the left, give 0x01 | 0x02 and so U+2803.
            for (int k = 0; k < 8; ++k)
                if (parts & (1u << k)) dots |= braille_bits[k];
            return U'\u2800' + dots;
        }
        case SymbolSet::ascii:
            return static_cast<char32_t>(ascii_symbol(parts & 63));
        case SymbolSet::half_blocks:
            return half_block_symbols[parts & 15];
    }
    return U' ';
}

// Counts the colours of the whole picture first, then gives each cell a paper and an ink from its
// own counts and marks the parts that hold enough ink. The cells come back row by row, as
// encode_cells reads them.
std::vector<SymbolCell> draw_symbols(const IndexedImage& image, CellGrid grid, SymbolStyle style) {
    const SymbolSplit split = split_of(style.set);
    // At least 1: with 0 even a part without any ink would pass the test below and be shown as
    // inked.
    const int min_ink = std::max(style.min_ink, 1);
    const std::vector<uint8_t>& px = *image.pixels;
    std::array<int64_t, 16> in_picture{};
    for (uint8_t p : px) ++in_picture[p & 15];
    std::array<double, 16> weight;
    weight.fill(1.0);
    if (style.rare_colours_first) {
        // A colour counts by its share of all its pixels in the picture. Four pixels of a colour
        // that has 200 weigh 0.02 and beat ten of one that has 5000, at 0.002, so a thin line is
        // not lost beside a large area.
        for (int c = 0; c < 16; ++c)
            if (in_picture[c] > 0) weight[c] = 1.0 / static_cast<double>(in_picture[c]);
    }
    // The commonest colour of the picture; of equals, the lowest index.
    const int background = static_cast<int>(std::max_element(in_picture.begin(), in_picture.end()) -
                                            in_picture.begin());
    std::vector<SymbolCell> cells(static_cast<size_t>(grid.columns * grid.rows));
    // Multiplying before dividing spreads the remainder over the cells, and each cell ends where
    // the next begins, so no pixel is missed or counted twice. 640 pixels over 100 columns put the
    // edges at 0, 6, 12, 19.
    const auto edge_x = [&](int column) { return column * image.width / grid.columns; };
    const auto edge_y = [&](int row) { return row * image.height / grid.rows; };
    for (int row = 0; row < grid.rows; ++row) {
        const int top = edge_y(row);
        const int bottom = edge_y(row + 1);
        for (int column = 0; column < grid.columns; ++column) {
            const int left = edge_x(column);
            const int right = edge_x(column + 1);
            std::array<int, 16> count{};
            for (int y = top; y < bottom; ++y) {
                const uint8_t* line = px.data() + static_cast<size_t>(y) * image.width;
                for (int x = left; x < right; ++x) ++count[line[x] & 15];
            }
            SymbolCell& cell = cells[static_cast<size_t>(row * grid.columns + column)];
            // The commonest colour in the cell, the lower index on a tie. A cell of one colour
            // keeps it as paper even under paper_is_background, as its count equals the cell's
            // area.
            int paper = 0;
            for (int c = 1; c < 16; ++c)
                if (count[c] > count[paper]) paper = c;
            // A line crossing a cell is ink even where it covers most of it.
            if (style.paper_is_background && count[paper] < (bottom - top) * (right - left))
                paper = background;
            // Stays empty when the cell holds nothing but its paper; ink is then set equal to
            // paper and the symbol is left as the cell was made.
            std::optional<int> ink;
            for (int c = 0; c < 16; ++c) {
                if (c == paper || count[c] == 0) continue;
                if (!ink || count[c] * weight[c] > count[*ink] * weight[*ink]) ink = c;
            }
            cell.paper = static_cast<uint8_t>(paper);
            cell.ink = static_cast<uint8_t>(ink.value_or(paper));
            if (!ink) continue;
            // Colours other than these two go to whichever they are nearer.
            std::array<bool, 16> inky{};
            for (int c = 0; c < 16; ++c) {
                // Strictly nearer to the ink, so a colour midway counts as paper. With white ink
                // on black paper, 0x555555 is 3 * 170² = 86700 from the ink and 21675 from the
                // paper, and so is paper.
                inky[c] = c == *ink || (c != paper && image.rgb[c] != image.rgb[paper] &&
                                        distance(image.rgb[c], image.rgb[*ink]) <
                                            distance(image.rgb[c], image.rgb[paper]));
            }
            uint32_t parts = 0;
            for (int down = 0; down < split.down; ++down) {
                // Parts are cut like the cells themselves: 14 rows in four parts begin at 0, 3, 7
                // and 10.
                const int part_top = top + (bottom - top) * down / split.down;
                const int part_bottom = top + (bottom - top) * (down + 1) / split.down;
                for (int across = 0; across < split.across; ++across) {
                    const int part_left = left + (right - left) * across / split.across;
                    const int part_right = left + (right - left) * (across + 1) / split.across;
                    int n = 0;
                    // Stops after the row that brings enough ink, since further pixels change
                    // nothing.
                    for (int y = part_top; y < part_bottom && n < min_ink; ++y) {
                        const uint8_t* line = px.data() + static_cast<size_t>(y) * image.width;
                        for (int x = part_left; x < part_right; ++x) n += inky[line[x] & 15];
                    }
                    if (n >= min_ink) parts |= 1u << (down * split.across + across);
                }
            }
            cell.symbol = symbol_of(style.set, parts);
        }
    }
    return cells;
}

// Works in layers, each written over the one before: the picture with its texts and keys taken
// out, then the keys, then the blanks and letters of the texts. The layers need that order, or a
// key could cover letters.
std::vector<SymbolCell> symbol_picture(const IndexedImage& image,
                                       const std::vector<DrawnText>& texts, CellGrid grid,
                                       SymbolStyle style, std::optional<int> frame_bottom) {
    // A copy, because the caller's pixels must stay whole: the keys are read from them further
    // down.
    std::vector<uint8_t> without_texts = *image.pixels;
    const auto leave_out = [&](int left, int top, int right, int bottom, uint8_t colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, image.width); ++x) {
                uint8_t& p = without_texts[static_cast<size_t>(y * image.width + x)];
                // Just the text's own colour is cleared to index 0, so a line of another colour
                // crossing the text stays in the picture.
                if (p == colour) p = 0;
            }
        }
    };
    for (const DrawnText& t : texts) {
        leave_out(t.ink.left, t.ink.top, t.ink.right, t.ink.bottom, t.colour);
        if (const std::optional<TextKey>& k = t.key) {
            // The key's right end is inclusive, hence the + 1. A thickness of 3 at y = 100 clears
            // rows 99 to 101.
            leave_out(k->left, k->y - k->thickness / 2, k->right + 1, k->y + k->thickness / 2 + 1,
                      t.colour);
        }
    }
    IndexedImage plain = image;
    // Points at the local copy, which outlives the use of `plain` in draw_symbols.
    plain.pixels = &without_texts;
    std::vector<SymbolCell> cells = draw_symbols(plain, grid, style);
    const std::vector<PlacedText> placed = place_texts(texts, grid, frame_bottom);
    // Each key on its text's row, across the columns it was drawn over: its pattern from its
    // middle row of pixels, in the middle of the cells (two rows of parts for a thick line
    // where the symbols have them).
    const SymbolSplit split = split_of(style.set);
    for (const PlacedText& t : placed) {
        if (!t.key) continue;
        const TextKey& k = *t.key;
        // A key whose middle row is outside the image has no pixels to read.
        if (k.y < 0 || k.y >= image.height) continue;
        // Read from the original image, as the key has been cleared from the copy.
        const uint8_t* line = image.pixels->data() + static_cast<size_t>(k.y) * image.width;
        // Four parts down give row 1, and rows 1 and 2 for a thick line; three give the middle row
        // in both cases; two give the upper row, and both when thick.
        const int first_row = (split.down - 1) / 2;
        const int last_row = k.thickness > 1 ? split.down / 2 : first_row;
        // From pixels to cells, kept within the grid: over 640 pixels and 80 columns, a key from
        // 100 to 139 covers columns 12 to 17.
        const int first = std::max(k.left * grid.columns / image.width, 0);
        const int last = std::min(k.right * grid.columns / image.width, grid.columns - 1);
        for (int column = first; column <= last; ++column) {
            const int left = column * image.width / grid.columns;
            const int right = (column + 1) * image.width / grid.columns;
            uint32_t parts = 0;
            for (int across = 0; across < split.across; ++across) {
                // Cut to the key's own span as well as the image, so pixels of the same colour
                // beside the key are not taken for part of it.
                const int part_left =
                    std::max(left + (right - left) * across / split.across, std::max(k.left, 0));
                const int part_right = std::min(left + (right - left) * (across + 1) / split.across,
                                                std::min(k.right + 1, image.width));
                bool ink = false;
                for (int x = part_left; x < part_right && !ink; ++x) ink = line[x] == t.colour;
                if (!ink) continue;
                for (int down = first_row; down <= last_row; ++down)
                    parts |= 1u << (down * split.across + across);
            }
            // A gap in a dashed key leaves the cell as the picture had it.
            if (parts == 0) continue;
            // Placed on the text's row, which need not be the one the key's pixels fall in. The
            // paper stays as drawn.
            SymbolCell& cell = cells[static_cast<size_t>(t.row * grid.columns + column)];
            cell.symbol = symbol_of(style.set, parts);
            cell.ink = t.colour;
        }
    }
    // A text's blanks between its first and last letters are blank cells, unless another
    // text has a letter there; blanks at its ends leave the picture alone.
    std::vector<bool> letter(cells.size(), false);
    // Blanks go first and letters second, so a letter replaces another text's blank whatever the
    // order of the texts. Where two letters meet, the text placed first keeps the cell.
    for (const bool letters : {false, true}) {
        for (const PlacedText& t : placed) {
            const size_t first = t.text.find_first_not_of(' ');
            const size_t last = t.text.find_last_not_of(' ');
            if (first == std::string::npos) continue;
            for (size_t k = first; k <= last; ++k) {
                const uint8_t ch = static_cast<uint8_t>(t.text[k]);
                // One byte is one cell, counted from the text's start with its leading blanks
                // included. This relies on place_texts for positions inside the grid.
                const size_t at = static_cast<size_t>(t.row * grid.columns + t.column) + k;
                if ((ch != ' ') != letters || letter[at]) continue;
                cells[at].symbol = pc::cp866_to_unicode(ch);
                cells[at].ink = t.colour;
                // False throughout the first pass, so blanks never claim a cell against a letter.
                letter[at] = letters;
            }
        }
    }
    return cells;
}

std::string encode_symbol_screen(const IndexedImage& image, const DrawnTexts& texts, CellGrid grid,
                                 ColourMode mode, const TerminalCharset& charset) {
    const bool halves = charset.has(U'\u2580') && charset.has(U'\u2584');
    // Without line art the picture goes to encode_symbols; the cells of this file serve line art,
    // and character sets with neither UTF-8 nor the half blocks.
    if ((charset.is_utf8() || halves) && !texts.line_art())
        return encode_symbols(image, grid.columns, grid.rows, mode, charset);
    // Together with the two halves these are all the blocks in half_block_symbols, so that set is
    // chosen only if each can be written.
    const bool half_blocks =
        halves && charset.has(U'\u258C') && charset.has(U'\u2590') && charset.has(U'\u2588');
    // From the finest split to the coarsest means: braille with 2x4 parts, half blocks judged on
    // 2x2, plain halves, and ASCII where the blocks are lacking.
    const SymbolSet set = charset.is_utf8()                  ? SymbolSet::braille
                          : half_blocks                      ? SymbolSet::half_blocks
                          : halves && charset.has(U'\u2588') ? SymbolSet::halves
                                                             : SymbolSet::ascii;
    // A single pixel of ink shows its part, and both colour rules of draw_symbols are on, so that
    // thin lines survive.
    const SymbolStyle style{set, 1, true, true};
    return encode_cells(symbol_picture(image, texts.texts(), grid, style, texts.frame_bottom()),
                        grid, image.rgb, mode, charset);
}

std::string encode_cells(const std::vector<SymbolCell>& cells, CellGrid grid,
                         const std::array<uint32_t, 16>& rgb, ColourMode mode,
                         const TerminalCharset& charset) {
    // The reset and the empty pen belong together: nothing is assumed of the colours in force
    // before the first cell.
    std::string out = "\x1b[0m";
    std::optional<Pen> pen_was;
    bool in_line_drawing = false;
    for (int row = 0; row < grid.rows; ++row) {
        // Rows count from 1 and a missing column means the first. Going to each row by its number
        // needs no line feed, which could scroll the screen at the bottom.
        out += "\x1b[" + std::to_string(row + 1) + "H";
        for (int column = 0; column < grid.columns; ++column) {
            const SymbolCell& cell = cells[static_cast<size_t>(row * grid.columns + column)];
            append_cell_pen(out, pen_was, cell.symbol, rgb[cell.ink & 15], rgb[cell.paper & 15],
                            mode, cell.ink & 15, cell.paper & 15);
            charset.append(out, cell.symbol, in_line_drawing);
        }
    }
    // The line drawing state is carried from cell to cell and row to row, so it has to be closed
    // here or later text could come out as line drawing characters.
    TerminalCharset::end_line_drawing(out, in_line_drawing);
    return out;
}

}  // namespace host::vt

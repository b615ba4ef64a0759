// Block symbols for a picture: every shape tried on each cell from its summed-area table, the one
// nearest the cell's pixels kept, with the colour indexes of its parts.
#include "host/vt/blocks.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/machine/code_page_866.h"

namespace host::vt {

namespace {

// A block symbol as the part of its cell it inks: a box in eighths of the cell (from left, top
// to right, bottom), or the quadrants set in `quadrants` (bit 0 top left, 1 top right,
// 2 bottom left, 3 bottom right).
struct BlockShape {
    char32_t symbol;
    int left = 0, top = 0, right = 8, bottom = 8;
    uint32_t quadrants = 0;
};

constexpr BlockShape block_shapes[] = {
    {U'\u2580', 0, 0, 8, 4},         {U'\u2581', 0, 7, 8, 8},
    {U'\u2582', 0, 6, 8, 8},         {U'\u2583', 0, 5, 8, 8},
    {U'\u2584', 0, 4, 8, 8},         {U'\u2585', 0, 3, 8, 8},
    {U'\u2586', 0, 2, 8, 8},         {U'\u2587', 0, 1, 8, 8},
    {U'\u2589', 0, 0, 7, 8},         {U'\u258A', 0, 0, 6, 8},
    {U'\u258B', 0, 0, 5, 8},         {U'\u258C', 0, 0, 4, 8},
    {U'\u258D', 0, 0, 3, 8},         {U'\u258E', 0, 0, 2, 8},
    {U'\u258F', 0, 0, 1, 8},         {U'\u2590', 4, 0, 8, 8},
    {U'\u2594', 0, 0, 8, 1},         {U'\u2595', 7, 0, 8, 8},
    {U'\u2596', 0, 0, 0, 0, 0b0100}, {U'\u2597', 0, 0, 0, 0, 0b1000},
    {U'\u2598', 0, 0, 0, 0, 0b0001}, {U'\u2599', 0, 0, 0, 0, 0b1101},
    {U'\u259A', 0, 0, 0, 0, 0b1001}, {U'\u259B', 0, 0, 0, 0, 0b0111},
    {U'\u259C', 0, 0, 0, 0, 0b1011}, {U'\u259D', 0, 0, 0, 0, 0b0010},
    {U'\u259E', 0, 0, 0, 0, 0b0110}, {U'\u259F', 0, 0, 0, 0, 0b1110},
};

// Red, green, blue and count of some pixels. 32 bits hold the sums of any cell, and four of
// them are one vector register, which is what the summing loop below is made of.
using Sum = std::array<int32_t, 4>;

// Sums of one cell's pixels over boxes, from its summed-area table. The table lives in a
// buffer the caller keeps for all cells, so that no cell allocates.
class CellSums {
  public:
    CellSums(std::vector<Sum>& table, const std::array<Sum, 16>& colours, const IndexedImage& image,
             int left, int top, int width, int height)
        : width_(width), height_(height), table_(table) {
        table_.resize(static_cast<size_t>((width + 1) * (height + 1)));
        // Only the top row and the left column start at zero; the rest is written below.
        for (int x = 0; x <= width; ++x) at(x, 0) = Sum{};
        for (int y = 1; y <= height; ++y) at(0, y) = Sum{};
        for (int y = 0; y < height; ++y) {
            const uint8_t* line =
                image.pixels->data() + static_cast<size_t>(top + y) * image.width + left;
            Sum row{};
            for (int x = 0; x < width; ++x) {
                const Sum& c = colours[line[x] & 15];
                const Sum& above = at(x + 1, y);
                // Worked out in locals, the four lanes are one vector addition each.
                Sum here;
                for (size_t k = 0; k < 4; ++k) {
                    row[k] += c[k];
                    here[k] = above[k] + row[k];
                }
                at(x + 1, y + 1) = here;
            }
        }
    }
    // The box in eighths of the cell, as pixel edges rounded down.
    Sum box(int left8, int top8, int right8, int bottom8) const {
        const int x0 = width_ * left8 / 8, x1 = width_ * right8 / 8;
        const int y0 = height_ * top8 / 8, y1 = height_ * bottom8 / 8;
        Sum s{};
        for (size_t k = 0; k < 4; ++k)
            s[k] = at(x1, y1)[k] - at(x0, y1)[k] - at(x1, y0)[k] + at(x0, y0)[k];
        return s;
    }

  private:
    Sum& at(int x, int y) { return table_[static_cast<size_t>(y * (width_ + 1) + x)]; }
    const Sum& at(int x, int y) const { return table_[static_cast<size_t>(y * (width_ + 1) + x)]; }
    int width_, height_;
    std::vector<Sum>& table_;
};

uint32_t mean_rgb(const Sum& s) {
    if (s[3] == 0) return 0;
    const auto channel = [&](int k) { return static_cast<uint32_t>((s[k] + s[3] / 2) / s[3]); };
    return channel(0) << 16 | channel(1) << 8 | channel(2);
}

// How much of the cell's variance a split into these two parts, each shown in its mean
// colour, explains: the larger, the nearer the cell (sum of |sum|^2 / count of each part).
double explained(const Sum& ink, const Sum& paper) {
    double e = 0;
    for (const Sum* part : {&ink, &paper}) {
        if ((*part)[3] == 0) continue;
        double squares = 0;
        for (int k = 0; k < 3; ++k)
            squares += static_cast<double>((*part)[k]) * static_cast<double>((*part)[k]);
        e += squares / static_cast<double>((*part)[3]);
    }
    return e;
}

// The colour indexes of a cell's parts: its commonest colour and its commonest other, the
// other going to the part that has more of it (the whole cell is paper without a shape).
void colour_indexes(ShadedCell& cell, const BlockShape* shape, const IndexedImage& image, int left,
                    int top, int width, int height) {
    std::array<int, 16> ink{}, paper{};
    for (int y = 0; y < height; ++y) {
        const uint8_t* line =
            image.pixels->data() + static_cast<size_t>(top + y) * image.width + left;
        for (int x = 0; x < width; ++x) {
            bool inked = false;
            if (shape && shape->quadrants != 0) {
                const int q = (x >= width * 4 / 8 ? 1 : 0) + (y >= height * 4 / 8 ? 2 : 0);
                inked = (shape->quadrants & (1u << q)) != 0;
            } else if (shape) {
                inked = x >= width * shape->left / 8 && x < width * shape->right / 8 &&
                        y >= height * shape->top / 8 && y < height * shape->bottom / 8;
            }
            ++(inked ? ink : paper)[line[x] & 15];
        }
    }
    int first = 0, second = -1;
    for (int c = 1; c < 16; ++c)
        if (ink[c] + paper[c] > ink[first] + paper[first]) first = c;
    for (int c = 0; c < 16; ++c) {
        if (c != first && ink[c] + paper[c] > 0 &&
            (second < 0 || ink[c] + paper[c] > ink[second] + paper[second])) {
            second = c;
        }
    }
    cell.paper_index = cell.ink_index = static_cast<uint8_t>(first);
    if (second < 0 || !shape) return;
    int ink_total = 0, paper_total = 0;
    for (int c = 0; c < 16; ++c) ink_total += ink[c], paper_total += paper[c];
    // Which part has the larger share of the second colour (as fractions, multiplied out).
    const bool ink_has_more = static_cast<int64_t>(ink[second]) * paper_total >=
                              static_cast<int64_t>(paper[second]) * ink_total;
    (ink_has_more ? cell.ink_index : cell.paper_index) = static_cast<uint8_t>(second);
}

}  // namespace

std::vector<ShadedCell> shade_blocks(const IndexedImage& image, CellGrid grid,
                                     const TerminalCharset& charset) {
    std::vector<const BlockShape*> shapes;
    for (const BlockShape& shape : block_shapes)
        if (charset.is_utf8() || charset.has(shape.symbol)) shapes.push_back(&shape);
    std::vector<ShadedCell> cells(static_cast<size_t>(grid.columns * grid.rows));
    std::array<Sum, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = image.rgb[i];
        colours[i] = {static_cast<int32_t>((c >> 16) & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                      static_cast<int32_t>(c & 0xFF), 1};
    }
    std::vector<Sum> table;
    for (int row = 0; row < grid.rows; ++row) {
        const int top = row * image.height / grid.rows;
        const int bottom = (row + 1) * image.height / grid.rows;
        for (int column = 0; column < grid.columns; ++column) {
            const int left = column * image.width / grid.columns;
            const int right = (column + 1) * image.width / grid.columns;
            // Most cells are of one colour (the background, mostly): a blank, without sums.
            const uint8_t first =
                (*image.pixels)[static_cast<size_t>(top * image.width + left)] & 15;
            bool one_colour = true;
            for (int y = top; y < bottom && one_colour; ++y) {
                const uint8_t* line = image.pixels->data() + static_cast<size_t>(y) * image.width;
                for (int x = left; x < right; ++x)
                    one_colour = one_colour && (line[x] & 15) == first;
            }
            if (one_colour) {
                cells[static_cast<size_t>(row * grid.columns + column)] = {
                    U' ', image.rgb[first], image.rgb[first], first, first};
                continue;
            }
            const CellSums sums(table, colours, image, left, top, right - left, bottom - top);
            const Sum whole = sums.box(0, 0, 8, 8);
            std::array<Sum, 4> quadrants;  // top left, top right, bottom left, bottom right
            for (int q = 0; q < 4; ++q) {
                const int x = (q & 1) * 4, y = (q >> 1) * 4;
                quadrants[static_cast<size_t>(q)] = sums.box(x, y, x + 4, y + 4);
            }
            ShadedCell& cell = cells[static_cast<size_t>(row * grid.columns + column)];
            cell = {U' ', mean_rgb(whole), mean_rgb(whole)};
            // A symbol must explain more than the plain cell does, by a hair, to be chosen.
            double best = explained(whole, {}) + 1e-6;
            const BlockShape* chosen = nullptr;
            for (const BlockShape* tried : shapes) {
                const BlockShape& shape = *tried;
                Sum ink{};
                if (shape.quadrants == 0) {
                    ink = sums.box(shape.left, shape.top, shape.right, shape.bottom);
                } else {
                    for (size_t q = 0; q < 4; ++q) {
                        if (!(shape.quadrants & (1u << q))) continue;
                        for (size_t k = 0; k < 4; ++k) ink[k] += quadrants[q][k];
                    }
                }
                Sum paper{};
                for (int k = 0; k < 4; ++k) paper[k] = whole[k] - ink[k];
                if (ink[3] == 0 || paper[3] == 0) continue;
                const double e = explained(ink, paper);
                if (e > best) {
                    best = e;
                    cell = {shape.symbol, mean_rgb(ink), mean_rgb(paper)};
                    chosen = &shape;
                }
            }
            colour_indexes(cell, chosen, image, left, top, right - left, bottom - top);
        }
    }
    return cells;
}

std::string encode_symbols(const IndexedImage& image, int columns, int rows, ColourMode mode,
                           const TerminalCharset& charset) {
    const std::vector<ShadedCell> cells = shade_blocks(image, CellGrid{columns, rows}, charset);
    std::string out = "\x1b[0m";
    std::optional<Pen> pen_was;
    for (int y = 0; y < rows; ++y) {
        out += "\x1b[";
        append_number(out, y + 1);
        out.push_back('H');
        for (int x = 0; x < columns; ++x) {
            const ShadedCell& cell = cells[static_cast<size_t>(y * columns + x)];
            if (mode == ColourMode::truecolor || mode == ColourMode::ansi256) {
                append_cell_pen(out, pen_was, cell.symbol, cell.ink, cell.paper, mode);
            } else {
                append_cell_pen(out, pen_was, cell.symbol, image.rgb[cell.ink_index],
                                image.rgb[cell.paper_index], mode, image.meant[cell.ink_index],
                                image.meant[cell.paper_index]);
            }
            charset.append(out, cell.symbol);
        }
    }
    return out;
}

}  // namespace host::vt

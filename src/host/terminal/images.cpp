// Sixel and kitty image encoders (exact 16 colours), scaling to the terminal's cells, and
// pictures in block symbols, each cell the block and two colours nearest its pixels.
#include "host/terminal/images.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

#include "host/common/png.h"
#include "platform/machine/code_page_866.h"

namespace host {

namespace {

void append_number(std::string& out, long n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

int percent(uint32_t level) { return static_cast<int>((level * 100 + 127) / 255); }

// Eight bytes as one word, to compare eight sixels at once, and one byte eight times over.
uint64_t eight_bytes(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}
constexpr uint64_t eight_times(uint8_t byte) { return byte * 0x0101010101010101ull; }

void append_sixel_run(std::string& out, char sixel, int count) {
    if (count <= 0) return;
    if (count > 3) {
        out.push_back('!');
        append_number(out, count);
        out.push_back(sixel);
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

std::string base64(const uint8_t* data, size_t size) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out.push_back(digits[(v >> 18) & 63]);
        out.push_back(digits[(v >> 12) & 63]);
        out.push_back(i + 1 < size ? digits[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < size ? digits[v & 63] : '=');
    }
    return out;
}

}  // namespace

IndexedImage IndexedImage::of(const pc::Display& display) {
    IndexedImage image;
    image.width = pc::ega::width;
    image.height = pc::ega::height;
    image.pixels = display.surface;
    image.rgb = display.palette_rgb;
    for (size_t i = 0; i < image.meant.size(); ++i)
        image.meant[i] = static_cast<uint8_t>(meant_pc_colour(display.palette[i]));
    return image;
}

std::string encode_sixel(const IndexedImage& image) {
    std::string out = "\x1bP0;1;0q\"1;1;";
    append_number(out, image.width);
    out.push_back(';');
    append_number(out, image.height);
    for (int c = 0; c < 16; ++c) {
        out.push_back('#');
        append_number(out, c);
        out += ";2;";
        append_number(out, percent((image.rgb[c] >> 16) & 0xFF));
        out.push_back(';');
        append_number(out, percent((image.rgb[c] >> 8) & 0xFF));
        out.push_back(';');
        append_number(out, percent(image.rgb[c] & 0xFF));
    }
    const std::vector<uint8_t>& px = *image.pixels;
    const auto width = static_cast<size_t>(image.width);
    std::vector<uint8_t> bits(16 * width);  // the band's sixel values, a row of them a colour
    for (int top = 0; top < image.height; top += 6) {
        const int band_rows = std::min(6, image.height - top);
        // The band's six rows and the bit of each in a sixel; where the image ends first, its
        // last row stands in for the missing ones, with no bit.
        const auto row = [&](int k) {
            return &px[static_cast<size_t>(top + std::min(k, band_rows - 1)) * width];
        };
        const auto bit = [&](int k) { return static_cast<uint8_t>(k < band_rows ? 1 << k : 0); };
        const uint8_t *r0 = row(0), *r1 = row(1), *r2 = row(2), *r3 = row(3), *r4 = row(4),
                      *r5 = row(5);
        const uint8_t b0 = bit(0), b1 = bit(1), b2 = bit(2), b3 = bit(3), b4 = bit(4), b5 = bit(5);
        uint32_t present = 0;  // a bit for each colour with a pixel in the band
        for (uint8_t c = 0; c < 16; ++c) {
            uint8_t* b = &bits[static_cast<size_t>(c) * width];
            uint8_t any = 0;
            // The colour's sixels over the whole band: the same steps for every column, with no
            // branch, which the compiler does for sixteen columns at once.
#pragma omp simd reduction(| : any)
            for (size_t x = 0; x < width; ++x) {
                const uint8_t sixel = static_cast<uint8_t>(
                    ((r0[x] & 15) == c ? b0 : 0) | ((r1[x] & 15) == c ? b1 : 0) |
                    ((r2[x] & 15) == c ? b2 : 0) | ((r3[x] & 15) == c ? b3 : 0) |
                    ((r4[x] & 15) == c ? b4 : 0) | ((r5[x] & 15) == c ? b5 : 0));
                b[x] = sixel;
                any |= sixel;
            }
            if (any) present |= 1u << c;
        }
        const auto colour_bits = [&](int c) { return &bits[static_cast<size_t>(c) * width]; };
        // The colour of the most runs (the background, mostly, holed by every line across it)
        // is laid first as one solid band and the others are drawn over it: each pixel still
        // ends in its own colour, and the holes cost nothing.
        int under = -1;
        size_t most_runs = 0;
        for (int c = 0; c < 16; ++c) {
            if (!(present & (1u << c))) continue;
            const uint8_t* b = colour_bits(c);
            // A run starts at the first column and at each that differs from the one before.
            size_t runs = 1;
#pragma omp simd reduction(+ : runs)
            for (size_t x = 1; x < width; ++x) runs += b[x] != b[x - 1] ? 1 : 0;
            if (runs > most_runs) {
                most_runs = runs;
                under = c;
            }
        }
        if (under < 0) continue;  // an image without columns: nothing to draw
        out.push_back('#');
        append_number(out, under);
        append_sixel_run(out, static_cast<char>(63 + (1 << band_rows) - 1),
                         static_cast<int>(width));
        for (int c = 0; c < 16; ++c) {
            if (c == under || !(present & (1u << c))) continue;
            const uint8_t* b = colour_bits(c);
            out += "$#";
            append_number(out, c);
            // Runs of one sixel value; a last run without pixels is left out.
            int run = 0;
            char run_char = 0;
            for (size_t x = 0; x < width;) {
                // Eight columns at a time while they go on with the run (of nothing, mostly).
                if (run > 0 && x + 8 <= width &&
                    eight_bytes(b + x) == eight_times(static_cast<uint8_t>(run_char - 63))) {
                    run += 8;
                    x += 8;
                    continue;
                }
                const char sixel = static_cast<char>(63 + b[x++]);
                if (sixel == run_char) {
                    ++run;
                } else {
                    append_sixel_run(out, run_char, run);
                    run_char = sixel;
                    run = 1;
                }
            }
            if (run_char != '?') append_sixel_run(out, run_char, run);
        }
        if (top + 6 < image.height) out.push_back('-');
    }
    out += "\x1b\\";
    return out;
}

std::vector<uint8_t> scale_image(const IndexedImage& image, int width, int height,
                                 bool keep_thin_lines) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (width == 0 || height == 0 || image.width <= 0 || image.height <= 0) return out;
    if (width == image.width && height == image.height) return *image.pixels;
    // The box of old columns (and rows) each new one covers: at least one.
    const auto spans = [](int from, int to) {
        std::vector<std::pair<int, int>> s(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i) {
            const int first = static_cast<int>(static_cast<int64_t>(i) * from / to);
            const int end = static_cast<int>(static_cast<int64_t>(i + 1) * from / to);
            s[static_cast<size_t>(i)] = {first, std::max(first + 1, end)};
        }
        return s;
    };
    const std::vector<std::pair<int, int>> columns = spans(image.width, width);
    const std::vector<std::pair<int, int>> rows = spans(image.height, height);
    const uint8_t* px = image.pixels->data();
    uint8_t* to = out.data();
    for (const auto& [top, bottom] : rows) {
        const uint8_t* top_line = px + static_cast<size_t>(top) * image.width;
        // Of the same width and covering one old row (as the 350 rows made 400 tall): the
        // row as it was, copied whole, as the picture of the same size is above.
        if (width == image.width && bottom - top == 1) {
            to = std::copy_n(top_line, width, to);
            continue;
        }
        for (const auto& [left, right] : columns) {
            const uint8_t first = top_line[left] & 15;
            if (bottom - top == 1 && right - left == 1) {  // a new pixel for one old one
                *to++ = first;
                continue;
            }
            // Most boxes are of one colour (the background, mostly): no counting for them.
            bool one_colour = true;
            for (int y = top; y < bottom && one_colour; ++y) {
                const uint8_t* line = px + static_cast<size_t>(y) * image.width;
                for (int x = left; x < right; ++x)
                    one_colour = one_colour && (line[x] & 15) == first;
            }
            if (one_colour) {
                *to++ = first;
                continue;
            }
            std::array<int, 16> count{};
            for (int y = top; y < bottom; ++y) {
                const uint8_t* line = px + static_cast<size_t>(y) * image.width;
                for (int x = left; x < right; ++x) ++count[line[x] & 15];
            }
            int best = 0;
            for (int c = 1; c < 16; ++c)
                if (count[c] > count[best] || (keep_thin_lines && best == 0 && count[c] > 0))
                    best = c;
            *to++ = static_cast<uint8_t>(best);
        }
    }
    return out;
}

std::vector<uint8_t> encode_palette_png(const IndexedImage& image) {
    // The fastest level: at 4 bits a pixel the better levels gain a kilobyte for milliseconds.
    return common::encode_palette_png(
        common::PaletteImage{image.width, image.height, *image.pixels, image.rgb},
        common::fastest_compression);
}

std::string encode_kitty(const IndexedImage& image, int columns, int rows, uint32_t image_id) {
    const std::vector<uint8_t> png = encode_palette_png(image);
    const std::string data = base64(png.data(), png.size());

    constexpr size_t chunk = 4096;
    std::string out;
    for (size_t at = 0; at < data.size() || at == 0; at += chunk) {
        const bool more = at + chunk < data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=100,q=2,C=1,c=";
            append_number(out, columns);
            out += ",r=";
            append_number(out, rows);
            out += ",i=";
            append_number(out, image_id);
            out += ",p=1,";
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, chunk);
        out += "\x1b\\";
        if (data.empty()) break;
    }
    return out;
}

std::string kitty_delete_all() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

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

std::vector<ShadedCell> shade_blocks(const IndexedImage& image, CellGrid grid) {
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
            for (const BlockShape& shape : block_shapes) {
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

std::string encode_symbols(const IndexedImage& image, int columns, int rows, ColourMode mode) {
    const std::vector<ShadedCell> cells = shade_blocks(image, CellGrid{columns, rows});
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
            pc::append_utf8(out, cell.symbol);
        }
    }
    return out;
}

}  // namespace host

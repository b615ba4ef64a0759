// Figures for choosing the terminal's symbols: each way of drawing the chart (and the opening
// picture) in cells is drawn back into pixels and compared with the 640x350 original.
//
// Usage: symbol_figures [first.ecr] [folder for PNGs of the pictures drawn back]
//
// For every colour of the chart it counts how much of the original's pixels of that colour
// have a pixel of the same colour (as a person would name it: the nearest of the PC's 16)
// within half a cell in the picture drawn back (found), and how much of what is drawn back in
// that colour lies near the original's (true). Cells that show a text as characters are left
// out for every candidate, so the figures are about the lines. The blur figure is the RMS
// difference, per colour channel, of both pictures blurred over about a cell.
#include <chafa.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "host/scripted/scripted_host.h"
#include "host/vt/blocks.h"
#include "host/vt/chart_texts.h"
#include "host/vt/symbols.h"
#include "platform/machine/machine.h"
#include "png.h"
#include "textscreen/console.h"

namespace {

namespace fs = std::filesystem;
// The picture buffers here hold width * height values in row order, so pixel (x, y) sits at y *
// width + x.
constexpr int width = pc::ega::width;
constexpr int height = pc::ega::height;

// Owns its pixels, palette and texts, so a picture taken during the run can still be read after
// the machine has moved on. The pixels are indexes into rgb, whose entries are 0xRRGGBB.
struct Picture {
    std::vector<uint8_t> pixels;
    std::array<uint32_t, 16> rgb{};
    std::vector<host::vt::DrawnText> texts;
};

// The scripted host keeps the first picture of each kind while the program waits on it.
class CapturingHost : public host::scripted::ScriptedHost {
  public:
    explicit CapturingHost(const host::vt::DrawnTexts& texts) : texts_(texts) {}
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override {
        const pc::Display d = display.display();
        if (d.graphics) {
            // The two kinds are told apart only by the recorded texts: a graphics screen with none
            // yet is the opening picture, one with some is the chart.
            std::optional<Picture>& slot = texts_.texts().empty() ? opening : chart;
            // Only an empty slot is filled, so later waits on the same kind of picture leave the
            // first one in place.
            if (!slot) slot = Picture{*d.surface, d.palette_rgb, texts_.texts()};
        }
        // The base class still has to handle the wait, since it plays the script; the picture is
        // copied before that.
        host::scripted::ScriptedHost::wait(display, input, deadline_ms);
    }
    std::optional<Picture> opening;
    std::optional<Picture> chart;

  private:
    // A reference, not a copy: the host sees texts as they are recorded, and the DrawnTexts object
    // must outlive it.
    const host::vt::DrawnTexts& texts_;
};

// What one character cell of a candidate looks like. The symbol's covered pixels take the ink
// colour and the rest take paper, whichever renderer made the cell.
struct Cell {
    char32_t symbol = U' ';
    uint32_t ink = 0;  // 0xRRGGBB as the terminal shows it
    uint32_t paper = 0;
};

// Truecolor passes the colour through. Otherwise it is rounded to the nearest of the 16 PC colours
// and comes back as that colour's RGB value, so both modes can be compared as plain RGB.
uint32_t shown_rgb(uint32_t rgb, host::vt::ColourMode mode) {
    if (mode == host::vt::ColourMode::truecolor) return rgb;
    return pc::ega_rgb(pc::default_palette[host::vt::nearest_pc_colour_rgb(rgb)]);
}

// Draws the picture with the host's own symbol renderer, after taking the texts out so that only
// the lines compete for symbols.
std::vector<Cell> ours(const Picture& p, host::vt::CellGrid grid, host::vt::SymbolStyle style,
                       host::vt::ColourMode mode) {
    std::vector<uint8_t> plain = p.pixels;
    // Within a text's box only pixels still in the text's colour are cleared to index 0. A line of
    // another colour that crosses the box survives.
    for (const host::vt::DrawnText& t : p.texts)
        for (int y = t.ink.top; y < t.ink.bottom; ++y)
            for (int x = t.ink.left; x < t.ink.right; ++x)
                if (plain[y * width + x] == t.colour) plain[y * width + x] = 0;
    // The image only points at plain, which therefore has to live until draw_symbols has returned.
    host::vt::IndexedImage image{width, height, &plain, p.rgb};
    std::vector<Cell> out;
    // These cells carry palette indexes, so ink and paper are looked up in the picture's palette
    // first; the cells of shade_blocks already carry RGB values.
    for (const host::vt::SymbolCell& c : host::vt::draw_symbols(image, grid, style))
        out.push_back({c.symbol, shown_rgb(p.rgb[c.ink], mode), shown_rgb(p.rgb[c.paper], mode)});
    return out;
}

// Works on the picture with its texts still in it, unlike ours(); the cells that the texts take
// are masked later, in compare().
std::vector<Cell> shaded_blocks(const Picture& p, host::vt::CellGrid grid,
                                host::vt::ColourMode mode) {
    host::vt::IndexedImage image{width, height, &p.pixels, p.rgb};
    std::vector<Cell> out;
    for (const host::vt::ShadedCell& c : host::vt::shade_blocks(image, grid))
        out.push_back({c.symbol, shown_rgb(c.ink, mode), shown_rgb(c.paper, mode)});
    return out;
}

// Draws the picture with the chafa library, limited to the symbol classes in tags. The canvas
// always works in truecolor, and the reduction to 16 colours happens afterwards in shown_rgb, as
// for the other candidates.
std::vector<Cell> chafa(const Picture& p, host::vt::CellGrid grid, ChafaSymbolTags tags,
                        host::vt::ColourMode mode) {
    std::vector<uint8_t> rgba;
    // Chafa takes no palette images, so each index becomes four bytes, red first, with full
    // opacity.
    for (uint8_t i : p.pixels) {
        const uint32_t c = p.rgb[i & 15];
        rgba.insert(rgba.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c), 0xFF});
    }
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, tags);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, grid.columns, grid.rows);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config, symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    // The last argument is the length of a row in bytes: four per pixel, with no padding.
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                                 width * 4);
    std::vector<Cell> out;
    for (int y = 0; y < grid.rows; ++y) {
        for (int x = 0; x < grid.columns; ++x) {
            int fg = 0, bg = 0;
            // Chafa reports a transparent colour as -1; the std::max calls below turn that into
            // black before the value is made unsigned.
            chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
            // Chafa gives 0 for a cell with no character of its own, which is stored as a space.
            gunichar ch = chafa_canvas_get_char_at(canvas, x, y);
            out.push_back({ch ? static_cast<char32_t>(ch) : U' ',
                           shown_rgb(static_cast<uint32_t>(std::max(fg, 0)), mode),
                           shown_rgb(static_cast<uint32_t>(std::max(bg, 0)), mode)});
        }
    }
    // Each object made with a _new call above is released once; the cells have been copied into
    // out by now.
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    return out;
}

// ---- Symbols back into pixels: blocks, sextants and braille by their geometry, box lines by
// their arms (up, down, left, right: 0 none, 1 light, 2 heavy, 3 double).
const std::map<char32_t, const char*>& box_arms() {
    // Built on the first call and shared by later ones, because coverage() looks symbols up here
    // for every box character it meets.
    static const std::map<char32_t, const char*> arms = [] {
        std::map<char32_t, const char*> m;
        // The position in the list is the offset from U+2500, so an entry added or dropped shifts
        // all that follow. Entry 12 is U+250C, a corner, and reads "0101": no arm up, a light one
        // down, none to the left, a light one to the right.
        const char* from_2500[] = {
            "0011", "0022", "1100", "2200", "0011", "0022", "1100", "2200", "0011", "0022", "1100",
            "2200", "0101", "0102", "0201", "0202", "0110", "0120", "0210", "0220", "1001", "1002",
            "2001", "2002", "1010", "1020", "2010", "2020", "1101", "1102", "2101", "1201", "2201",
            "2102", "1202", "2202", "1110", "1120", "2110", "1210", "2210", "2120", "1220", "2220",
            "0111", "0121", "0112", "0122", "0211", "0221", "0212", "0222", "1011", "1021", "1012",
            "1022", "2011", "2021", "2012", "2022", "1111", "1121", "1112", "1122", "2111", "1211",
            "2211", "2121", "2112", "1221", "1212", "2122", "1222", "2221", "2212", "2222", "0011",
            "0022", "1100", "2200", "0033", "3300", "0103", "0301", "0303", "0130", "0310", "0330",
            "1003", "3001", "3003", "1030", "3010", "3030", "1103", "3301", "3303", "1130", "3310",
            "3330", "0133", "0311", "0333", "1033", "3011", "3033", "1133", "3311", "3333", "0101",
            "0110", "1010", "1001"};
        for (size_t i = 0; i < std::size(from_2500); ++i) m[U'\u2500' + i] = from_2500[i];
        // The list resumes at U+2574 because the three code points before it are diagonals, which
        // have no arms and are drawn separately in coverage().
        const char* from_2574[] = {"0010", "1000", "0001", "0100", "0020", "2000",
                                   "0002", "0200", "0012", "1200", "0021", "2100"};
        for (size_t i = 0; i < std::size(from_2574); ++i) m[U'\u2574' + i] = from_2574[i];
        return m;
    }();
    return arms;
}

// Coverage of one symbol in a w x h cell, row by row; nullopt when it is not known here.
std::optional<std::vector<bool>> coverage(char32_t s, int w, int h) {
    std::vector<bool> on(static_cast<size_t>(w * h), false);
    // Fills a rectangle whose right and bottom edges are exclusive. It clips to the cell, so
    // strokes placed by fixed offsets cannot write outside a small one.
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) on[y * w + x] = true;
    };
    // Splits the cell into across x down parts and fills those whose bit is set, counting from the
    // top left along each row. With 2 x 2 parts in an 8x14 cell, bits == 2 is the top right part:
    // columns 4 to 7, rows 0 to 6.
    auto parts = [&](uint32_t bits, int across, int down) {
        for (int d = 0; d < down; ++d)
            for (int a = 0; a < across; ++a)
                if (bits & (1u << (d * across + a)))
                    fill(w * a / across, h * d / down, w * (a + 1) / across, h * (d + 1) / down);
    };
    // Blank symbols are known symbols with nothing covered, so they return the empty mask and not
    // nullopt.
    if (s == U' ' || s == U'\u2800') return on;
    // ASCII as a terminal font draws it, roughly: strokes through the cell.
    switch (s) {
        case U'-':
            // The comma expression runs fill for its effect on the mask and then returns the mask;
            // the cases below do the same, some with several fills.
            return fill(1, h / 2, w - 1, h / 2 + 1), on;
        case U'_':
            return fill(0, h - 2, w, h - 1), on;
        case U'=':
            return fill(1, h / 3, w - 1, h / 3 + 1), fill(1, 2 * h / 3, w - 1, 2 * h / 3 + 1), on;
        case U'|':
            return fill(w / 2, 1, w / 2 + 1, h - 1), on;
        case U'+':
            return fill(1, h / 2, w - 1, h / 2 + 1), fill(w / 2, h / 4, w / 2 + 1, 3 * h / 4), on;
        case U'.':
            return fill(w / 2 - 1, h - 4, w / 2 + 1, h - 2), on;
        case U'\'':
            return fill(w / 2, 1, w / 2 + 1, h / 3), on;
        case U'#':
            return fill(1, h / 3, w - 1, h / 3 + 1), fill(1, 2 * h / 3, w - 1, 2 * h / 3 + 1),
                   fill(w / 3, 2, w / 3 + 1, h - 2), fill(2 * w / 3, 2, 2 * w / 3 + 1, h - 2), on;
        case U'/':
        case U'\\':
            // The slope is spread over the h - 2 rows between the margins. In an 8x14 cell x runs
            // from 0 at row 1 to 11 * 8 / 12 = 7 at row 12. A cell of two rows or fewer never
            // enters the loop, so the division by h - 2 is never by zero.
            for (int y = 1; y < h - 1; ++y) {
                const int x = (y - 1) * w / (h - 2);
                on[y * w + (s == U'\\' ? x : w - 1 - x)] = true;
            }
            return on;
        default:
            break;
    }
    if (s == U'\u2588') return fill(0, 0, w, h), on;
    // Lower blocks grow by eighths with the code point. U+2582 in a cell 14 high gives 14 * 2 / 8
    // = 3, so rows 11 to 13 are filled.
    if (s >= U'\u2581' && s <= U'\u2587') return fill(0, h - h * int(s - 0x2580) / 8, w, h), on;
    // Left blocks shrink as the code point rises, hence the subtraction from 0x2590: in a cell 8
    // wide, U+2589 fills 7 columns and U+258F fills 1.
    if (s >= U'\u2589' && s <= U'\u258F') return fill(0, 0, w * int(0x2590 - s) / 8, h), on;
    switch (s) {
        case U'\u2580':
            return fill(0, 0, w, h / 2), on;
        case U'\u2590':
            return fill(w / 2, 0, w, h), on;
        case U'\u2594':
            return fill(0, 0, w, std::max(1, h / 8)), on;
        case U'\u2595':
            return fill(w - std::max(1, w / 8), 0, w, h), on;
        default:
            break;
    }
    // The pattern is found by trying each one through symbol_of, so this decoder follows the
    // host's own mapping and needs no second table.
    for (uint32_t bits = 0; bits < 16; ++bits)
        if (host::vt::symbol_of(host::vt::SymbolSet::quadrants, bits) == s)
            return parts(bits, 2, 2), on;
    if (s >= U'\U0001FB00' && s <= U'\U0001FB3B') {
        // Patterns 0 and 63, no part and all parts, are skipped: the blank and the full block have
        // already returned above.
        for (uint32_t bits = 1; bits < 63; ++bits)
            if (host::vt::symbol_of(host::vt::SymbolSet::sextants, bits) == s)
                return parts(bits, 2, 3), on;
    }
    if (s > U'\u2800' && s <= U'\u28FF') {
        for (uint32_t bits = 1; bits < 256; ++bits) {
            if (host::vt::symbol_of(host::vt::SymbolSet::braille, bits) != s) continue;
            // A dot is about a quarter of its part's width, centred in it.
            const int dw = std::max(1, w / 4), dh = std::max(1, h / 8);
            // Bit d * 2 + a stands for the dot in row d and column a, counted row by row through
            // the 2 x 4 dots.
            for (int d = 0; d < 4; ++d)
                for (int a = 0; a < 2; ++a)
                    if (bits & (1u << (d * 2 + a))) {
                        // The odd multiples give the middle of each part. In an 8x14 cell the
                        // first dot is centred on column 2, row 1, and with dw = 2 and dh = 1 it
                        // covers columns 1 and 2 of row 1.
                        const int cx = w * (2 * a + 1) / 4, cy = h * (2 * d + 1) / 8;
                        fill(cx - dw / 2, cy - dh / 2, cx - dw / 2 + dw, cy - dh / 2 + dh);
                    }
            return on;
        }
    }
    if (s == U'\u2571' || s == U'\u2572' || s == U'\u2573') {
        for (int y = 0; y < h; ++y) {
            // Adding w / 2 samples each row at its middle. For 8x14, x goes from 4 / 14 = 0 in the
            // top row to 108 / 14 = 7 in the bottom one.
            const int x = (y * w + w / 2) / h;
            // Each test excludes the symbol that lacks this stroke, so U+2573, the cross, passes
            // both and gets both diagonals.
            if (s != U'\u2571') on[y * w + std::min(x, w - 1)] = true;
            if (s != U'\u2572') on[y * w + std::max(w - 1 - x, 0)] = true;
        }
        return on;
    }
    const auto it = box_arms().find(s);
    // Anything not recognised by now is reported as unknown; draw_back() counts it and shows the
    // cell as bare paper.
    if (it == box_arms().end()) return std::nullopt;
    const char* a = it->second;
    const int cx = w / 2, cy = h / 2;
    auto band = [](char weight) { return weight == '1' ? 1 : weight == '2' ? 2 : 3; };
    // Draws an upright arm about the centre column. In a cell 8 wide, where cx is 4, a light arm
    // takes column 4, a heavy one columns 3 and 4, and a double one columns 3 and 5 with column 4
    // left open.
    auto vertical = [&](char weight, int y0, int y1) {
        if (weight == '0') return;
        const int t = band(weight);
        if (weight == '3') {
            fill(cx - 1, y0, cx, y1);
            fill(cx + 1, y0, cx + 2, y1);
        } else {
            fill(cx - t / 2, y0, cx - t / 2 + t, y1);
        }
    };
    auto horizontal = [&](char weight, int x0, int x1) {
        if (weight == '0') return;
        const int t = band(weight);
        if (weight == '3') {
            fill(x0, cy - 1, x1, cy);
            fill(x0, cy + 1, x1, cy + 2);
        } else {
            fill(x0, cy - t / 2, x1, cy - t / 2 + t);
        }
    };
    // Opposite arms overlap at the centre row and column, so that lines run through and corners
    // join. For U+250C in an 8x14 cell, the arm down starts at row 7 and the arm right at column
    // 4, and they share that pixel.
    vertical(a[0], 0, cy + 1);
    vertical(a[1], cy, h);
    horizontal(a[2], 0, cx + 1);
    horizontal(a[3], cx, w);
    // Dashed lines: gaps cut into the line.
    int dashes = 0;
    // Dashed symbols have the arms of an unbroken line in the table, so the line is drawn whole
    // first and then cut here into 3, 4 or 2 dashes.
    if (s >= U'\u2504' && s <= U'\u250B') dashes = s <= U'\u2507' ? 3 : 4;
    if (s >= U'\u254C' && s <= U'\u254F') dashes = 2;
    if (dashes) {
        const bool across = a[2] != '0';
        const int length = across ? w : h;
        for (int k = 0; k < dashes; ++k) {
            // Each dash ends in its gap. Across 8 columns with 3 dashes, the ends fall at 2, 5 and
            // 8, and a gap is max(1, 8 / 3 / 3) = 1 wide, so columns 1, 4 and 7 are cleared.
            const int gap_end = length * (k + 1) / dashes;
            const int gap_start = gap_end - std::max(1, length / dashes / 3);
            for (int i = gap_start; i < gap_end; ++i)
                for (int j = 0; j < (across ? h : w); ++j)
                    on[across ? j * w + i : i * w + j] = false;
        }
    }
    return on;
}

struct DrawnBack {
    std::vector<uint32_t> rgb;
    // Counted per cell, not per distinct symbol: one unknown symbol in ten cells adds ten.
    int unknown_symbols = 0;
};

// Turns cells back into a full-size picture, so that each candidate can be compared with the
// original pixel by pixel. The cells must be in row order, grid.columns to a row.
DrawnBack draw_back(const std::vector<Cell>& cells, host::vt::CellGrid grid) {
    DrawnBack out{std::vector<uint32_t>(width * height, 0), 0};
    // Masks depend on the cell's size as well as its symbol, so both are in the key. Unknown
    // symbols are cached too, as nullopt. Width and height pack into one number without clashing
    // because the height stays below 1000.
    std::map<std::pair<char32_t, int>, std::optional<std::vector<bool>>> cache;
    for (int row = 0; row < grid.rows; ++row) {
        // Both edges come from the same formula, so neighbouring cells meet without gap or overlap
        // and the last one ends exactly at the picture's edge, even for a grid that does not
        // divide it evenly.
        const int y0 = row * height / grid.rows, y1 = (row + 1) * height / grid.rows;
        for (int col = 0; col < grid.columns; ++col) {
            const int x0 = col * width / grid.columns, x1 = (col + 1) * width / grid.columns;
            const Cell& c = cells[row * grid.columns + col];
            const int w = x1 - x0, h = y1 - y0;
            const auto key = std::pair{c.symbol, w * 1000 + h};
            auto it = cache.find(key);
            if (it == cache.end()) it = cache.emplace(key, coverage(c.symbol, w, h)).first;
            if (!it->second) ++out.unknown_symbols;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out.rgb[(y0 + y) * width + x0 + x] =
                        it->second && (*it->second)[y * w + x] ? c.ink : c.paper;
        }
    }
    return out;
}

// ---- Comparison.
struct Figures {
    // The first value is the share found, the second the share that is true. A colour that occurs
    // in neither picture has no entry, so look it up with count() first.
    std::map<int, std::pair<double, double>> found_true;  // by PC colour
    double blur_rms = 0;
};

// For each pixel, whether a pixel of the mask lies within +-rx, +-ry (a box).
std::vector<bool> near(const std::vector<bool>& mask, int rx, int ry) {
    // A running total with an extra row and column of zeros: entry (x, y) counts the mask's pixels
    // above y and left of x. Any box can then be counted with four lookups, whatever its size.
    std::vector<int> sum((width + 1) * (height + 1), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum[(y + 1) * (width + 1) + x + 1] =
                mask[y * width + x] + sum[y * (width + 1) + x + 1] +
                sum[(y + 1) * (width + 1) + x] - sum[y * (width + 1) + x];
    std::vector<bool> out(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The box is clipped to the picture and its far edges are exclusive: with rx = 4, x =
            // 2 gives columns 0 to 6.
            const int x0 = std::max(0, x - rx), x1 = std::min(width, x + rx + 1);
            const int y0 = std::max(0, y - ry), y1 = std::min(height, y + ry + 1);
            out[y * width + x] = sum[y1 * (width + 1) + x1] - sum[y0 * (width + 1) + x1] -
                                     sum[y1 * (width + 1) + x0] + sum[y0 * (width + 1) + x0] >
                                 0;
        }
    return out;
}

// Averages one colour channel over a box of radius r, using the same kind of running total as
// near(). The shift picks the channel: 16 for red, 8 for green, 0 for blue.
std::vector<double> blurred(const std::vector<uint32_t>& rgb, int shift, int r) {
    std::vector<double> sum((width + 1) * (height + 1), 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum[(y + 1) * (width + 1) + x + 1] =
                ((rgb[y * width + x] >> shift) & 0xFF) + sum[y * (width + 1) + x + 1] +
                sum[(y + 1) * (width + 1) + x] - sum[y * (width + 1) + x];
    std::vector<double> out(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(width, x + r + 1);
            const int y0 = std::max(0, y - r), y1 = std::min(height, y + r + 1);
            // Divides by the clipped area, so the borders do not come out darker. With r = 4 a
            // corner pixel averages 25 pixels and an inner one 81.
            out[y * width + x] = (sum[y1 * (width + 1) + x1] - sum[y0 * (width + 1) + x1] -
                                  sum[y1 * (width + 1) + x0] + sum[y0 * (width + 1) + x0]) /
                                 ((x1 - x0) * (y1 - y0));
        }
    return out;
}

// Scores a picture drawn back against the original, skipping the pixels marked in left_out. All
// three buffers must be width * height long.
Figures compare(const std::vector<uint32_t>& original, const std::vector<uint32_t>& back,
                const std::vector<bool>& left_out, host::vt::CellGrid grid) {
    Figures f;
    // Half a cell each way: 4 and 7 pixels at 80x25, 2 and 3 at 160x50. A finer grid is therefore
    // held to a tighter tolerance.
    const int rx = width / grid.columns / 2, ry = height / grid.rows / 2;
    std::vector<int> class_o(width * height), class_b(width * height);
    for (int i = 0; i < width * height; ++i) {
        class_o[i] = host::vt::nearest_pc_colour_rgb(original[i]);
        class_b[i] = host::vt::nearest_pc_colour_rgb(back[i]);
    }
    // Colour 0 is skipped because it is the black background, which would swamp the figures for
    // the lines.
    for (int colour = 1; colour < 16; ++colour) {
        std::vector<bool> in_o(width * height), in_b(width * height);
        int count_o = 0, count_b = 0;
        for (int i = 0; i < width * height; ++i) {
            in_o[i] = !left_out[i] && class_o[i] == colour;
            in_b[i] = !left_out[i] && class_b[i] == colour;
            count_o += in_o[i];
            count_b += in_b[i];
        }
        if (count_o == 0 && count_b == 0) continue;
        // Both directions are needed. Flooding the cells with a colour would find nearly all of
        // the original but little of it would be true, while a single correct pixel would be
        // wholly true and find little.
        const std::vector<bool> near_o = near(in_o, rx, ry), near_b = near(in_b, rx, ry);
        int found = 0, right = 0;
        for (int i = 0; i < width * height; ++i) {
            found += in_o[i] && near_b[i];
            right += in_b[i] && near_o[i];
        }
        // A colour present in only one of the pictures scores 0 on both counts; the tests also
        // keep the division from being by zero.
        f.found_true[colour] = {count_o ? double(found) / count_o : 0.0,
                                count_b ? double(right) / count_b : 0.0};
    }
    double se = 0;
    int n = 0;
    for (int shift : {16, 8, 0}) {
        // Blacks out the left-out pixels in both pictures before blurring, so they add no
        // difference themselves and none leaks from them into their neighbours.
        auto masked = [&](const std::vector<uint32_t>& v) {
            std::vector<uint32_t> m = v;
            for (int i = 0; i < width * height; ++i)
                if (left_out[i]) m[i] = 0;
            return m;
        };
        const std::vector<double> bo = blurred(masked(original), shift, rx);
        const std::vector<double> bb = blurred(masked(back), shift, rx);
        for (int i = 0; i < width * height; ++i) {
            se += (bo[i] - bb[i]) * (bo[i] - bb[i]);
            ++n;
        }
    }
    // n counts every pixel once per channel, so the result is on the 0 to 255 scale of a single
    // channel.
    f.blur_rms = std::sqrt(se / n);
    return f;
}

const char* colour_name(int c) {
    static const char* names[16] = {"black", "blue",   "green",  "cyan",  "red",    "magenta",
                                    "brown", "grey",   "dkgrey", "ltblu", "green+", "cyan+",
                                    "red+",  "magen+", "yellow", "white"};
    return names[c];
}

bool save_png(const fs::path& path, const std::vector<uint32_t>& rgb) {
    return test_support::write_file(path.string(), test_support::encode_png({width, height, rgb}));
}

}  // namespace

int main(int argc, char** argv) {
    // The paths are made absolute before the working folder changes below; a relative one would
    // otherwise be looked up in the temporary folder.
    const std::optional<fs::path> picture =
        argc > 1 ? std::optional<fs::path>(fs::absolute(argv[1])) : std::nullopt;
    const std::optional<fs::path> png_folder =
        argc > 2 ? std::optional<fs::path>(fs::absolute(argv[2])) : std::nullopt;
    const fs::path work =
        fs::temp_directory_path() / ("biorhythm-symbol-figures-" + std::to_string(getpid()));
    fs::create_directories(work);
    // The copy always gets the name first.ecr, whatever the argument was called. Without a picture
    // the run goes on, and the opening table is printed only if an opening picture was captured.
    if (picture && fs::exists(*picture)) fs::copy_file(*picture, work / "first.ecr");
    fs::current_path(work);

    // The same object goes to the host and to run_program. It is declared before the host, which
    // keeps a reference to it.
    host::vt::DrawnTexts texts;
    CapturingHost script(texts);
    using namespace textscreen::scan_codes;
    script.type("John Smith").extended(right);
    for (const char* part : {"1", "1", "1960", "29", "1", "1991", "3", "2", "1991"})
        script.type(part).extended(right);
    script.key(textscreen::key_codes::enter).type(" ").key(textscreen::key_codes::escape);
    pc::Machine machine;
    machine.set_host(&script);
    const int status = app::run_program(machine, &texts);
    machine.set_host(nullptr);
    // Leaves the temporary folder before deleting it, so the process does not remain in a working
    // folder that no longer exists.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    if (status != 0 || !script.chart) {
        std::fprintf(stderr, "symbol_figures: the scripted run showed no chart\n");
        return 1;
    }
    if (png_folder) fs::create_directories(*png_folder);

    // Gives every renderer the same signature, so the loops below can treat chafa's cells and the
    // host's alike.
    struct Candidate {
        std::string name;
        std::function<std::vector<Cell>(const Picture&, host::vt::CellGrid, host::vt::ColourMode)>
            cells;
    };
    const auto chafa_tags = [](unsigned tags) {
        return [tags](const Picture& p, host::vt::CellGrid g, host::vt::ColourMode m) {
            return chafa(p, g, static_cast<ChafaSymbolTags>(tags), m);
        };
    };
    // The returned function captures the settings by value, because it is called long after this
    // one has returned.
    const auto our = [](host::vt::SymbolSet set, int min_ink, bool rare_first = true) {
        return [=](const Picture& p, host::vt::CellGrid g, host::vt::ColourMode m) {
            return ours(p, g, host::vt::SymbolStyle{set, min_ink, rare_first}, m);
        };
    };
    const unsigned before = CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                            CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                            CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF;
    const std::vector<Candidate> candidates = {
        {"chafa block+border (before)", chafa_tags(before)},
        {"chafa + sextant + braille",
         chafa_tags(before | CHAFA_SYMBOL_TAG_SEXTANT | CHAFA_SYMBOL_TAG_BRAILLE)},
        {"chafa braille", chafa_tags(CHAFA_SYMBOL_TAG_BRAILLE | CHAFA_SYMBOL_TAG_SPACE)},
        {"ours shaded blocks", shaded_blocks},
        {"ours sextants, most pixels", our(host::vt::SymbolSet::sextants, 1, false)},
        {"ours braille, most pixels", our(host::vt::SymbolSet::braille, 1, false)},
        {"ours halves, any ink", our(host::vt::SymbolSet::halves, 1)},
        {"ours quadrants, any ink", our(host::vt::SymbolSet::quadrants, 1)},
        {"ours quadrants, 3 px", our(host::vt::SymbolSet::quadrants, 3)},
        {"ours sextants, any ink", our(host::vt::SymbolSet::sextants, 1)},
        {"ours sextants, 3 px", our(host::vt::SymbolSet::sextants, 3)},
        {"ours braille, any ink", our(host::vt::SymbolSet::braille, 1)},
        {"ours braille, 2 px", our(host::vt::SymbolSet::braille, 2)},
        {"ours ascii, any ink", our(host::vt::SymbolSet::ascii, 1)},
    };

    // The F1 column is the mean over these five colours, so a candidate that loses one of them
    // entirely gets 0 for it and a lower mean.
    const int curve_colours[] = {13, 10, 14, 12, 15};
    for (const host::vt::CellGrid grid :
         {host::vt::CellGrid{80, 25}, host::vt::CellGrid{160, 50}}) {
        for (const host::vt::ColourMode mode :
             {host::vt::ColourMode::truecolor, host::vt::ColourMode::ansi16}) {
            const Picture& chart = *script.chart;
            // What the lines are: the chart without its texts, and the cells the texts take.
            std::vector<uint32_t> original(width * height);
            // Clears the texts by the same rule as ours(); the two must stay in step, or the
            // reference would hold pixels that those candidates were never given.
            std::vector<uint8_t> plain = chart.pixels;
            for (const host::vt::DrawnText& t : chart.texts)
                for (int y = t.ink.top; y < t.ink.bottom; ++y)
                    for (int x = t.ink.left; x < t.ink.right; ++x)
                        if (plain[y * width + x] == t.colour) plain[y * width + x] = 0;
            for (int i = 0; i < width * height; ++i) original[i] = chart.rgb[plain[i]];
            std::vector<bool> left_out(width * height, false);
            for (const host::vt::PlacedText& t : host::vt::place_texts(chart.texts, grid)) {
                for (size_t k = 0; k < t.text.size(); ++k) {
                    // A space inside a text masks nothing, so a line passing through that cell
                    // still counts.
                    if (t.text[k] == ' ') continue;
                    const int col = t.column + static_cast<int>(k);
                    // Uses the same edge formula as draw_back(), so the mask covers whole cells
                    // exactly. At 80x25, column 10 of row 2 is x 80 to 87 and y 28 to 41.
                    for (int y = t.row * height / grid.rows; y < (t.row + 1) * height / grid.rows;
                         ++y)
                        for (int x = col * width / grid.columns;
                             x < (col + 1) * width / grid.columns; ++x)
                            left_out[y * width + x] = true;
                }
            }
            std::printf("\nchart at %dx%d cells, %s colours: found / true within half a cell\n",
                        grid.columns, grid.rows,
                        mode == host::vt::ColourMode::truecolor ? "24-bit" : "16");
            std::printf("%-30s", "candidate");
            for (int c : curve_colours) std::printf(" %13s", colour_name(c));
            std::printf("  %6s %5s\n", "blur", "F1");
            for (const Candidate& cand : candidates) {
                const DrawnBack back = draw_back(cand.cells(chart, grid, mode), grid);
                const Figures f = compare(original, back.rgb, left_out, grid);
                std::printf("%-30s", cand.name.c_str());
                double f1_sum = 0;
                for (int c : curve_colours) {
                    // Here near is the true share and hides the function of that name for the rest
                    // of the loop body.
                    const auto [found, near] =
                        f.found_true.count(c) ? f.found_true.at(c) : std::pair{0.0, 0.0};
                    std::printf("   %4.0f%% / %3.0f%%", found * 100, near * 100);
                    // The harmonic mean of the two shares, which is low when either is low: 0.9
                    // found and 0.6 true give 1.08 / 1.5 = 0.72. Two zeros count as 0 instead of
                    // dividing by zero.
                    f1_sum += found + near > 0 ? 2 * found * near / (found + near) : 0;
                }
                std::printf("  %6.1f %5.2f", f.blur_rms, f1_sum / std::size(curve_colours));
                if (back.unknown_symbols)
                    std::printf("  (%d unknown symbols)", back.unknown_symbols);
                std::printf("\n");
                // Only the 80-column pictures are saved. The file name carries the candidate and
                // colour mode but not the grid, so a second grid would overwrite the first.
                if (png_folder && grid.columns == 80) {
                    std::string file = cand.name;
                    for (char& ch : file)
                        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                    save_png(*png_folder /
                                 (file + (mode == host::vt::ColourMode::truecolor ? "_24.png"
                                                                                  : "_16.png")),
                             back.rgb);
                }
            }
        }
    }
    // The opening picture is judged by blur alone, with nothing masked. It was captured while no
    // texts were recorded, so ours() has nothing to clear from it either.
    if (script.opening) {
        const Picture& p = *script.opening;
        std::vector<uint32_t> original(width * height);
        for (int i = 0; i < width * height; ++i) original[i] = p.rgb[p.pixels[i]];
        const std::vector<bool> none(width * height, false);
        std::printf("\nopening picture at 80x25, blur RMS (24-bit / 16 colours)\n");
        for (const Candidate& cand : candidates) {
            std::printf("%-30s", cand.name.c_str());
            for (const host::vt::ColourMode mode :
                 {host::vt::ColourMode::truecolor, host::vt::ColourMode::ansi16}) {
                const DrawnBack back = draw_back(cand.cells(p, {80, 25}, mode), {80, 25});
                std::printf("  %6.1f", compare(original, back.rgb, none, {80, 25}).blur_rms);
            }
            std::printf("\n");
        }
    }
    return 0;
}

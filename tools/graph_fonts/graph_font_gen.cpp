// Turns the Hershey stroke fonts and a console font into the graphics library's C++ tables.
//
// Usage: graph_font_gen futural.jhf cyrillic.jhf font8.psf.gz output.cpp
//
// The console font is console-setup's FullCyrSlav one: unlike the Uni2 fonts, they draw the
// double-line box characters of the form's frames instead of folding them onto single lines.
//
// The small stroked font takes ASCII from the Hershey simplex roman font and the code page 866
// letters from the Hershey Cyrillic font (which sits on ASCII positions there). The bitmap font
// is the console font's glyphs picked through its Unicode table for every code page 866 code.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/psf_font.h"

namespace {

struct Point {
    int x;
    int y;
};
using Stroke = std::vector<Point>;

struct HersheyGlyph {
    int left = 0;
    int right = 0;
    std::vector<Stroke> strokes;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "graph_font_gen: %s\n", message.c_str());
    std::exit(1);
}

// One glyph a line: 5 columns of number, 3 of vertex count, then the left and right bounds
// and the vertices as letter pairs offset from 'R'; " R" lifts the pen.
std::vector<HersheyGlyph> read_jhf(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot open " + path);
    std::vector<HersheyGlyph> glyphs;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 10) continue;
        const int count = std::stoi(line.substr(5, 3));
        while (static_cast<int>(line.size()) < 8 + 2 * count) {
            std::string more;
            if (!std::getline(in, more)) fail("truncated glyph in " + path);
            line += more;
        }
        HersheyGlyph g;
        g.left = line[8] - 'R';
        g.right = line[9] - 'R';
        Stroke current;
        for (int i = 1; i < count; ++i) {
            const char a = line[8 + 2 * i];
            const char b = line[9 + 2 * i];
            if (a == ' ' && b == 'R') {
                if (!current.empty()) g.strokes.push_back(current);
                current.clear();
                continue;
            }
            current.push_back({a - 'R', b - 'R'});
        }
        if (!current.empty()) g.strokes.push_back(current);
        glyphs.push_back(g);
    }
    if (glyphs.size() < 95) fail(path + " has fewer than 95 glyphs");
    return glyphs;
}

const HersheyGlyph& at_ascii(const std::vector<HersheyGlyph>& font, char c) {
    return font[static_cast<size_t>(static_cast<unsigned char>(c) - 32)];
}

// A dot of the diaeresis: a tiny closed square, about one pixel at the smallest size.
Stroke dot(int x, int y) { return {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}}; }

HersheyGlyph shifted_copy_of_last_stroke(const HersheyGlyph& base, const HersheyGlyph& donor,
                                         int dy) {
    HersheyGlyph g = base;
    Stroke s = donor.strokes.back();
    for (Point& p : s) p.y += dy;
    g.strokes.push_back(s);
    return g;
}

HersheyGlyph with_diaeresis(const HersheyGlyph& base, int y) {
    HersheyGlyph g = base;
    g.strokes.push_back(dot(-4, y));
    g.strokes.push_back(dot(3, y));
    return g;
}

// The Hershey Cyrillic font's ASCII slot of each letter, А..Я and а..я in alphabet order.
// It has no capital Й (its slot repeats И) and no Ё / ё; those are composed below.
constexpr char capital_slots[] = "ABVGD[HZI?KLMNOPRSTYFX`JQW]$_CU^";
constexpr char small_slots[] = "abvgd{hzieklmnoprstyfx%jqw|&~cu}";

std::array<std::optional<HersheyGlyph>, 256> stroke_font(const std::vector<HersheyGlyph>& roman,
                                                         const std::vector<HersheyGlyph>& cyr) {
    std::array<std::optional<HersheyGlyph>, 256> out;
    for (int c = 32; c <= 126; ++c) out[c] = at_ascii(roman, static_cast<char>(c));
    // The space is widened so that blanks between numbers leave room for two digits.
    out[32]->right = out[32]->left + 28;

    const std::string capitals = capital_slots;
    const std::string smalls = small_slots;
    if (capitals.size() != 32 || smalls.size() != 32) fail("letter slot tables are wrong");
    const HersheyGlyph& small_short_i = at_ascii(cyr, 'e');
    for (int i = 0; i < 32; ++i) {
        const int code = 0x80 + i;
        if (capitals[static_cast<size_t>(i)] == '?') {
            // Й: И with the breve of й raised from the x-height to the cap height.
            out[code] = shifted_copy_of_last_stroke(at_ascii(cyr, 'I'), small_short_i, -7);
        } else {
            out[code] = at_ascii(cyr, capitals[static_cast<size_t>(i)]);
        }
        const int small_code = i < 16 ? 0xA0 + i : 0xE0 + (i - 16);
        out[small_code] = at_ascii(cyr, smalls[static_cast<size_t>(i)]);
    }
    out[0xF0] = with_diaeresis(at_ascii(cyr, '['), -16);
    out[0xF1] = with_diaeresis(at_ascii(cyr, '{'), -9);
    return out;
}

// ---- the console font

// The bitmap font: every printable code page 866 code must be there; a missing control-range
// symbol stays blank.
std::array<std::array<uint8_t, 8>, 256> bitmap_font(const std::string& path) {
    const auto glyphs = psf_font::read_code_page_glyphs<8>("graph_font_gen", path);
    for (int code = 32; code < 256; ++code) {
        if (!glyphs.present[static_cast<size_t>(code)])
            fail(path + " lacks the glyph of code " + std::to_string(code));
    }
    return glyphs.rows;
}

// ---- output

// Baseline of the Hershey fonts used here: capitals span y -12 (top) to 9 (baseline).
constexpr int hershey_baseline = 9;

template <size_t Height>
void write_bitmap(std::ostringstream& out, const char* name,
                  const std::array<std::array<uint8_t, Height>, 256>& bitmap) {
    out << "const std::array<std::array<uint8_t, " << Height << ">, 256> " << name << " = {{\n";
    for (const auto& rows : bitmap) {
        out << "    {";
        for (uint8_t r : rows) out << static_cast<int>(r) << ",";
        out << "},\n";
    }
    out << "}};\n\n";
}

std::string generate(const std::array<std::optional<HersheyGlyph>, 256>& strokes,
                     const std::array<std::array<uint8_t, 8>, 256>& bitmap8) {
    std::ostringstream glyphs;
    std::ostringstream points;
    size_t point_count = 0;
    for (int code = 0; code < 256; ++code) {
        const auto& g = strokes[static_cast<size_t>(code)];
        if (!g) {
            glyphs << "    {false, 0, 0, 0},\n";
            continue;
        }
        const size_t first = point_count;
        for (const Stroke& s : g->strokes) {
            if (point_count != first) {
                points << "{pen_up, 0},";
                ++point_count;
            }
            for (const Point& p : s) {
                points << "{" << (p.x - g->left) << ", " << (p.y - hershey_baseline) << "},";
                ++point_count;
            }
        }
        points << "\n";
        glyphs << "    {true, " << (g->right - g->left) << ", " << first << ", "
               << (point_count - first) << "},  // " << code << "\n";
    }
    std::ostringstream out;
    out << "// Generated by tools/graph_fonts from hershey-fonts-data and console-setup-linux.\n"
        << "#include \"platform/graph/font_data.h\"\n\n"
        << "namespace graph::font_data {\n\n"
        << "const StrokePoint small_points[] = {\n"
        << points.str() << "};\n\n"
        << "const std::array<StrokeGlyph, 256> small_glyphs = {{\n"
        << glyphs.str() << "}};\n\n";
    write_bitmap(out, "bitmap_8x8", bitmap8);
    out << "}  // namespace graph::font_data\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) fail("usage: graph_font_gen futural.jhf cyrillic.jhf font8.psf.gz out.cpp");
    const auto roman = read_jhf(argv[1]);
    const auto cyrillic = read_jhf(argv[2]);
    const auto strokes = stroke_font(roman, cyrillic);
    const std::string text = generate(strokes, bitmap_font(argv[3]));
    const std::string temporary = std::string(argv[4]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        if (!out) fail(std::string("cannot write ") + temporary);
    }
    if (std::rename(temporary.c_str(), argv[4]) != 0) fail(std::string("cannot write ") + argv[4]);
    return 0;
}

// The picture's texts as lines to be read.
#include "host/web/picture_texts.h"

#include <algorithm>
#include <cctype>

namespace host::web {

namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A date drawn as a text of dots with its numbers drawn into the gaps reads with gaps either
// side of each dot: "29 . 1 . 1991" is read as the date it shows.
std::string closed_dates(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' && !out.empty()) {
            const bool before_dot = i + 2 < text.size() && text[i + 1] == '.' &&
                                    digit(out.back()) && (digit(text[i + 2]) || text[i + 2] == ' ');
            const bool after_dot = out.size() >= 2 && out.back() == '.' &&
                                   digit(out[out.size() - 2]) && i + 1 < text.size() &&
                                   digit(text[i + 1]);
            if (before_dot || after_dot) continue;
        }
        out += c;
    }
    return out;
}

struct Glyph {
    int x;      // where it begins
    int right;  // where the next character of its text begins, or its text's ink ends
    int advance;
    char c;
};

}  // namespace

std::vector<std::string> PictureTexts::lines() const {
    struct Line {
        graph::PixelBox first_ink;  // of its first text
        std::vector<Glyph> glyphs;
    };
    std::vector<Line> lines;
    for (const common::DrawnText& t : drawn_.texts()) {
        auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
            return common::on_one_line(l.first_ink, t.ink);
        });
        if (line == lines.end()) line = lines.insert(lines.end(), Line{t.ink, {}});
        const size_t n = t.text.size();
        const int advance =
            std::max(1, static_cast<int>((t.ink.right - t.glyph_x[0]) / static_cast<int>(n)));
        for (size_t i = 0; i < n; ++i) {
            if (t.text[i] == ' ') continue;
            const int right = i + 1 < n ? t.glyph_x[i + 1] : t.ink.right;
            line->glyphs.push_back(Glyph{t.glyph_x[i], right, advance, t.text[i]});
        }
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.first_ink.top + a.first_ink.bottom < b.first_ink.top + b.first_ink.bottom;
    });
    std::vector<std::string> out;
    for (Line& line : lines) {
        if (line.glyphs.empty()) continue;
        std::stable_sort(line.glyphs.begin(), line.glyphs.end(),
                         [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
        std::string text;
        const Glyph* last = nullptr;
        for (const Glyph& g : line.glyphs) {
            // Half a character's width of nothing between two letters is a blank.
            if (last && g.x - last->right >= std::max(last->advance, g.advance) / 2) text += ' ';
            text += g.c;
            last = &g;
        }
        out.push_back(closed_dates(text));
    }
    return out;
}

}  // namespace host::web

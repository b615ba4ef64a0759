// Drawn texts from the graphics library's calls, and their places on a grid of cells.
#include "host/vt/chart_texts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "platform/machine/hardware.h"

namespace host::vt {

namespace {

constexpr int screen_columns = pc::text_memory::columns;
constexpr int screen_rows = pc::text_memory::rows;

bool blank(char c) { return c == ' '; }

// The width of a text screen cell in pixels: texts keep the shape they have on 80 columns.
constexpr double text_cell_width = static_cast<double>(pc::ega::width) / screen_columns;
// A text that begins within another at the same height, or less than this many pixels after
// it, was written to complete it (numbers into a template's gaps, a unit after its number).
constexpr int completes_within = 32;

// Texts that go on one row together: the first one's place, and the columns of every letter.
struct Line {
    graph::PixelBox first_ink;  // of the first text
    int wanted_row = 0;
    int row = 0;
    int anchor_column = 0;
    int anchor_x = 0;
    int end_x = 0;                                             // the right end of its pixels
    std::vector<int> letters;                                  // columns, ascending
    std::vector<std::pair<size_t, std::vector<int>>> members;  // text, column of each byte
};

bool share_a_cell(const Line& a, const Line& b) {
    auto i = a.letters.begin();
    auto j = b.letters.begin();
    while (i != a.letters.end() && j != b.letters.end()) {
        if (*i == *j) return true;
        if (*i < *j) {
            ++i;
        } else {
            ++j;
        }
    }
    return false;
}

}  // namespace

CellGrid symbol_grid(int terminal_columns, int terminal_rows) {
    if (terminal_columns < screen_columns || terminal_rows < screen_rows - 1) return CellGrid{};
    // One row short: the 80 columns in every row there is.
    if (terminal_rows < screen_rows) return CellGrid{screen_columns, terminal_rows};
    if (terminal_columns > largest_symbol_columns &&
        terminal_rows > largest_symbol_columns * screen_rows / screen_columns) {
        return CellGrid{largest_symbol_columns,
                        largest_symbol_columns * screen_rows / screen_columns};
    }
    terminal_columns = std::min(terminal_columns, largest_symbol_columns);
    // Width-limited when columns / 80 <= rows / 25.
    if (static_cast<int64_t>(terminal_columns) * screen_rows <=
        static_cast<int64_t>(terminal_rows) * screen_columns) {
        return CellGrid{terminal_columns, terminal_columns * screen_rows / screen_columns};
    }
    return CellGrid{terminal_rows * screen_columns / screen_rows, terminal_rows};
}

std::vector<PlacedText> place_texts(const std::vector<DrawnText>& texts, CellGrid grid,
                                    std::optional<int> frame_bottom) {
    const double cell_width = static_cast<double>(pc::ega::width) / grid.columns;
    const double cell_height = static_cast<double>(pc::ega::height) / grid.rows;
    const double text_row_height = static_cast<double>(pc::ega::height) / screen_rows;
    const auto row_of = [&](double y) {
        return std::clamp(static_cast<int>(std::floor(y / cell_height)), 0, grid.rows - 1);
    };

    std::vector<Line> lines;
    for (size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& t = texts[i];
        if (t.ink.empty() || t.glyph_x.size() != t.text.size()) continue;
        const size_t first = t.text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const double middle = (t.ink.top + t.ink.bottom) / 2.0;
        int wanted_row = row_of(middle);
        if (frame_bottom && middle > *frame_bottom &&
            std::floor(middle / text_row_height) == std::floor(*frame_bottom / text_row_height)) {
            wanted_row = std::min(wanted_row, row_of(*frame_bottom));
        }
        const int x = t.glyph_x[first];
        Line* line = nullptr;
        for (auto it = lines.rbegin(); it != lines.rend() && !line; ++it) {
            if (common::on_one_line(it->first_ink, t.ink) && x >= it->anchor_x &&
                x < it->end_x + completes_within) {
                line = &*it;
            }
        }
        if (!line) {
            lines.push_back(Line{t.ink,
                                 wanted_row,
                                 wanted_row,
                                 static_cast<int>(std::lround(x / cell_width)),
                                 x,
                                 x,
                                 {},
                                 {}});
            line = &lines.back();
        }
        line->end_x = std::max(line->end_x, t.ink.right);
        // Word by word: each at its place on the line, after the word before and its blanks.
        std::vector<int> columns(t.text.size(), INT_MIN);
        int64_t next_free = INT64_MIN;
        int blanks = 0;
        for (size_t k = first; k < t.text.size(); ++k) {
            if (blank(t.text[k])) {
                ++blanks;
                continue;
            }
            int64_t column = next_free;
            if (k == first || blank(t.text[k - 1])) {
                const int64_t wanted =
                    line->anchor_column +
                    std::llround((t.glyph_x[k] - line->anchor_x) / text_cell_width);
                column = next_free == INT64_MIN ? wanted : std::max(wanted, next_free + blanks);
            }
            columns[k] = static_cast<int>(std::clamp<int64_t>(column, INT_MIN / 2, INT_MAX / 2));
            next_free = column + 1;
            blanks = 0;
        }
        line->members.emplace_back(i, std::move(columns));
    }

    // A line that would run off the grid is moved in as far as it can be.
    for (Line& line : lines) {
        int first = INT_MAX, last = INT_MIN;
        for (const auto& [index, columns] : line.members) {
            for (int column : columns) {
                if (column == INT_MIN) continue;
                first = std::min(first, column);
                last = std::max(last, column);
            }
        }
        int shift = 0;
        if (last >= grid.columns) shift = grid.columns - 1 - last;
        if (first + shift < 0) shift = -first;
        for (auto& [index, columns] : line.members) {
            for (int& column : columns) {
                if (column == INT_MIN) continue;
                column += shift;
                if (column >= 0 && column < grid.columns) line.letters.push_back(column);
            }
        }
        std::sort(line.letters.begin(), line.letters.end());
    }

    // Top to bottom, as drawn within a row. A line sharing a cell with one before it goes
    // below that one; then, from the bottom, a line pushed off the grid pushes those above it
    // up. Lines that share no cell keep the rows they want.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lines[a].wanted_row < lines[b].wanted_row; });
    for (size_t i = 0; i < order.size(); ++i) {
        Line& line = lines[order[i]];
        for (size_t j = 0; j < i; ++j) {
            const Line& above = lines[order[j]];
            if (share_a_cell(above, line)) line.row = std::max(line.row, above.row + 1);
        }
    }
    for (size_t i = order.size(); i-- > 0;) {
        Line& line = lines[order[i]];
        line.row = std::min(line.row, grid.rows - 1);
        for (size_t k = i + 1; k < order.size(); ++k) {
            const Line& below = lines[order[k]];
            if (share_a_cell(below, line)) line.row = std::min(line.row, below.row - 1);
        }
        // With more lines stacked than rows, the top ones are written over each other.
        line.row = std::max(line.row, 0);
    }

    std::vector<std::pair<size_t, PlacedText>> placed;
    for (const Line& line : lines) {
        for (const auto& [index, columns] : line.members) {
            const DrawnText& t = texts[index];
            PlacedText p{line.row, -1, {}, t.colour, t.key};
            // The letters with blanks between them, on the grid.
            for (size_t k = 0; k < columns.size(); ++k) {
                const int column = columns[k];
                if (column == INT_MIN || column < 0 || column >= grid.columns) continue;
                if (p.column < 0) p.column = column;
                if (column < p.column + static_cast<int>(p.text.size())) continue;
                p.text.append(static_cast<size_t>(column - p.column) - p.text.size(), ' ');
                p.text.push_back(t.text[k]);
            }
            if (p.column >= 0) placed.emplace_back(index, std::move(p));
        }
    }
    // In drawing order, so that a later text's letters come out on top as they were drawn.
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlacedText> out;
    out.reserve(placed.size());
    for (auto& [index, p] : placed) out.push_back(std::move(p));
    return out;
}

}  // namespace host::vt

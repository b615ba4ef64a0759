// The entry form: its drawing, editing the name, focus movement by keys and mouse, the help
// window, and date values held in their field.
#include <cstdio>
#include <sstream>

#include "scenario.h"

namespace {

using namespace scenario;

// Characters with escapes for bytes outside printable ASCII, then the attributes in hex.
std::string dump(const host::scripted::ShownScreen& s) {
    std::ostringstream out;
    for (int r = 0; r < 25; ++r) {
        char head[16];
        std::snprintf(head, sizeof head, "%02d text |", r);
        out << head;
        for (int c = 0; c < 80; ++c) {
            const uint8_t ch = s.char_at(r, c);
            if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
                out << static_cast<char>(ch);
            } else {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02X", ch);
                out << esc;
            }
        }
        std::snprintf(head, sizeof head, "|\n%02d attr  ", r);
        out << head;
        for (int c = 0; c < 80; ++c) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", s.attr_at(r, c));
            out << hex;
        }
        out << "\n";
    }
    return out.str();
}

std::string cells_text(const host::scripted::ShownScreen& s, int row, int column, int n) {
    return s.row_text(row).substr(static_cast<size_t>(column), static_cast<size_t>(n));
}

using FormRun = Run;

TEST_F(FormRun, FormAsDrawnWithTheNameFieldOpen) {
    const int first = mark();
    esc();
    EXPECT_EQ(run(), 0);
    const host::scripted::ShownScreen& form = at(first);
    EXPECT_FALSE(form.graphics);
    EXPECT_EQ(m->display_start_cell(), 0);  // page 0 is shown at the end
    expect_golden(golden_path("app", "form.txt"), dump(form));
    EXPECT_EQ(result_file(), "");
    EXPECT_TRUE(std::filesystem::exists(dir() / "bio.tab"));
}

TEST_F(FormRun, OpeningPictureComesFirstForFourSeconds) {
    const int first = mark();
    esc();
    EXPECT_EQ(run(), 0);
    ASSERT_GT(h.shown().size(), 1u);
    EXPECT_TRUE(h.shown().front().graphics);
    EXPECT_EQ(h.shown().front().palette[0], 8);  // colour 0 shows dark blue
    EXPECT_EQ(at(first).at_ms, 4000);
}

TEST_F(FormRun, AnEarlierResultFileIsEmptiedAtStart) {
    {
        std::FILE* old = std::fopen((dir() / "bio.tab").c_str(), "wb");
        ASSERT_NE(old, nullptr);
        std::fputs("the report of an earlier run\r\n", old);
        std::fclose(old);
    }
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(result_file(), "");
}

TEST_F(FormRun, TypingAndCorrectingTheName) {
    type("Jonh  Smith");
    ext(scan::ctrl_home, true).ext(scan::ctrl_right, true).ext(scan::ctrl_right, true);
    type("hn");
    ext(scan::del);  // one of the two blanks
    const int corrected = mark();
    ext(scan::ctrl_end, true)
        .type("\b");  // backspace on the last cell: nothing to its left but blanks
    ext(scan::down);
    const int left_field = mark();
    esc();
    EXPECT_EQ(run(), 0);

    const host::scripted::ShownScreen& s = at(corrected);
    EXPECT_EQ(cells_text(s, 11, 15, 25), "John Smith" + std::string(15, ' '));
    EXPECT_EQ(cursor(s), (Cell{11, 19}));
    for (int c = 15; c < 39; ++c) {
        if (c != 19) {
            EXPECT_EQ(s.attr_at(11, c), 0x4E) << c;
        }
    }
    EXPECT_EQ(s.attr_at(11, 39), 0x79);

    const host::scripted::ShownScreen& after = at(left_field);
    EXPECT_EQ(cells_text(after, 11, 15, 24), "John Smith" + std::string(14, ' '));
    for (int c = 15; c < 39; ++c) EXPECT_EQ(after.attr_at(11, c), 0x71) << c;
    EXPECT_EQ(cursor(after), (Cell{14, 12}));
}

// The ten positions of the form: the name line, then day, month and year of each date.
struct Position {
    int row;
    int part;
};

int column_of(const Position& p) {
    return p.row == 11 ? 15 : (p.part == 0 ? 12 : p.part == 1 ? 21 : 29);
}

struct FocusCase {
    Position before;
    uint8_t arrow;
    Position after;
};

std::string name_of(uint8_t arrow) {
    switch (arrow) {
        case scan::up:
            return "Up";
        case scan::down:
            return "Down";
        case scan::left:
            return "Left";
        default:
            return "Right";
    }
}

// The whole table of moves, written out: focus before, then after Up, Down, Left and Right.
std::vector<FocusCase> focus_table() {
    struct Row {
        Position before, up, down, left, right;
    };
    const Row rows[] = {
        {{11, 0}, {19, 0}, {14, 0}, {19, 2}, {14, 0}},
        {{11, 1}, {19, 1}, {14, 1}, {19, 2}, {14, 0}},
        {{11, 2}, {19, 2}, {14, 2}, {19, 2}, {14, 0}},
        {{14, 0}, {11, 0}, {17, 0}, {11, 2}, {14, 1}},
        {{14, 1}, {11, 1}, {17, 1}, {14, 0}, {14, 2}},
        {{14, 2}, {11, 2}, {17, 2}, {14, 1}, {17, 0}},
        {{17, 0}, {14, 0}, {19, 0}, {14, 2}, {17, 1}},
        {{17, 1}, {14, 1}, {19, 1}, {17, 0}, {17, 2}},
        {{17, 2}, {14, 2}, {19, 2}, {17, 1}, {19, 0}},
        {{19, 0}, {17, 0}, {11, 0}, {17, 2}, {19, 1}},
        {{19, 1}, {17, 1}, {11, 1}, {19, 0}, {19, 2}},
        {{19, 2}, {17, 2}, {11, 2}, {19, 1}, {11, 0}},
    };
    std::vector<FocusCase> t;
    for (const Row& r : rows) {
        t.push_back({r.before, scan::up, r.up});
        t.push_back({r.before, scan::down, r.down});
        t.push_back({r.before, scan::left, r.left});
        t.push_back({r.before, scan::right, r.right});
    }
    return t;
}

struct FocusParam {
    FocusCase c;
    bool mouse;
};

void PrintTo(const FocusParam& p, std::ostream* os) {
    *os << "from " << p.c.before.row << "." << p.c.before.part << " arrow " << name_of(p.c.arrow)
        << (p.mouse ? " by mouse" : " by key");
}

std::string focus_param_name(const ::testing::TestParamInfo<FocusParam>& info) {
    const FocusCase& c = info.param.c;
    return "From" + std::to_string(c.before.row) + "_" + std::to_string(c.before.part) +
           name_of(c.arrow) + (info.param.mouse ? "ByMouse" : "ByKey");
}

class FocusMove : public Run, public ::testing::WithParamInterface<FocusParam> {
  protected:
    // One arrow, from the keyboard or as mouse counts of 41 with the Ctrl key up.
    void arrow(uint8_t code, bool mouse) {
        if (!mouse) {
            ext(code);
            return;
        }
        const int n = 41;
        motion(code == scan::left    ? -n
               : code == scan::right ? n
                                     : 0,
               code == scan::up     ? -n
               : code == scan::down ? n
                                    : 0,
               false);
    }
};

TEST_P(FocusMove, MovesAsTheTableSays) {
    const auto& [c, mouse] = GetParam();
    // Every date part gets a valid value first, so that each one can be left.
    const char* values[9] = {"1", "1", "1960", "1", "1", "1991", "2", "1", "1991"};
    for (const char* v : values) ext(scan::right).type(v);
    ext(scan::right);  // back on the name line with the day as the remembered part
    // To the starting position: on the name line through the part's date line.
    const int target_row = c.before.row == 11 ? 14 : c.before.row;
    ext(scan::right);
    for (int row = 14; row != target_row; row = row == 14 ? 17 : 19) ext(scan::down);
    for (int p = 0; p < c.before.part; ++p) ext(scan::right);
    if (c.before.row == 11) ext(scan::up);
    const int start = mark();
    arrow(c.arrow, mouse);
    const int moved = mark();
    // On the name line the remembered part shows on the way down again.
    if (c.after.row == 11) ext(scan::down);
    const int down_again = mark();
    esc();
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(cursor(at(start)), (Cell{c.before.row, column_of(c.before)}));
    EXPECT_EQ(cursor(at(moved)), (Cell{c.after.row, column_of(c.after)}));
    if (c.after.row == 11) {
        EXPECT_EQ(cursor(at(down_again)), (Cell{14, column_of({14, c.after.part})}));
    }
}

std::vector<FocusParam> focus_params() {
    std::vector<FocusParam> v;
    for (bool mouse : {false, true}) {
        for (const FocusCase& c : focus_table()) v.push_back({c, mouse});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, FocusMove, ::testing::ValuesIn(focus_params()), focus_param_name);

TEST_F(FormRun, HelpOverTheCurrentFormUntilSpace) {
    type("Anna");
    ext(scan::f1);
    const int help = mark();
    type("x\r");
    ext(scan::f1);  // an extended key is dropped as well
    ext(32);        // Alt+D: its second code is 32
    const int back = mark();
    esc();
    EXPECT_EQ(run(), 0);

    // The golden holds the help box over the form, text and attributes; every key but Space
    // leaves that screen exactly as it was.
    expect_golden(golden_path("app", "help.txt"), dump(at(help)));
    for (int k = help + 1; k < back; ++k) EXPECT_EQ(dump(at(k)), dump(at(help))) << "step " << k;
    EXPECT_EQ(cells_text(at(back), 11, 15, 4), "Anna");
    EXPECT_EQ(cursor(at(back)), (Cell{11, 15}));
    EXPECT_EQ(at(back).attr_at(19, 66), 0x79);
}

}  // namespace

// The field editors: typing, Backspace, Delete, Ctrl moves, the keys that end editing, the
// number parse and the attributes, each on a field in page 0 with a label right after it.
#include "textscreen/field_editors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/scripted/scripted_host.h"
#include "textscreen/text_pages.h"

namespace {

using namespace textscreen;

// Plays scripted keys and mouse steps into the number and text editors and checks the returned
// code, the cells, the attributes and the parsed or copied result. The text and the script must be
// in place before an editor is called, since it takes its input from the script until something
// ends the editing. What was on show during editing is read from the host's picture of the last
// wait, what is left behind from video memory after the return. Labels beside the field in several
// tests reveal a write past its end.
constexpr int16_t page = 0, row = 3, column = 10;
constexpr int16_t final_attr = 0x71, editing_attr = 0x4E, cursor_attr = 0x6E;
// Neither this nor 7.5 is the result of a parse case below, so finding them afterwards means the
// editor left the output alone.
constexpr int16_t sentinel = 777;
constexpr float real_sentinel = 7.5f;

// One machine with its script and a field at (row, column) of page 0.
struct Rig {
    Rig() { m.set_host(&h); }
    // The machine is given the address of this Rig's own host, so a copied machine could still
    // point at the host of the original.
    Rig(const Rig&) = delete;

    // Only characters are written, so the cells keep the attribute they had before; the checks for
    // 0x07 beside the field depend on that.
    void put(int16_t at, const std::string& text) { put_string(m, page, row, at, text.c_str()); }
    std::string cells(int16_t at, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(cell_char(m, page, row, at + i)));
        return s;
    }
    // A row is 160 bytes and a cell two, character first: column 10 of row 3 has its attribute at
    // 480 + 20 + 1 = 501.
    uint8_t attr(int16_t at) {
        return m.peek(0xB800, static_cast<uint16_t>(row * 160 + at * 2 + 1));
    }
    // The editing position while the last key was awaited: the cell with the cursor attribute.
    int position_shown(int length) {
        // The live screen is no use here, because the editor has already put the final attribute
        // over the field by the time it returns.
        const host::scripted::ShownScreen& s = h.last_shown();
        int found = -1;
        for (int i = 0; i < length; ++i) {
            if (s.attr_at(row, column + i) == cursor_attr) {
                EXPECT_EQ(found, -1) << "two cursor cells";
                found = i;
            } else {
                EXPECT_EQ(s.attr_at(row, column + i), editing_attr) << "cell " << i;
            }
        }
        // Still -1 when no cell had the cursor attribute, which fails against any expected
        // position.
        return found;
    }
    // Returns the code that ended the editing. The parsed numbers arrive in `value` and `real`,
    // which keep their old contents when nothing parses.
    uint8_t number(int16_t length, int16_t allow_minus = 0) {
        return edit_number(m, mouse, page, row, column, length, final_attr, editing_attr,
                           cursor_attr, allow_minus, value, real);
    }

    pc::Machine m;
    host::scripted::ScriptedHost h;
    MouseState mouse;
    int16_t value = sentinel;
    float real = real_sentinel;
};

// Tests with one field use the inherited Rig directly; the editing table builds a separate one for
// each case.
struct FieldEditor : ::testing::Test, Rig {};

struct EditCase {
    const char* what;
    const char* before;  // the field's text, one character a cell
    // Queues the input on the host before the editor starts; nothing is typed while it runs.
    std::function<void(host::scripted::ScriptedHost&)> keys;
    const char* after;
    int result;
    int position;  // while the last key was awaited
    // The scan code left for the next get_key when the result is 0; -1 means that no key may be
    // left.
    int pushed_back = -1;
};

// Repeats go past the field's edge in some cases, to show that the position stops there.
void ctrl_ext(host::scripted::ScriptedHost& h, uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) h.extended(scan, true);
}

TEST_F(FieldEditor, NumberFieldEditingTable) {
    // Fields are four cells wide and start at position 0. In "98765" the 9, 8 and 7 fill cells 0
    // to 2, the 6 lands on cell 3, and the 5 replaces it there, giving "9875".
    const EditCase cases[] = {
        {"typing overwrites and moves right", "1234", [](auto& s) { s.type("56\r"); }, "5634", 13,
         2},
        {"typing on the last cell stays there", "    ", [](auto& s) { s.type("98765\r"); }, "9875",
         13, 3},
        {"backspace at 2", "1234",
         [](auto& s) {
             // Two moves right reach position 2; Backspace then takes out the '2' at cell 1, pulls
             // "34" left, blanks the last cell and leaves the position at 1.
             ctrl_ext(s, 116, 2);
             s.type("\b\r");
         },
         "134 ", 13, 1},
        {"backspace at 0 does nothing", "1234", [](auto& s) { s.type("\b\r"); }, "1234", 13, 0},
        {"delete at 1", "1234",
         [](auto& s) {
             // From position 1 Delete takes the '2' under the cursor and, unlike Backspace, does
             // not move the position.
             ctrl_ext(s, 116);
             s.extended(83);
             s.type("\r");
         },
         "134 ", 13, 1},
        {"delete with ctrl held", "1234",
         [](auto& s) {
             ctrl_ext(s, 83);
             s.type("\r");
         },
         "234 ", 13, 0},
        {"delete on the last cell", "1234",
         [](auto& s) {
             // With nothing to its right to pull in, the last cell just becomes blank.
             ctrl_ext(s, 117);
             s.extended(83);
             s.type("\r");
         },
         "123 ", 13, 3},
        {"ctrl-end goes to the last cell of a short text", "5   ",
         [](auto& s) {
             // The move goes by the field's width, not its text: one digit is there, yet the
             // position becomes 3.
             ctrl_ext(s, 117);
             s.type("\r");
         },
         "5   ", 13, 3},
        {"ctrl-home goes back to 0", "1234",
         [](auto& s) {
             ctrl_ext(s, 117);
             ctrl_ext(s, 119);
             s.type("\r");
         },
         "1234", 13, 0},
        {"ctrl-left stops at 0", "1234",
         [](auto& s) {
             ctrl_ext(s, 116);
             ctrl_ext(s, 115, 3);
             s.type("\r");
         },
         "1234", 13, 0},
        {"ctrl with the plain arrow codes moves", "1234",
         [](auto& s) {
             // Five moves right stop at 3, so one move left gives 2; without the stop it would be
             // 4.
             ctrl_ext(s, 77, 5);
             ctrl_ext(s, 75);
             s.type("\r");
         },
         "1234", 13, 2},
        {"accepted characters", "    ",
         [](auto& s) {
             // The four characters fill the field; going back to 0 afterwards shows that the 'e'
             // was taken as text and did not end the editing.
             s.type(" +.e");
             ctrl_ext(s, 119);
             s.type("\r");
         },
         " +.e", 13, 0},
        {"minus ignored when not allowed", "12  ", [](auto& s) { s.type("-\r"); }, "12  ", 13, 0},
        {"a letter ends editing", "12  ", [](auto& s) { s.type("x"); }, "12  ", 'x', 0},
        {"tab ends editing", "12  ", [](auto& s) { s.type("\t"); }, "12  ", 9, 0},
        {"esc ends editing", "12  ", [](auto& s) { s.type("1\x1b"); }, "12  ", 27, 1},
        {"left without ctrl", "12  ", [](auto& s) { s.extended(75); }, "12  ", 0, 0, 75},
        {"up with ctrl", "12  ", [](auto& s) { ctrl_ext(s, 72); }, "12  ", 0, 0, 72},
        {"down", "12  ", [](auto& s) { s.extended(80); }, "12  ", 0, 0, 80},
        {"home without ctrl", "12  ", [](auto& s) { s.extended(71); }, "12  ", 0, 0, 71},
        {"end without ctrl", "12  ", [](auto& s) { s.extended(79); }, "12  ", 0, 0, 79},
        {"f1 with ctrl", "12  ", [](auto& s) { ctrl_ext(s, 59); }, "12  ", 0, 0, 59},
        // Ctrl-Left typed ahead while Ctrl was down but taken after it was released.
        {"ctrl state when the key is taken", "12  ", [](auto& s) { s.extended(115, false); },
         "12  ", 0, 0, 115},
        {"mouse sideways with ctrl moves inside", "1234",
         [](auto& s) { s.motion(41, 0, true).type("\r"); }, "1234", 13, 1},
        {"mouse sideways without ctrl leaves", "1234", [](auto& s) { s.motion(-41, 0, false); },
         "1234", 0, 0, 75},
        {"left press is enter", "1234", [](auto& s) { s.type("9").presses(2); }, "9234", 13, 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine and script for each case, so that a pushed-back key or unused input cannot
        // reach the next one.
        Rig r;
        r.put(column, c.before);
        // Stands directly behind the four cells, where a shift that ran one cell too far would
        // pull in the 'X'.
        r.put(column + 4, "Xy");
        c.keys(r.h);
        // Two left presses in one step count as a single Enter, 13.
        EXPECT_EQ(r.number(4), c.result);
        // Fails if an earlier key than intended ended the editing and left input behind.
        EXPECT_TRUE(r.h.script_done());
        EXPECT_EQ(r.cells(column, 6), std::string(c.after) + "Xy");
        EXPECT_EQ(r.position_shown(4), c.position);
        if (c.pushed_back >= 0) {
            EXPECT_TRUE(r.m.has_pushed_back_key());
            // Taken only after the check above, since reading the key uses it up.
            EXPECT_EQ(r.m.get_key(), c.pushed_back);
        } else {
            EXPECT_FALSE(r.m.has_pushed_back_key());
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.attr(column + i), final_attr);
        EXPECT_EQ(r.attr(column + 4), 0x07);  // the cell after the field keeps its attribute
    }
}

TEST_F(FieldEditor, MinusAllowedIsWritten) {
    put(column, "5   ");
    // The minus replaces the old '5' at cell 0 and the new '5' goes into cell 1; nothing is
    // inserted.
    h.type("-5\r");
    EXPECT_EQ(number(4, 1), 13);
    EXPECT_EQ(cells(column, 4), "-5  ");
    EXPECT_EQ(value, -5);
    EXPECT_FLOAT_EQ(real, -5.0f);
}

TEST_F(FieldEditor, FieldIsDrawnWithEditingAndCursorAttributesWhileAKeyIsAwaited) {
    put(column, "12");
    h.type("\r");
    number(2);
    // The picture still has the editing colours, while the attributes read from the machine below
    // are those after the return.
    const host::scripted::ShownScreen& s = h.last_shown();
    EXPECT_EQ(s.attr_at(row, column), cursor_attr);
    EXPECT_EQ(s.attr_at(row, column + 1), editing_attr);
    EXPECT_EQ(s.attr_at(row, column + 2), 0x07);
    EXPECT_EQ(attr(column), final_attr);
    EXPECT_EQ(attr(column + 1), final_attr);
}

struct ParseCase {
    const char* cells;  // the 12 cells from the field's first cell
    int16_t length;
    int value;  // sentinel when nothing is parsed
    float real;
};

// The parse reads beyond the field's length, and the whole and real numbers are read separately:
// "1e2" gives 1 and 100, ".5" gives only a real. The minus of "-7" counts although typing one is
// not allowed here.
TEST_F(FieldEditor, ParseOfTwelveCells) {
    const ParseCase cases[] = {
        {"5   Month:  ", 2, 5, 5.0f},
        {"    Month:  ", 2, sentinel, real_sentinel},
        {"1e2         ", 4, 1, 100.0f},
        {"1234        ", 2, 1234, 1234.0f},  // digits right after a full field join it
        {"-7          ", 2, -7, -7.0f},
        {"+3          ", 2, 3, 3.0f},
        {".5          ", 2, sentinel, 0.5f},
        {" 2.75       ", 4, 2, 2.75f},
        {"e           ", 2, sentinel, real_sentinel},
        {"999999999999", 4, 32767, 1e12f},  // saturates rather than wrapping into a range
        {"-99999999999", 4, -32768, -99999999999.0f},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.cells);
        // A case that parses nothing leaves both outputs as they were, so the last case's numbers
        // must be cleared first.
        value = sentinel;
        real = real_sentinel;
        put(column, c.cells);
        // Enter alone changes no cell, so the parse sees the text exactly as placed.
        h.type("\r");
        EXPECT_EQ(number(c.length), 13);
        EXPECT_EQ(value, c.value);
        EXPECT_FLOAT_EQ(real, c.real);
    }
}

TEST_F(FieldEditor, ParseIsMadeOnEveryWayOut) {
    put(column, "42  ");
    // Up leaves with 0 rather than 13, and the number must be stored all the same.
    h.extended(72);
    EXPECT_EQ(number(4), 0);
    EXPECT_EQ(value, 42);
}

TEST_F(FieldEditor, TextFieldTakesEveryCharacterFrom32AndCopiesWithoutTerminator) {
    put(column, "Ivan    ");
    put(column + 8, "|");
    // The five characters fill cells 0 to 4 and Backspace brings the position back from 5 to 4.
    h.type("\x8F\xE0 x").key('y').type("\b");
    h.extended(83);  // delete at the position
    h.type("\x7f");
    // A code below 32 is not written; it ends the editing and is the result.
    h.type("\x01");
    char buffer[9];
    // The ninth byte lies behind the eight that are copied, so a terminator would overwrite its
    // '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(
        edit_text(m, mouse, page, row, column, 8, final_attr, editing_attr, cursor_attr, buffer),
        1);
    // Typed "\x8F\xE0 xy" over "Ivan    ", backspace removes y, delete removes the blank
    // after x, then 0x7F is written at position 4.
    EXPECT_EQ(std::string(buffer, 8), std::string("\x8F\xE0 x\x7f  ", 7) + " ");
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(cells(column, 9), std::string(buffer, 8) + "|");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(attr(column + i), final_attr);
}

TEST_F(FieldEditor, TextFieldNeverEndsOnPrintableCodes) {
    put(column, "          ");
    std::string all;
    // An int counter can reach 256 and stop; an 8-bit one would wrap to 0 after 255.
    for (int c = 32; c < 256; ++c) all.push_back(static_cast<char>(c));
    h.type(all).type("\r");
    char buffer[10];
    EXPECT_EQ(
        edit_text(m, mouse, page, row, column, 10, final_attr, editing_attr, cursor_attr, buffer),
        13);
    // The codes 32 to 40 fill the first nine cells and 41 to 255 go through the last. The cast is
    // needed where char is signed and 255 would read as -1.
    EXPECT_EQ(static_cast<uint8_t>(buffer[9]), 255);  // the last cell took each one in turn
}

}  // namespace

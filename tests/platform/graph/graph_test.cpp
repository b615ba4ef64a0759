// Tests of the graphics library stand-in: mode switch, settings, lines, clipping, fonts, failure.
#include "platform/graph/graph.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "logged_graphics.h"
#include "platform/machine/machine.h"

namespace {

using graph::Graphics;

struct InkBox {
    // The bounds start inverted so that the first pixel found sets all four through min and max.
    // They are inclusive, and mean nothing while count is 0.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int count = 0;
};

// Scans the whole screen for lit pixels. A negative colour accepts whatever is not 0; a colour
// from 1 up narrows the search to itself. Background pixels are skipped first, so asking for
// colour 0 finds nothing.
InkBox ink(const pc::Machine& m, int colour = -1) {
    InkBox b;
    for (int y = 0; y < pc::ega::height; ++y)
        for (int x = 0; x < pc::ega::width; ++x) {
            const int p = m.surface().pixel(x, y);
            if (p == 0 || (colour >= 0 && p != colour)) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
            ++b.count;
        }
    return b;
}

// Starts its tests in graphics mode with the library's default settings and a scripted host
// attached. The separate GraphModeTest and GraphFailureTest cases build their own machine because
// they check the way into that mode.
class GraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine.set_host(&host);
        bgi.initgraph(3, 1, " ");
        // Reading the result also resets it, so a test begins with no error pending. A failed
        // assertion here keeps the test body from running.
        ASSERT_EQ(bgi.graphresult(), graph::results::ok);
    }
    // The pixels of row y from x0, one character a pixel: '#' set, '.' clear.
    std::string row(int y, int x0, int count) const {
        std::string s;
        for (int x = x0; x < x0 + count; ++x) s += machine.surface().pixel(x, y) ? '#' : '.';
        return s;
    }

    host::scripted::ScriptedHost host;
    pc::Machine machine;
    // Built over machine, so it has to be declared after it.
    test_support::LoggedGraphics bgi{machine};
};

TEST(GraphModeTest, InitgraphClearsTheScreenAndStartsFromDefaults) {
    pc::Machine machine;
    Graphics bgi(machine);
    machine.surface().set_pixel(5, 5, 9);  // left over from an earlier picture
    bgi.initgraph(3, 1, " ");
    EXPECT_EQ(bgi.graphresult(), graph::results::ok);
    EXPECT_EQ(machine.video_mode(), pc::video_modes::ega_640x350x16);
    // The pixel set before initgraph must be gone.
    EXPECT_EQ(ink(machine).count, 0);
    EXPECT_EQ(bgi.getmaxcolor(), 15);
    EXPECT_EQ(bgi.getcolor(), 15);
    EXPECT_EQ(bgi.getbkcolor(), 0);
    const graph::LineSettings ls = bgi.getlinesettings();
    EXPECT_EQ(ls.linestyle, graph::line_styles::solid);
    EXPECT_EQ(ls.thickness, 1);

    // Settings changed in one session do not survive into the next.
    bgi.setcolor(4);
    bgi.setbkcolor(1);
    bgi.setlinestyle(graph::line_styles::dotted, 0, 3);
    // The background colour is changed through palette entry 0, which is why the register is
    // checked and not the pixels.
    EXPECT_EQ(machine.palette_value(0), 0x01);
    bgi.closegraph();
    bgi.initgraph(3, 1, " ");
    EXPECT_EQ(bgi.getcolor(), 15);
    EXPECT_EQ(bgi.getbkcolor(), 0);
    EXPECT_EQ(bgi.getlinesettings().linestyle, graph::line_styles::solid);
    EXPECT_EQ(bgi.getlinesettings().thickness, 1);
    // Top-left justification and the 8x8 font: a character cell starts at the point.
    bgi.outtextxy(100, 100, "\xDB");  // full block
    const InkBox b = ink(machine);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, 100);
    EXPECT_EQ(b.right, 107);
    EXPECT_EQ(b.bottom, 107);
    // 8 times 8: with the bounds above, the block fills its cell without a gap.
    EXPECT_EQ(b.count, 64);
}

TEST(GraphModeTest, ClosegraphGivesBackAClearedTextScreenWithTheDefaultPalette) {
    pc::Machine machine;
    Graphics bgi(machine);
    // Puts a character in the first text cell, so that the check after closegraph can tell a
    // cleared screen from one merely restored.
    machine.poke(pc::text_memory::segment, 0, 'X');
    bgi.initgraph(3, 1, " ");
    bgi.setbkcolor(4);
    bgi.closegraph();
    EXPECT_EQ(machine.video_mode(), pc::video_modes::text_80x25_colour);
    EXPECT_FALSE(machine.in_graphics_mode());
    // A blank on an empty screen: the low byte 0x20 is the space, the high byte 0x07 the grey on
    // black attribute.
    EXPECT_EQ(machine.shown_cells()[0], 0x0720);
    // setbkcolor(4) altered entry 0, so this loop fails if closegraph leaves the palette alone.
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(machine.palette_value(i), pc::default_palette[i]);
    // A second closegraph is harmless.
    bgi.closegraph();
    EXPECT_EQ(machine.video_mode(), pc::video_modes::text_80x25_colour);
}

TEST(GraphModeTest, OtherDriversAndModesAreRefused) {
    pc::Machine machine;
    Graphics bgi(machine);
    // Driver 3 is accepted elsewhere with mode 1; mode 0 is what gets refused here.
    bgi.initgraph(3, 0, " ");
    EXPECT_EQ(bgi.graphresult(), graph::results::invalid_mode);
    EXPECT_FALSE(machine.in_graphics_mode());
    // The mode passed is again 0, which was refused with driver 3, so detection must pick the mode
    // itself.
    bgi.initgraph(0, 0, "");  // detection finds the EGA
    EXPECT_EQ(bgi.graphresult(), graph::results::ok);
    EXPECT_TRUE(machine.in_graphics_mode());
}

TEST(GraphFailureTest, WithoutAnAdapterTheFirstDrawingSettingEndsTheProgram) {
    host::scripted::ScriptedHost host;
    pc::Machine machine(pc::Machine::Options{.mouse_driver = true, .ega_adapter = false});
    machine.set_host(&host);
    Graphics bgi(machine);
    bgi.initgraph(3, 1, " ");
    EXPECT_EQ(bgi.graphresult(), graph::results::not_detected);
    // The first read above returned not_detected and cleared it, so the order of these two lines
    // matters.
    EXPECT_EQ(bgi.graphresult(), graph::results::ok) << "graphresult resets the error";
    EXPECT_FALSE(machine.in_graphics_mode());
    // Queries need no driver.
    EXPECT_EQ(bgi.getcolor(), 15);
    EXPECT_EQ(bgi.getbkcolor(), 0);
    EXPECT_EQ(bgi.getlinesettings().thickness, 1);
    // The failed initgraph prints nothing; the message appears when setbkcolor is called, and must
    // be absent until then.
    EXPECT_TRUE(host.written_stdout().empty());
    try {
        // The exit arrives as a ProgramExit exception, which lets the test go on and inspect the
        // status, the output and the video mode. Reaching FAIL means that the call returned.
        bgi.setbkcolor(0);
        FAIL() << "setbkcolor returned without graphics mode";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.status, 255);
    }
    EXPECT_EQ(host.written_stdout(),
              std::string("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n"));
    EXPECT_EQ(machine.video_mode(), pc::video_modes::text_80x25_colour);
}

TEST(GraphFailureTest, DrawingBeforeInitgraphEndsTheProgramToo) {
    host::scripted::ScriptedHost host;
    pc::Machine machine;
    machine.set_host(&host);
    Graphics bgi(machine);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // four would have four different types and the braced list could not be deduced.
    for (auto draw :
         {+[](Graphics& g) { g.line(0, 0, 1, 1); }, +[](Graphics& g) { g.outtextxy(0, 0, "a"); },
          +[](Graphics& g) { g.setcolor(1); }, +[](Graphics& g) { g.setlinestyle(0, 0, 1); }}) {
        EXPECT_THROW(draw(bgi), pc::ProgramExit);
    }
    bgi.closegraph();  // nothing to close, nothing fatal
}

TEST_F(GraphTest, LineSettingsOutsideTheLimitsAreRefusedAndChangeNothing) {
    // A style and thickness that differ from the defaults, so a refused call that fell back to the
    // defaults would be noticed too.
    bgi.setlinestyle(graph::line_styles::dotted, 0, 3);
    struct Case {
        int style;
        int thickness;
    };
    // The accepted ranges are 0 to 4 for the style and 0 to 3 for the thickness. The first four
    // cases break one limit at a time, just above or just below it; the last breaks both.
    for (const Case c : {Case{5, 1}, Case{0, 4}, Case{-1, 1}, Case{0, -1}, Case{100, 100}}) {
        bgi.setlinestyle(c.style, 0x1234, c.thickness);
        EXPECT_EQ(bgi.graphresult(), graph::results::error) << c.style << " " << c.thickness;
        EXPECT_EQ(bgi.getlinesettings().linestyle, graph::line_styles::dotted);
        EXPECT_EQ(bgi.getlinesettings().thickness, 3);
        // The refused call passed 0x1234, so a pattern of 0 shows that not even this argument was
        // stored.
        EXPECT_EQ(bgi.getlinesettings().upattern, 0u);
    }
    // Includes the edge values that must still pass: style 4, and thickness 0, which is stored as
    // given.
    for (const Case c : {Case{4, 0}, Case{0, 2}, Case{2, 1}}) {
        bgi.setlinestyle(c.style, 0xF0F0, c.thickness);
        EXPECT_EQ(bgi.graphresult(), graph::results::ok);
        EXPECT_EQ(bgi.getlinesettings().linestyle, c.style);
        EXPECT_EQ(bgi.getlinesettings().thickness, c.thickness);
    }
    // Out-of-range justification is refused the same way.
    bgi.settextjustify(3, 0);
    EXPECT_EQ(bgi.graphresult(), graph::results::error);
}

TEST_F(GraphTest, LineStylesDrawTheirPatterns) {
    struct Case {
        int style;
        unsigned pattern;
        const char* pixels;  // 20 pixels from the start
    };
    // Patterns repeat after 16 pixels, so the last four of the 20 show the start of the second
    // round. For 0x8001 the first and sixteenth pixels are set, and the seventeenth is the first
    // again, hence the pair. The built-in styles are passed pattern 0 and still draw their own.
    const Case cases[] = {
        {graph::line_styles::solid, 0, "####################"},
        {graph::line_styles::dotted, 0, "##..##..##..##..##.."},
        {graph::line_styles::center, 0, "########...##...####"},
        {graph::line_styles::dashed, 0, "#####...#####...####"},
        {graph::line_styles::user_bit, 0x8001, "#..............##..."},
    };
    int y = 20;
    for (const Case& c : cases) {
        bgi.setlinestyle(c.style, c.pattern, 1);
        bgi.line(100, y, 140, y);
        EXPECT_EQ(row(y, 100, 20), c.pixels) << "style " << c.style;
        // The rows beside the line stay empty at thickness 1. Lines are 10 rows apart, so
        // neighbouring cases cannot disturb these checks.
        EXPECT_EQ(row(y - 1, 100, 20), std::string(20, '.'));
        EXPECT_EQ(row(y + 1, 100, 20), std::string(20, '.'));
        y += 10;
    }
}

TEST_F(GraphTest, APatternRunsOnOverJoinedSegments) {
    // The dotted pattern repeats after 4 pixels and the segments below advance by 3, so a restart
    // at a joint would show. At x 103 the running pattern is at its fourth pixel, clear, while a
    // fresh one would set it.
    bgi.setlinestyle(graph::line_styles::dotted, 0, 1);
    bgi.line(100, 50, 140, 50);
    // The same line drawn as a curve of short segments, each starting where the last ended.
    for (int x = 100; x < 140; x += 3) bgi.line(x, 60, std::min(x + 3, 140), 60);
    EXPECT_EQ(row(60, 100, 41), row(50, 100, 41));
    // A line that starts elsewhere begins its pattern afresh.
    bgi.line(101, 70, 120, 70);
    // The last segment ended at (140, 60), so this line is not joined to it and opens with two set
    // pixels.
    EXPECT_EQ(row(70, 101, 4), "##..");
}

TEST_F(GraphTest, ThicknessWidensAcrossTheLine) {
    // Widening goes across the direction of the line: the first runs 20 columns and 5 rows, so its
    // three pixels are counted by column; the second runs 2 columns and 20 rows, so they are
    // counted by row. The two counting windows do not overlap the other line.
    bgi.setlinestyle(graph::line_styles::solid, 0, 3);
    bgi.line(10, 100, 30, 105);  // shallow: widened up and down
    bgi.line(50, 100, 52, 120);  // steep: widened left and right
    for (int x = 10; x <= 30; ++x) {
        int count = 0;
        for (int y = 90; y < 115; ++y) count += machine.surface().pixel(x, y) ? 1 : 0;
        EXPECT_EQ(count, 3) << "column " << x;
    }
    for (int y = 100; y <= 120; ++y) {
        int count = 0;
        for (int x = 40; x < 60; ++x) count += machine.surface().pixel(x, y) ? 1 : 0;
        EXPECT_EQ(count, 3) << "row " << y;
    }
    // With an even thickness the extra pixel goes below a horizontal line and to the right of a
    // vertical one: rows 200 and 201 are set but not 199, and columns 200 and 201 but not 199.
    bgi.setlinestyle(graph::line_styles::solid, 0, 2);
    bgi.line(100, 200, 120, 200);
    bgi.line(200, 200, 200, 220);
    EXPECT_EQ(row(199, 100, 21), std::string(21, '.'));
    EXPECT_EQ(row(200, 100, 21), std::string(21, '#'));
    EXPECT_EQ(row(201, 100, 21), std::string(21, '#'));
    EXPECT_EQ(row(210, 199, 3), ".##");
}

TEST_F(GraphTest, LinesAreClippedAtTheScreenEdges) {
    bgi.setcolor(9);
    bgi.line(-100, 10, 700, 10);
    EXPECT_EQ(row(10, 0, 640), std::string(640, '#'));
    bgi.setlinestyle(graph::line_styles::solid, 0, 3);
    // Three-pixel lines along the edges lose the pixels that fall outside the screen. The right
    // one is centred on column 639, so column 638 must be lit as well.
    bgi.line(0, 0, 639, 0);
    bgi.line(639, 0, 639, 349);
    bgi.line(0, 349, 639, 349);
    EXPECT_EQ(row(0, 0, 640), std::string(640, '#'));
    EXPECT_EQ(row(349, 0, 640), std::string(640, '#'));
    EXPECT_EQ(machine.surface().pixel(638, 200), 9);
    // Far outside, including the extremes of int: bounded work, nothing drawn off the line.
    bgi.setlinestyle(graph::line_styles::solid, 0, 1);
    // The pixels lit so far, including the thick border lines, so the extreme calls below can be
    // judged by how many they add.
    const int before = ink(machine).count;
    bgi.line(INT_MIN, INT_MIN, INT_MIN, INT_MAX);
    bgi.line(-5000000, 300, -4000000, 300);
    bgi.line(INT_MIN, 200, INT_MAX, 200);
    bgi.outtextxy(INT_MAX, INT_MAX, "far away");
    bgi.settextstyle(graph::fonts::small, 0, 1);
    bgi.outtextxy(INT_MAX - 1, INT_MIN + 1, "far away");
    // Of the five calls, the line along row 200 alone crosses the screen. It covers 640 pixels, of
    // which columns 638 and 639 were already lit by the right edge.
    EXPECT_EQ(ink(machine).count, before + 640 - 2);  // row 200 but the thick right edge
}

TEST_F(GraphTest, TextJustificationPlacesTheTextAroundThePoint) {
    bgi.settextstyle(graph::fonts::small, 0, 1);
    const int width = bgi.textwidth("HH");
    ASSERT_GT(width, 8);
    struct Case {
        int horizontal;
        int vertical;
        // The left side of the measured text box; the ink may start a little inside it, so it is
        // compared with some slack.
        int box_left;    // relative to the point
        int ink_top;     // capitals: cap line
        int ink_bottom;  // capitals: baseline
    };
    // Capitals are 8 rows high in each case and just shift: rows 0 to 7 below the point for top,
    // -3 to 4 for centre, -7 to 0 for bottom. The last case mixes left with centre to show that
    // the two directions are set independently.
    const Case cases[] = {
        {graph::text_justify::left, graph::text_justify::top, 0, 0, 7},
        {graph::text_justify::centre, graph::text_justify::centre, -width / 2, -3, 4},
        {graph::text_justify::right, graph::text_justify::bottom, -width, -7, 0},
        {graph::text_justify::left, graph::text_justify::centre, 0, -3, 4},
    };
    for (const Case& c : cases) {
        // The cases draw around the same point, so the previous text has to go before the ink is
        // measured.
        machine.surface().clear();
        bgi.settextjustify(c.horizontal, c.vertical);
        bgi.outtextxy(320, 175, "HH");
        const InkBox b = ink(machine);
        // The ink must stay inside the box, and may begin at most 2 pixels in from its left side
        // and end at most 2 short of its last column. Top and bottom are compared exactly.
        EXPECT_GE(b.left, 320 + c.box_left) << c.horizontal << "," << c.vertical;
        EXPECT_LT(b.right, 320 + c.box_left + width);
        EXPECT_LE(b.left, 320 + c.box_left + 2);
        EXPECT_GE(b.right, 320 + c.box_left + width - 3);
        EXPECT_EQ(b.top, 175 + c.ink_top);
        EXPECT_EQ(b.bottom, 175 + c.ink_bottom);
    }
}

// A text moved by whole pixels sets the same pixels moved alike, cut at the screen's edges;
// and a size drawn after another looks as it does in a library that never drew the first.
TEST_F(GraphTest, StrokedTextIsTheSameWhereverItIsDrawnAndAtEverySizeInTurn) {
    // Short enough to lie wholly on the screen at (200, 150) at size 10 too.
    const char text[] = "Wg{9\x89";
    // Draws on an empty screen and returns the pixels by value, since the lambda's deduced return
    // type drops references. The result therefore survives the next clear.
    const auto drawn_at = [&](Graphics& library, pc::Machine& m, int size, int x, int y) {
        m.surface().clear();
        library.settextstyle(graph::fonts::small, 0, size);
        library.outtextxy(x, y, text);
        return m.surface().pixels();
    };
    // Size 1 comes back after 4 and 2, so anything the library keeps from another size would spoil
    // its second turn.
    for (const int size : {1, 4, 2, 1, 10}) {
        // This library is new for each size, while bgi has drawn the earlier ones; the two must
        // agree.
        pc::Machine fresh_machine;
        Graphics fresh(fresh_machine);
        fresh.initgraph(3, 1, " ");
        const std::vector<uint8_t> inside = drawn_at(fresh, fresh_machine, size, 200, 150);
        EXPECT_EQ(drawn_at(bgi, machine, size, 200, 150), inside) << "size " << size;
        // Offsets from (200, 150). Among them (-230, -160) starts the text at (-30, -10), cut at
        // the top left, (420, 190) at (620, 340), near the bottom right, and (437, -139) at x 637,
        // with three columns left.
        const struct {
            int dx, dy;
        } moves[] = {{-190, 0}, {-230, -160}, {420, 190}, {437, -139}, {-600, 20}, {3, 1}};
        for (const auto& move : moves) {
            const std::vector<uint8_t> moved =
                drawn_at(bgi, machine, size, 200 + move.dx, 150 + move.dy);
            for (int y = 0; y < pc::ega::height; ++y)
                for (int x = 0; x < pc::ega::width; ++x) {
                    // Works backwards from the moved picture: after a move by (420, 190), pixel
                    // (620, 340) must equal pixel (200, 150) of the unmoved one. A source outside
                    // the screen counts as 0, which holds because the unmoved text lies wholly on
                    // it.
                    const int from_x = x - move.dx, from_y = y - move.dy;
                    const bool from_screen = from_x >= 0 && from_x < pc::ega::width &&
                                             from_y >= 0 && from_y < pc::ega::height;
                    const uint8_t expected =
                        from_screen ? inside[static_cast<size_t>(from_y * pc::ega::width + from_x)]
                                    : 0;
                    // Asserting ends the test at the first wrong pixel instead of reporting a
                    // failure for thousands.
                    ASSERT_EQ(moved[static_cast<size_t>(y * pc::ega::width + x)], expected)
                        << x << "," << y << " at size " << size << " moved by " << move.dx << ","
                        << move.dy;
                }
        }
    }
}

TEST_F(GraphTest, AMonthNameIsAboutSixtyFourPixelsWide) {
    bgi.settextstyle(graph::fonts::small, 0, 1);
    const char* names[] = {" January ", " February", "  March  ", "  April  ",
                           "   May   ", "  June   ", "   July  ", "  August ",
                           "September", " October ", " November", " December"};
    int total = 0;
    for (const char* n : names) {
        const int w = bgi.textwidth(n);
        EXPECT_GE(w, 54) << n;
        EXPECT_LE(w, 84) << n;
        total += w;
    }
    // Single names may vary from 54 to 84 pixels, but their mean has to lie within 5 of 64.
    EXPECT_NEAR(total / 12.0, 64.0, 5.0);
    EXPECT_NEAR(bgi.textwidth("September"), 64, 6);
    // What is drawn stays within what is measured.
    bgi.outtextxy(100, 100, "September");
    const InkBox b = ink(machine);
    EXPECT_GE(b.left, 100);
    EXPECT_LT(b.right, 100 + bgi.textwidth("September"));
    // Size scales the font.
    bgi.settextstyle(graph::fonts::small, 0, 2);
    // Size 2 must measure 116 to 120 pixels, around twice 59, a width that fits the 58 to 70
    // allowed at size 1.
    EXPECT_NEAR(bgi.textwidth("September"), 2 * 59, 2);
}

TEST_F(GraphTest, EveryPrintableCharacterAndCyrillicLetterHasAGlyph) {
    bgi.settextstyle(graph::fonts::small, 0, 1);
    // Leaves the character alone on the screen for ink() and also returns a copy of the pixels, so
    // two results can be compared although the second drawing erases the first.
    auto drawn = [&](unsigned char c) {
        machine.surface().clear();
        const char text[2] = {static_cast<char>(c), 0};
        bgi.outtextxy(300, 100, text);
        return machine.surface().pixels();
    };
    std::vector<int> codes;
    // Starts at 33 because the space, 32, has no ink. The two ranges after it hold the Cyrillic
    // letters of code page 866; the codes between them, 0xB0 to 0xDF, are left out.
    for (int c = 33; c <= 126; ++c) codes.push_back(c);
    for (int c = 0x80; c <= 0xAF; ++c) codes.push_back(c);
    for (int c = 0xE0; c <= 0xF1; ++c) codes.push_back(c);
    for (int c : codes) {
        const char text[2] = {static_cast<char>(c), 0};
        EXPECT_GT(bgi.textwidth(text), 0) << c;
        // The returned pixels are not needed here; the call is made for what it leaves on the
        // screen.
        drawn(static_cast<unsigned char>(c));
        EXPECT_GT(ink(machine).count, 0) << "code " << c;
    }
    // Й and Ё are composed: they must differ from И and Е.
    EXPECT_NE(drawn(0x89), drawn(0x88));
    EXPECT_NE(drawn(0xF0), drawn(0x85));
    EXPECT_NE(drawn(0xF1), drawn(0xA5));
    // Capital and small letters differ; Latin and Cyrillic A are different designs.
    EXPECT_NE(drawn(0x80), drawn(0xA0));
    // A code without a glyph takes the room of a blank and draws nothing.
    EXPECT_EQ(bgi.textwidth("\xB0"), bgi.textwidth(" "));
    drawn(0xB0);
    EXPECT_EQ(ink(machine).count, 0);
}

TEST_F(GraphTest, TheBitmapFontCoversCodePage866AndMissingStrokedFontsFallBackToIt) {
    // Code page 866: box drawing and Cyrillic letters are there in the 8x8 font.
    for (const int c : {0xC9, 0xCD, 0x80, 0xAF, 0xE0, 0xF1, int{'A'}, int{'~'}}) {
        machine.surface().clear();
        const char text[2] = {static_cast<char>(c), 0};
        bgi.outtextxy(0, 0, text);
        const InkBox b = ink(machine);
        EXPECT_GT(b.count, 0) << c;
        // A character drawn at (0, 0) must stay within its 8 by 8 cell, columns and rows 0 to 7.
        EXPECT_LE(b.right, 7);
        EXPECT_LE(b.bottom, 7);
    }
    // No text style has been set yet, so this is the default font: 3 characters of 8 pixels. At
    // size 3 below, the same text gives 72.
    EXPECT_EQ(bgi.textwidth("abc"), 24);
    bgi.settextstyle(graph::fonts::default_bitmap, 0, 3);
    EXPECT_EQ(bgi.textwidth("abc"), 72);
    machine.surface().clear();
    bgi.outtextxy(0, 0, "\xDB");
    EXPECT_EQ(ink(machine).count, 24 * 24);
    // A stroked font that is not built in: the 8x8 font at size 1, and an error to read.
    bgi.settextstyle(1, 0, 4);
    EXPECT_EQ(bgi.graphresult(), graph::results::font_not_found);
    // 3 times 8, not 96: the requested size 4 is dropped together with the font.
    EXPECT_EQ(bgi.textwidth("abc"), 24);
}

TEST_F(GraphTest, TheCallLogRecordsWhatWasDrawnAndWith) {
    // Drops the initgraph recorded during SetUp, so the indexes below count from setcolor at 0 to
    // outtextxy at 3.
    bgi.clear_calls();
    bgi.setcolor(13);
    bgi.setlinestyle(graph::line_styles::center, 0, 3);
    bgi.line(1, 2, 3, 4);
    bgi.outtextxy(5, 6, "hi");
    const auto& calls = bgi.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].operation, graph::Operation::line);
    EXPECT_EQ(calls[2].arguments, (std::vector<int>{1, 2, 3, 4}));
    // A call is logged with the settings in force when it was made, though they were given by
    // earlier calls.
    EXPECT_EQ(calls[2].colour, 13);
    EXPECT_EQ(calls[2].linestyle, graph::line_styles::center);
    EXPECT_EQ(calls[2].thickness, 3);
    EXPECT_EQ(calls[3].operation, graph::Operation::outtextxy);
    EXPECT_EQ(calls[3].arguments, (std::vector<int>{5, 6}));
    EXPECT_EQ(calls[3].text, "hi");
    // Logging does not replace the drawing: the line's first pixel is on the surface too.
    EXPECT_EQ(machine.surface().pixel(1, 2), 13);
}

// A host reads a text's pixels from the box the observer is told; the box must hold all of
// them. For the stroked font it is exactly their bounding box, for the bitmap font the cells.
TEST_F(GraphTest, TheObserverIsToldTheBoxOfTheTextsPixels) {
    struct Case {
        int font, size, x, y;
        const char* text;
        bool exact;
    };
    // The text at x 600 runs off the right edge and the one at (-4, -4) off the top left, so their
    // boxes are compared with the visible pixels.
    const Case cases[] = {
        {graph::fonts::small, 1, 40, 20, "John Smith  ", true},
        {graph::fonts::small, 1, 13, 294, "-100%", true},
        {graph::fonts::small, 1, 600, 172, "DAY and beyond the edge", true},
        {graph::fonts::small, 3, 10, 100, "Wg(", true},
        {graph::fonts::default_bitmap, 1, 100, 346, " Press", false},
        {graph::fonts::default_bitmap, 2, -4, -4, "ab", false},
    };
    for (const Case& c : cases) {
        bgi.settextjustify(graph::text_justify::left, graph::text_justify::centre);
        bgi.settextstyle(c.font, 0, c.size);
        machine.surface().clear();
        // Done after the settings calls, so that the text is the sole entry in the log.
        bgi.clear_calls();
        bgi.outtextxy(c.x, c.y, c.text);
        ASSERT_EQ(bgi.calls().size(), 1u);
        const graph::PixelBox box = bgi.calls()[0].ink;
        const InkBox drawn = ink(machine);
        ASSERT_GT(drawn.count, 0) << c.text;
        EXPECT_LE(box.left, drawn.left) << c.text;
        EXPECT_LE(box.top, drawn.top) << c.text;
        // A PixelBox ends one past its last pixel while an InkBox holds the last pixel itself,
        // hence the + 1 here and in the exact comparison.
        EXPECT_GE(box.right, drawn.right + 1) << c.text;
        EXPECT_GE(box.bottom, drawn.bottom + 1) << c.text;
        if (c.exact) {
            EXPECT_EQ(box,
                      (graph::PixelBox{drawn.left, drawn.top, drawn.right + 1, drawn.bottom + 1}))
                << c.text;
        }
        // Each character begins where the text before it ends.
        const std::string text = c.text;
        // Asserted because the loop indexes glyph_x by the characters of the text.
        ASSERT_EQ(bgi.calls()[0].glyph_x.size(), text.size());
        // The expected start is the text's x plus the width of the characters before it. For "ab"
        // at x -4 in the bitmap font at size 2, they begin at -4 and at -4 + 16 = 12.
        for (size_t k = 0; k < text.size(); ++k)
            EXPECT_EQ(bgi.calls()[0].glyph_x[k], c.x + bgi.textwidth(text.substr(0, k).c_str()))
                << c.text << " character " << k;
    }
    // A centred text begins half its width left of its point.
    bgi.settextjustify(graph::text_justify::centre, graph::text_justify::centre);
    // The last case left the bitmap font at size 2 selected, so the stroked font is set again.
    bgi.settextstyle(graph::fonts::small, 0, 1);
    bgi.clear_calls();
    bgi.outtextxy(300, 100, "DAY");
    EXPECT_EQ(bgi.calls()[0].glyph_x[0], 300 - bgi.textwidth("DAY") / 2);
    // Nothing on the screen, nothing in the box.
    bgi.clear_calls();
    // Starts at column 700, to the right of the 640-pixel screen; the call is still logged, with
    // an empty box.
    bgi.outtextxy(700, 10, "off");
    EXPECT_TRUE(bgi.calls()[0].ink.empty());
}

}  // namespace

// The cell diff encoder: bytes for changed cells, pens in the four colour modes, code page 866.
#include "host/vt/frame_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/machine/code_page_866.h"

namespace host::vt {
namespace {

// A cell is one 16-bit word with the attribute in the high byte and the character in the low one:
// 0x79 and a space make 0x7920. The palette and the blink setting stay as a new TextFrame has
// them, so tests that need others set them afterwards.
TextFrame uniform(uint8_t attribute, uint8_t character = ' ') {
    TextFrame f;
    f.cells.fill(static_cast<uint16_t>(attribute << 8 | character));
    return f;
}

// Row and column count from 0 and are not checked, with 80 cells to a row: row 11, column 15 is
// cell 895. The terminal counts from 1, so the sequences expected below name the same cell as
// 12;16.
void set(TextFrame& f, int row, int column, uint8_t attribute, uint8_t character) {
    f.cells[static_cast<size_t>(row * 80 + column)] =
        static_cast<uint16_t>(attribute << 8 | character);
}

TEST(FrameEncoder, FirstFrameClearsAndDrawsEveryCell) {
    TerminalState state;
    TextFrame f = uniform(0x79);
    set(f, 0, 0, 0x70, 0xC9);
    const std::string bytes = encode_frame(nullptr, f, ColourMode::ansi16, state);
    EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[H\x1b[2J"));
    // The last column leaves the cursor's place unknown, so every row begins with a move.
    size_t moves = 0;
    // Counting the letter H counts cursor moves only because the frame holds blanks and one box
    // corner. An H in a cell would be counted too.
    for (size_t at = bytes.find("H"); at != std::string::npos; at = bytes.find("H", at + 1))
        ++moves;
    EXPECT_EQ(moves, 1u + 25u);                                // the clear's home, then one per row
    EXPECT_NE(bytes.find("\xe2\x95\x94"), std::string::npos);  // ╔
    EXPECT_TRUE(state.pen_known);
}

// A terminal without UTF-8 gets its own code page's bytes, or ASCII, never UTF-8; lines the
// code page lacks come from the line drawing set where the terminal has it, and every frame
// leaves the terminal in its own set.
TEST(FrameEncoder, CharactersInTheTerminalsCharacterSet) {
    // The last cell is a line as well, so with a line drawing set in use the frame ends inside
    // that set and the encoder has to switch back after the final glyph.
    TextFrame f = uniform(0x1F, 0xCD);  // ═ everywhere
    set(f, 0, 0, 0x1F, 0xC9);           // ╔
    set(f, 0, 1, 0x1F, 0x8F);           // П
    struct Case {
        TerminalCharset charset;
        std::string corner, letter;
    };
    // The line drawing set is a fallback, not a preference: KOI8-R has its own double corner,
    // 0xa5, and keeps it even with line drawing at hand, while ISO-8859-5 has none and switches to
    // the set, where "l" is the corner. The return to the terminal's own set is counted as part of
    // the letter, since it comes just before it.
    const Case cases[] = {
        {TerminalCharset::utf8(), "\xe2\x95\x94", "\xd0\x9f"},
        {TerminalCharset::single_byte("KOI8-R"), "\xa5", "\xf0"},
        {TerminalCharset::single_byte("CP866"), "\xc9", "\x8f"},
        {TerminalCharset::ascii(), "+", "?"},
        {TerminalCharset::ascii().with_line_drawing(), "\x1b(0l", "\x1b(B?"},
        {TerminalCharset::single_byte("KOI8-R").with_line_drawing(), "\xa5", "\xf0"},
        {TerminalCharset::single_byte("ISO-8859-5").with_line_drawing(), "\x1b(0l", "\xbf"},
    };
    for (const Case& c : cases) {
        TerminalState state;
        const std::string bytes = encode_frame(nullptr, f, ColourMode::ansi16, state, &c.charset);
        // The pen sequence searched for is 10 bytes long, so adding 10 lands on the glyph after
        // it.
        const size_t at = bytes.find("\x1b[0;97;44m") + 10;  // the first cell's glyph
        // Both cells have attribute 0x1F, so no pen sequence comes between them and the two
        // expected strings can be compared as one.
        EXPECT_EQ(bytes.substr(at, c.corner.size() + c.letter.size()), c.corner + c.letter);
        if (!c.charset.is_utf8() && c.charset.single_byte_size() == 0) {
            for (char b : bytes) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
        }
        const size_t line_drawing = bytes.rfind("\x1b(0");
        if (line_drawing != std::string::npos) {
            EXPECT_TRUE(bytes.ends_with("\x1b(B"));
        }
        // A letter after a line is written in the terminal's own set.
        TextFrame next = f;
        set(next, 5, 10, 0x1F, 0xBA);  // ║
        set(next, 5, 11, 0x1F, 'a');
        set(next, 5, 12, 0x1F, 'B');
        // The state still holds the pen of the full frame, so no colour is sent. "x" is the
        // vertical line in the line drawing set. The switch back must come before "a", which that
        // set would show as a checkerboard, and that one switch serves "B" and the end of the
        // frame too.
        const std::string change = encode_frame(&f, next, ColourMode::ansi16, state, &c.charset);
        if (c.charset.has_line_drawing() && c.charset.single_byte_size() == 0) {
            EXPECT_EQ(change, "\x1b[6;11H\x1b(0x\x1b(BaB");
        }
    }
}

// The same frame as old and new, with the state of the first drawing, must give an empty string:
// no move, no pen and no reset, so a screen at rest costs no output.
TEST(FrameEncoder, UnchangedFrameSendsNothing) {
    TerminalState state;
    const TextFrame f = uniform(0x1F, 'x');
    encode_frame(nullptr, f, ColourMode::truecolor, state);
    EXPECT_EQ(encode_frame(&f, f, ColourMode::truecolor, state), "");
}

TEST(FrameEncoder, OneTypedCharacterIsAMoveAndTheGlyph) {
    TerminalState state;
    const TextFrame before = uniform(0x79);
    // The bytes are dropped, but the call is needed: it leaves the pen of 0x79 in the state. With
    // a fresh state the next call would have to send a whole pen before the J.
    encode_frame(nullptr, before, ColourMode::truecolor, state);
    TextFrame after = before;
    set(after, 11, 15, 0x79, 'J');
    EXPECT_EQ(encode_frame(&before, after, ColourMode::truecolor, state), "\x1b[12;16HJ");
    // The next cell along needs no move.
    TextFrame third = after;
    set(third, 11, 16, 0x79, 'o');
    // Writing J at column 15 left the cursor at column 16, which is where the "o" goes. This holds
    // only if the same state is passed from call to call.
    EXPECT_EQ(encode_frame(&after, third, ColourMode::truecolor, state), "o");
}

// Each step starts from the cursor the last one left, so the order of the calls matters. A move
// within the row is relative where that is shorter: one backspace for one column back, or 5 bytes
// for 14 columns forward against 8 for the full row and column.
TEST(FrameEncoder, ShortMovesAlongTheRow) {
    TerminalState state;
    TextFrame a = uniform(0x79);
    encode_frame(nullptr, a, ColourMode::ansi16, state);
    TextFrame b = a;
    set(b, 11, 15, 0x79, 'J');
    encode_frame(&a, b, ColourMode::ansi16, state);  // the cursor is now at column 16
    TextFrame c = b;
    set(c, 11, 15, 0x79, 'K');
    EXPECT_EQ(encode_frame(&b, c, ColourMode::ansi16, state), "\bK");
    TextFrame d = c;
    set(d, 11, 30, 0x79, 'L');
    // K was written at column 15 and left the cursor at 16, so column 30 is 14 to the right.
    EXPECT_EQ(encode_frame(&c, d, ColourMode::ansi16, state), "\x1b[14CL");
    TextFrame e = d;
    set(e, 11, 29, 0x79, 'M');
    set(e, 11, 10, 0x79, 'N');  // cells go out in screen order: N first, then M
    // L left the cursor at column 31, so N at column 10 is 21 back. N leaves it at column 11, and
    // M at column 29 is 18 forward.
    EXPECT_EQ(encode_frame(&d, e, ColourMode::ansi16, state), "\x1b[21DN\x1b[18CM");
}

// The first frame left the pen at light blue on light grey, 94;47. Going to 0x7C keeps the 47, so
// only 91 is sent, without a reset in front.
TEST(FrameEncoder, ChangedColourSendsOnlyWhatDiffers) {
    TerminalState state;
    const TextFrame before = uniform(0x79);
    encode_frame(nullptr, before, ColourMode::ansi16, state);
    TextFrame after = before;
    set(after, 0, 5, 0x7C, '"');  // light red on light grey: only the foreground changes
    EXPECT_EQ(encode_frame(&before, after, ColourMode::ansi16, state), "\x1b[1;6H\x1b[91m\"");
}

// One attribute and the complete pen expected for it when nothing is known of the terminal's
// current pen.
struct PenCase {
    const char* what;
    ColourMode mode;
    uint8_t attribute;
    // Decides what the attribute's top bit means. 0xCD is light magenta on blinking red (4) when
    // set, and on steady bright red (12) when clear.
    bool blink_enabled;
    // Starts with the reset, 0, and may be two sequences. Blinking 24-bit colour needs 7
    // parameters up to the foreground and 5 for the background, 12 in all, so it is split; the
    // same attribute in 256 colours needs 8 and stays whole.
    std::string sgr;
};

TEST(FrameEncoder, PenOfAttributeInEveryMode) {
    // The PC and SGR number red and blue the other way round: blue is 1 on the PC but 44 as a
    // background, red is 4 but 41. In 16 colours a bright foreground on its own dark hue is
    // replaced by black or white to stay readable; dark grey on black, and a colour on itself, are
    // kept.
    const PenCase cases[] = {
        // At most ten parameters a sequence, as mlterm takes them.
        {"white on blue, 24-bit", ColourMode::truecolor, 0x1F, true,
         "\x1b[0;38;2;255;255;255m\x1b[48;2;0;0;170m"},
        {"white on blue, 16", ColourMode::ansi16, 0x1F, true, "\x1b[0;97;44m"},
        {"white on blue, 8", ColourMode::ansi8, 0x1F, true, "\x1b[0;1;37;44m"},
        {"brown is not dark yellow, 24-bit", ColourMode::truecolor, 0x06, true,
         "\x1b[0;38;2;170;85;0m\x1b[48;2;0;0;0m"},
        {"light blue on light grey, 16", ColourMode::ansi16, 0x79, true, "\x1b[0;94;47m"},
        {"blinking light magenta on red, 16", ColourMode::ansi16, 0xCD, true, "\x1b[0;5;95;41m"},
        {"bright red background without blink, 16", ColourMode::ansi16, 0xCD, false,
         "\x1b[0;95;101m"},
        {"bright background without blink, 8 has none", ColourMode::ansi8, 0xCD, false,
         "\x1b[0;1;35;41m"},
        {"blinking, 24-bit", ColourMode::truecolor, 0xCD, true,
         "\x1b[0;5;38;2;255;85;255m\x1b[48;2;170;0;0m"},
        {"the field cursor, yellow on brown, 256", ColourMode::ansi256, 0x6E, true,
         "\x1b[0;38;5;227;48;5;130m"},
        {"blinking light magenta on red, 256", ColourMode::ansi256, 0xCD, true,
         "\x1b[0;5;38;5;207;48;5;124m"},
        {"the field cursor, 16: black on yellow, as the hue is one", ColourMode::ansi16, 0x6E, true,
         "\x1b[0;30;43m"},
        {"light red on red, 16: white", ColourMode::ansi16, 0x4C, true, "\x1b[0;97;41m"},
        {"light cyan on cyan, 16: black", ColourMode::ansi16, 0x3B, true, "\x1b[0;30;46m"},
        {"dark grey on black stays, 16", ColourMode::ansi16, 0x08, true, "\x1b[0;90;40m"},
        {"one colour on itself stays, 16", ColourMode::ansi16, 0x66, true, "\x1b[0;33;43m"},
        {"yellow on brown, 8: bold brightens", ColourMode::ansi8, 0x6E, true, "\x1b[0;1;33;43m"},
    };
    for (const PenCase& c : cases) {
        // A fresh state for each case makes both pen and cursor unknown, which is why each
        // expected string has a full move and a pen that begins with a reset.
        TerminalState state;
        TextFrame before = uniform(0x07);
        before.blink_enabled = c.blink_enabled;
        TextFrame after = before;
        set(after, 2, 3, c.attribute, 'x');
        EXPECT_EQ(encode_frame(&before, after, c.mode, state), "\x1b[3;4H" + c.sgr + "x") << c.what;
    }
}

// The colours from 16 up: a cube of six levels for each of red, green and blue, then 24 greys from
// 8 to 238. Index 130 is 114 into the cube, giving steps 3, 1 and 0, or 175, 95, 0. An index below
// 16 must not be passed, as it would give negative steps.
uint32_t rgb_of_palette_256(int index) {
    if (index >= 232) {
        const uint32_t level = static_cast<uint32_t>(8 + 10 * (index - 232));
        return level << 16 | level << 8 | level;
    }
    constexpr uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
    const int n = index - 16;
    return levels[n / 36] << 16 | levels[n / 6 % 6] << 8 | levels[n % 6];
}

// The sum of the squared differences of the three channels. The root is left out since only the
// order counts. The subtraction is signed, so a darker first colour doesn't wrap round. From brown
// (170, 85, 0) to index 130 it is 25 + 100 + 0 = 125.
int64_t distance(uint32_t a, uint32_t b) {
    int64_t d = 0;
    for (int shift : {0, 8, 16}) {
        const int64_t diff = static_cast<int64_t>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        d += diff * diff;
    }
    return d;
}

// Each colour's index is one of the 240 colours nearest to it (the 16 below are the
// terminal's own, which are not the same everywhere).
TEST(FrameEncoder, NearestOfThe256IsNoFartherThanAnyOther) {
    std::vector<uint32_t> colours;
    // All 64 values an EGA palette register can hold; the next line adds colours that lie off that
    // grid.
    for (int k = 0; k < 64; ++k) colours.push_back(pc::ega_rgb(static_cast<uint8_t>(k)));
    for (uint32_t c : {0x808080u, 0x123456u, 0xFEDCBAu, 0x0A0A0Au, 0x7F0000u}) colours.push_back(c);
    for (uint32_t c : colours) {
        const int index = nearest_palette_256(c);
        ASSERT_GE(index, 16);
        ASSERT_LE(index, 255);
        for (int other = 16; other < 256; ++other) {
            // Equal distances pass, so the encoder is free to choose among equally near colours.
            ASSERT_LE(distance(c, rgb_of_palette_256(index)),
                      distance(c, rgb_of_palette_256(other)))
                << std::hex << c << " as " << std::dec << index << " rather than " << other;
        }
    }
    EXPECT_EQ(nearest_palette_256(pc::ega_rgb(pc::default_palette[6])), 130);  // brown
}

// A colour halfway between two of the 16 is the one its picture meant, where that is one of them.
TEST(FrameEncoder, EqualDistancesGoToTheColourMeant) {
    // 0x000055 is 85 away from both black and blue (0x0000AA). Blue wins if it was meant; with no
    // colour meant (-1), or red, which isn't in the tie, the lower number, 0, wins. The meaning
    // never beats a nearer colour: 0xAA00AA is exactly magenta, so a meant black is ignored.
    const struct {
        uint32_t rgb;
        int meant, nearest;
    } cases[] = {
        {0x000055, 1, 1}, {0x000055, -1, 0}, {0x000055, 4, 0}, {0x005500, 2, 2},
        {0x550000, 4, 4}, {0x550000, 0, 0},  {0xAA00AA, 0, 5}, {0x555555, 0, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearest_pc_colour_rgb(c.rgb, c.meant), c.nearest) << std::hex << c.rgb;
}

TEST(FrameEncoder, PaletteValuesMeanTheirStandardColourElseTheirHue) {
    for (int k = 0; k < 16; ++k) EXPECT_EQ(meant_pc_colour(pc::default_palette[k]), k);
    // In a register value bits 0 to 2 are blue, green and red at two thirds, and bits 3 to 5 the
    // same at one third. Hue comes from either group: 0x0C is strong red with weak blue, so
    // magenta (5), and 0x09 is both blues, so 1.
    const struct {
        uint8_t value;
        int meant;
    } cases[] = {{0x08, 1}, {0x10, 2}, {0x20, 4}, {0x28, 5}, {0x06, 6}, {0x09, 1}, {0x0C, 5}};
    for (const auto& c : cases) EXPECT_EQ(meant_pc_colour(c.value), c.meant) << int(c.value);
}

// The EGA's dark blue background (register 0x08) in 16 colours is blue, not black.
TEST(FrameEncoder, DarkBlueBackgroundIsBlueInSixteenColours) {
    TextFrame before = uniform(0x07);
    TerminalState state;
    encode_frame(nullptr, before, ColourMode::ansi16, state);
    TextFrame after = before;
    // The register gives 0x000055, as near to black as to blue, so the hue decides. The cells of
    // attribute 0x07 don't use colour 1 and are not sent again.
    after.palette[1] = 0x08;
    set(after, 0, 0, 0x1F, 'x');
    EXPECT_EQ(encode_frame(&before, after, ColourMode::ansi16, state), "\x1b[1H\x1b[97;44mx");
}

// Row 0 is all A and row 24 all Y, so no two rows share a cell. Whatever likeness a test needs is
// what it adds itself.
TextFrame numbered_rows() {
    TextFrame f = uniform(0x79);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column)
            set(f, row, column, 0x79, static_cast<uint8_t>('A' + row));
    }
    return f;
}

TEST(FrameEncoder, RowLeftOutIsOneMostLikeARowBesideIt) {
    const struct {
        const char* what;
        // Changes a freshly numbered frame, so the cases don't affect one another.
        std::function<void(TextFrame&)> make;
        int row;
    } cases[] = {
        {"blank screen: above the help line", [](TextFrame& f) { f = uniform(0x79); }, 21},
        {"three blank rows 20-22",
         [](TextFrame& f) {
             for (int row : {20, 21, 22})
                 for (int column = 0; column < 80; ++column) set(f, row, column, 0x79, ' ');
         },
         21},
        {"two rows alike, 5 and 6",
         [](TextFrame& f) {
             // G is the letter of row 6, so rows 5 and 6 become equal, and the lower of the two is
             // the one left out.
             for (int column = 0; column < 80; ++column) set(f, 5, column, 0x79, 'G');
         },
         6},
        {"rows 9 and 10 one cell apart",
         [](TextFrame& f) {
             // Starts at column 1, so row 9 keeps its J in column 0 and matches row 10 in 79 of 80
             // cells. Likeness is a matter of degree, and rows needn't be equal to be chosen.
             for (int column = 1; column < 80; ++column) set(f, 9, column, 0x79, 'K');
         },
         10},
        {"only the frame rows alike: never the first or last",
         [](TextFrame& f) {
             // Row 1 becomes equal to row 0. As the first row can't be left out, the answer is row
             // 1.
             for (int column = 0; column < 80; ++column) set(f, 1, column, 0x79, 'A');
         },
         1},
    };
    for (const auto& c : cases) {
        TextFrame f = numbered_rows();
        c.make(f);
        EXPECT_EQ(row_to_leave_out(f), c.row) << c.what;
    }
}

TEST(FrameEncoder, LeftOutRowIsNotDrawnAndTheRowsBelowMoveUp) {
    const TextFrame f = numbered_rows();
    TerminalState state;
    const std::string bytes = encode_frame(nullptr, f, ColourMode::ansi16, state, nullptr, 21);
    EXPECT_EQ(bytes.find('V'), std::string::npos) << "row 21 drawn";
    EXPECT_NE(bytes.find("\x1b[21HU"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[22HW"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[24HY"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[25H"), std::string::npos) << "a 25th row drawn";
    // A change in the row left out sends nothing, one below it goes one row up.
    TextFrame g = f;
    set(g, 21, 4, 0x79, 'x');
    set(g, 23, 4, 0x79, 'y');
    EXPECT_EQ(encode_frame(&f, g, ColourMode::ansi16, state, nullptr, 21), "\x1b[23;5Hy");
}

// The cell words are the same in both frames; only the colour behind number 1 differs. The
// comparison must therefore go by the colours shown, or the change would be missed. The background
// stays black, so only the foreground is sent.
TEST(FrameEncoder, PaletteChangeRedrawsTheCellsOfThatColourOnly) {
    TerminalState state;
    TextFrame before = uniform(0x07);
    set(before, 5, 5, 0x01, 'b');
    encode_frame(nullptr, before, ColourMode::truecolor, state);
    TextFrame after = before;
    after.palette[1] = 0x3C;  // colour 1 shown as light red
    const std::string bytes = encode_frame(&before, after, ColourMode::truecolor, state);
    EXPECT_EQ(bytes, "\x1b[6;6H\x1b[38;2;255;85;85mb");
}

TEST(FrameEncoder, BlinkBitFollowsTheModeControlRegister) {
    TerminalState state;
    TextFrame before = uniform(0x07);
    set(before, 0, 0, 0x9F, '*');
    encode_frame(nullptr, before, ColourMode::ansi16, state);
    TextFrame after = before;
    // No cell changes here either. The top bit of 0x9F turns from blinking into a bright
    // background, so blue (44) becomes light blue (104) and the cell is sent again. The pen was
    // last at 0x07, which doesn't blink, so no reset is needed.
    after.blink_enabled = false;
    EXPECT_EQ(encode_frame(&before, after, ColourMode::ansi16, state), "\x1b[1H\x1b[97;104m*");
}

// A first value that names 24-bit colour outranks the terminal's name, as with tmux-256color.
// Otherwise the name decides, and with neither given the result is the most modest mode, 8
// colours.
TEST(FrameEncoder, ColourModeFromEnvironment) {
    EXPECT_EQ(colour_mode_from_environment("truecolor", "xterm-256color"), ColourMode::truecolor);
    EXPECT_EQ(colour_mode_from_environment("24bit", nullptr), ColourMode::truecolor);
    EXPECT_EQ(colour_mode_from_environment(nullptr, "xterm-256color"), ColourMode::ansi256);
    EXPECT_EQ(colour_mode_from_environment(nullptr, "tmux-256color"), ColourMode::ansi256);
    EXPECT_EQ(colour_mode_from_environment("truecolor", "tmux-256color"), ColourMode::truecolor);
    EXPECT_EQ(colour_mode_from_environment(nullptr, "xterm"), ColourMode::ansi16);
    EXPECT_EQ(colour_mode_from_environment("", "screen"), ColourMode::ansi16);
    EXPECT_EQ(colour_mode_from_environment(nullptr, "linux"), ColourMode::ansi8);
    EXPECT_EQ(colour_mode_from_environment(nullptr, "vt100"), ColourMode::ansi8);
    EXPECT_EQ(colour_mode_from_environment(nullptr, nullptr), ColourMode::ansi8);
}

TEST(CodePage866, GlyphsAsThePcShowsThem) {
    // Bytes below 0x20 are pictures here, not control codes. The small Cyrillic letters are in two
    // runs with the shades, lines and blocks between them: 0xAF is the letter before 0xE0, so one
    // fixed offset can't map them all.
    const struct {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x1B, U'\u2190'},
                 {0x1F, U'\u25BC'}, {'A', U'A'},       {0x7F, U'\u2302'}, {0x80, U'\u0410'},
                 {0x9F, U'\u042F'}, {0xA0, U'\u0430'}, {0xAF, U'\u043F'}, {0xB0, U'\u2591'},
                 {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
                 {0xDF, U'\u2580'}, {0xE0, U'\u0440'}, {0xEF, U'\u044F'}, {0xF0, U'\u0401'},
                 {0xF1, U'\u0451'}, {0xFC, U'\u2116'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
    for (const auto& c : cases) EXPECT_EQ(pc::cp866_to_unicode(c.byte), c.glyph) << int(c.byte);
}

TEST(CodePage866, UpperHalfRoundTrips) {
    // The counter is an int because a byte would wrap from 0xFF to 0 and never end the loop.
    // Passing for all 128 values also shows that no two of them share a glyph. The lower half
    // couldn't pass: 0x00 is shown as a space, which is already byte 0x20.
    for (int b = 0x80; b <= 0xFF; ++b) {
        EXPECT_EQ(pc::unicode_to_cp866(pc::cp866_to_unicode(static_cast<uint8_t>(b))), b) << b;
    }
    EXPECT_FALSE(pc::unicode_to_cp866(U'\u00E9'));
}

TEST(CodePage866, Utf8) {
    std::string s;
    // One character for each length of UTF-8, from 1 to 4 bytes, added to the same string, so 10
    // bytes in all. This also checks that the call appends and does not replace what is there.
    for (char32_t c : {U'A', U'\u00A0', U'\u2554', U'\U0001F600'}) pc::append_utf8(s, c);
    EXPECT_EQ(s, "A\xc2\xa0\xe2\x95\x94\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace host::vt

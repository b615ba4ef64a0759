// The start-up questions to the terminal: which are asked where, what the answers say, and what
// the host makes of them.
#include "host/vt/probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace host::vt {
namespace {

// Each row gives scan_answers one buffer as it might be read from the terminal, replies and
// keystrokes mixed. Replies it recognises become fields and the bytes left over go to other in the
// order they came, so "ab", a reply and an Up key leave "ab" joined to the Up key.
TEST(Probe, AnswersAreReadAndTypedKeysKept) {
    // complete is true just in the rows holding a whole device attributes reply, ESC [ ? ... c.
    // The two unfinished rows must keep their partial bytes in other, so nothing is lost while the
    // rest of the reply is still on its way.
    const struct {
        const char* what;
        std::string bytes;
        bool complete, kitty, sixel;
        std::string other;
    } cases[] = {
        {"kitty and sixel", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", true, true, true, ""},
        {"sixel only", "\x1b[?64;1;2;4;6;9;15;18;21;22c", true, false, true, ""},
        {"neither", "\x1b[?62;22c", true, false, false, ""},
        {"40 is not 4", "\x1b[?64;40c", true, false, false, ""},
        {"kitty refusal", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?1;2c", true, false, false, ""},
        {"keys typed meanwhile", "ab\x1b[?1;2c\x1b[A", true, false, false, "ab\x1b[A"},
        {"a mouse report meanwhile", "\x1b[<35;10;5M\x1b[?1;2c", true, false, false,
         "\x1b[<35;10;5M"},
        {"unfinished", "\x1b[?62;4", false, false, false, "\x1b[?62;4"},
        {"unfinished string", "\x1bP1$r0;38", false, false, false, "\x1bP1$r0;38"},
        {"no answer", "", false, false, false, ""},
    };
    for (const auto& c : cases) {
        const TerminalAnswers a = scan_answers(c.bytes);
        EXPECT_EQ(a.complete, c.complete) << c.what;
        EXPECT_EQ(a.kitty_graphics, c.kitty) << c.what;
        // Sixel is parameter 4 of the device attributes, compared as a whole number: 62;4;22 has
        // it, while 64;40 does not, although a 4 appears in its text.
        EXPECT_EQ(a.sixel, c.sixel) << c.what;
        EXPECT_EQ(a.other, c.other) << c.what;
    }
}

TEST(Probe, WhatEachAnswerSays) {
    // As xterm 379 answers the first round (window sizes withheld, as by default).
    const TerminalAnswers xterm = scan_answers(
        "\x1b[1;2R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;22;28c");
    // The cursor report is row;column, so 1;2 gives column 2. The traits test below depends on
    // this number: column 2 goes with a UTF-8 terminal, column 3 with one that is not.
    EXPECT_EQ(xterm.cursor_column, 2);
    EXPECT_EQ(xterm.direct_colour, true);
    EXPECT_EQ(xterm.terminal_type, 41);
    EXPECT_FALSE(xterm.cell);
    // No answer must stay distinct from an answer of 0, because a reply of zero flags already
    // proves that the terminal knows the keyboard protocol.
    EXPECT_FALSE(xterm.keyboard_flags);
    // Every reply above has to be consumed, since whatever stays in other counts as typed keys.
    EXPECT_EQ(xterm.other, "");
    // A terminal that tells everything, colours reported with semicolons.
    const TerminalAnswers all = scan_answers(
        "\x1b[1;3R\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[6;22;10t\x1b[4;550;800t\x1b[?1u\x1b[>1;2;0c"
        "\x1b[?62;4c");
    EXPECT_EQ(all.cursor_column, 3);
    EXPECT_EQ(all.direct_colour, true);
    // The terminal reports height before width, and PixelSize holds width first: 6;22;10 becomes
    // 10x22, and likewise 4;550;800 becomes 800x550 below.
    EXPECT_EQ(all.cell, (PixelSize{10, 22}));
    EXPECT_EQ(all.window, (PixelSize{800, 550}));
    EXPECT_EQ(all.keyboard_flags, 1);
    EXPECT_EQ(all.other, "");
    // A palette colour in place of the one set, and a refused request.
    EXPECT_EQ(scan_answers("\x1bP1$r0;38;5;16m\x1b\\").direct_colour, false);
    // A refused request carries no colour at all, yet it reads the same as a palette colour: no
    // direct colour.
    EXPECT_EQ(scan_answers("\x1bP0$r\x1b\\").direct_colour, false);
    EXPECT_EQ(scan_answers("\x1b[>84;0;0c").terminal_type, 84);
    EXPECT_FALSE(scan_answers("\x1b[6;0;0t").cell) << "a cell of no pixels is no answer";
}

// Whatever is at the other end of the pty may answer any size: only what a real screen can be
// is believed (a cell up to 64x128 pixels, a text area up to 16384 each way).
TEST(Probe, SizesNoScreenHasAreNotBelieved) {
    struct Case {
        const char* answer;
        std::optional<PixelSize> cell, window;
    };
    // The rows sit on each limit and one pixel beyond it, height first: 128;64 is accepted, 129;64
    // is too tall and 16;65 too wide. 9999999999 does not fit in 32 bits, so it must not wrap
    // round to a believable height.
    const Case cases[] = {
        {"\x1b[6;128;64t", PixelSize{64, 128}, std::nullopt},
        {"\x1b[6;129;64t", std::nullopt, std::nullopt},
        {"\x1b[6;16;65t", std::nullopt, std::nullopt},
        {"\x1b[6;65535;65535t", std::nullopt, std::nullopt},
        {"\x1b[4;16384;16384t", std::nullopt, PixelSize{16384, 16384}},
        {"\x1b[4;99999;99999t", std::nullopt, std::nullopt},
        {"\x1b[4;400;16385t", std::nullopt, std::nullopt},
        {"\x1b[4;9999999999;1t", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const TerminalAnswers a = scan_answers(c.answer);
        // Adding 1 skips the escape character, so a failure message prints the sequence as text
        // instead of sending it to the developer's terminal.
        EXPECT_EQ(a.cell, c.cell) << c.answer + 1;
        EXPECT_EQ(a.window, c.window) << c.answer + 1;
        // A size that is not believed is still a reply: it is dropped, not handed on as
        // keystrokes.
        EXPECT_EQ(a.other, "") << c.answer + 1;
    }
    // The tty's own word (TIOCGWINSZ) is weighed alike.
    EXPECT_EQ(believed_text_area(1920, 1080), (PixelSize{1920, 1080}));
    // Width comes first here, and one bad side rejects the whole size: a width of 0 or a height of
    // 16385 is enough.
    EXPECT_FALSE(believed_text_area(65535, 65535));
    EXPECT_FALSE(believed_text_area(0, 1080));
    EXPECT_FALSE(believed_text_area(1920, 16385));
}

TEST(Probe, TheConsoleIsAskedOnlyWhatItAnswersQuietly) {
    const std::string console = first_questions("linux");
    EXPECT_EQ(console.find("\x1bP"), std::string::npos);
    // The size questions end in t (ESC [16t, ESC [14t). Looking for the bare letter rules out
    // both, and anything else containing a t.
    EXPECT_EQ(console.find("t"), std::string::npos);
    EXPECT_NE(console.find("\x1b[6n"), std::string::npos);
    // The device attributes question must come last. Its reply is what sets complete, so a
    // terminal that answers in order has by then dealt with every earlier question.
    EXPECT_TRUE(console.ends_with("\x1b[c"));
    const std::string xterm = first_questions("xterm-256color");
    for (const char* q :
         {"\x1b[6n", "\x1bP$qm\x1b\\", "\x1b[16t", "\x1b[14t", "\x1b[?u", "\x1b[>c"})
        EXPECT_NE(xterm.find(q), std::string::npos) << q;
    EXPECT_TRUE(xterm.ends_with("\x1b[c"));
    // The first round never carries the query that tmux would show as a title.
    EXPECT_EQ(xterm.find("\x1b_G"), std::string::npos);
}

TEST(Probe, TheKittyQueryOnlyWhereNothingWouldShowIt) {
    // These four are answers to the first round, on which the decision to send the kitty query
    // rests. In the secondary attributes reply, the first number names the kind of terminal: 84
    // for tmux and 83 for screen.
    const TerminalAnswers terminal = scan_answers("\x1b[>1;2;0c\x1b[?62c");
    const TerminalAnswers tmux = scan_answers("\x1b[>84;0;0c\x1b[?1;2;4c");
    const TerminalAnswers screen = scan_answers("\x1b[>83;40900;0c\x1b[?1;2c");
    const TerminalAnswers silent = scan_answers("");
    struct Case {
        const char* what;
        // A reference, so the answers scanned above must outlive the table.
        const TerminalAnswers& answers;
        const char* term;
        bool multiplexer, asked;
    };
    // Any single sign of a multiplexer is enough to hold the query back: its answer, the
    // environment flag or TERM. The TERM rows carry suffixes, so comparing for exactly "tmux" or
    // "screen" would miss them. In the last row TERM raises no objection, but a terminal that
    // answered nothing is not asked more.
    const Case cases[] = {
        {"a terminal", terminal, "xterm-kitty", false, true},
        {"tmux by its answer", tmux, "xterm-256color", false, false},
        {"screen by its answer", screen, "xterm", false, false},
        {"tmux by the environment", terminal, "xterm", true, false},
        {"tmux by TERM", terminal, "tmux-256color", false, false},
        {"screen by TERM", terminal, "screen.xterm-256color", false, false},
        {"the Linux console", terminal, "linux", false, false},
        {"no answer at all", silent, "xterm", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(may_ask_kitty_question(c.answers, c.term, c.multiplexer), c.asked) << c.what;
}

TEST(Probe, TraitsFromTheAnswersOverTheEnvironment) {
    const TerminalAnswers utf8_direct =
        scan_answers("\x1b[1;2R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;4c");
    const TerminalAnswers eight_bit = scan_answers("\x1b[1;3R\x1b[?64c");
    const TerminalAnswers silent = scan_answers("");
    const TerminalAnswers kitty = scan_answers("\x1b_Gi=31;OK\x1b\\\x1b[?64c");
    // Stands for a second round that brought no answers, as when the kitty query was not sent.
    const TerminalAnswers none;
    // As mlterm 3.9 answers (its colour asked back as a palette one).
    const TerminalAnswers mlterm = scan_answers(
        "\x1b[1;2R\x1bP1$r0;38;5;16m\x1b\\\x1b[6;22;10t\x1b[4;528;800t\x1b[?1;3;0S"
        "\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c");
    struct Case {
        const char* what;
        const TerminalAnswers& first;
        const TerminalAnswers& second;
        // In order: TERM, COLORTERM and the name of the locale's character set. ANSI_X3.4-1968 is
        // plain ASCII, as the C locale reports it.
        TerminalEnvironment environment;
        ImageKind images;
        ColourMode colours;
        bool utf8;
        bool koi8;  // the locale's single-byte code page
    };
    // Answers outrank the environment: the first row is UTF-8 despite an ASCII locale, and the
    // fifth is not UTF-8 despite a UTF-8 one. Only silence lets the locale and COLORTERM decide.
    // mlterm reports a palette colour yet must get truecolor, also under TERM=xterm, so its
    // answers have to settle that and not the name in TERM.
    const Case cases[] = {
        {"xterm -ti vt340 with LANG=C",
         utf8_direct,
         none,
         {"xterm", "", "ANSI_X3.4-1968"},
         ImageKind::sixel,
         ColourMode::truecolor,
         true,
         false},
        {"kitty",
         utf8_direct,
         kitty,
         {"xterm-kitty", "truecolor", "UTF-8"},
         ImageKind::kitty,
         ColourMode::truecolor,
         true,
         false},
        {"non-UTF-8 terminal, C locale",
         eight_bit,
         none,
         {"xterm", "", "ANSI_X3.4-1968"},
         ImageKind::symbols,
         ColourMode::ansi16,
         false,
         false},
        {"non-UTF-8 terminal, KOI8-R locale",
         eight_bit,
         none,
         {"xterm", "", "KOI8-R"},
         ImageKind::symbols,
         ColourMode::ansi16,
         false,
         true},
        {"non-UTF-8 terminal, UTF-8 locale",
         eight_bit,
         none,
         {"xterm", "", "UTF-8"},
         ImageKind::symbols,
         ColourMode::ansi16,
         false,
         false},
        {"no answers: the locale, COLORTERM",
         silent,
         none,
         {"xterm", "24bit", "UTF-8"},
         ImageKind::symbols,
         ColourMode::truecolor,
         true,
         false},
        {"mlterm",
         mlterm,
         none,
         {"mlterm", "", "UTF-8"},
         ImageKind::sixel,
         ColourMode::truecolor,
         true,
         false},
        {"mlterm with TERM=xterm",
         mlterm,
         none,
         {"xterm", "", "UTF-8"},
         ImageKind::sixel,
         ColourMode::truecolor,
         true,
         false},
        {"no answers, console",
         silent,
         none,
         {"linux", "", "UTF-8"},
         ImageKind::symbols,
         ColourMode::ansi8,
         true,
         false},
    };
    for (const Case& c : cases) {
        const TerminalTraits t = traits_of(c.first, c.second, c.environment);
        EXPECT_EQ(t.images, c.images) << c.what;
        EXPECT_EQ(t.colours, c.colours) << c.what;
        EXPECT_EQ(t.charset.is_utf8(), c.utf8) << c.what;
        // U+2500, the horizontal box line, exists in UTF-8 and KOI8-R but not in ASCII. That tells
        // the KOI8-R row from the other non-UTF-8 rows, where is_utf8 is false as well.
        EXPECT_EQ(t.charset.has(U'\u2500'), c.utf8 || c.koi8) << c.what;
        // None of the rows contains a keyboard flags reply (ESC [ ? ... u), so the protocol must
        // stay off.
        EXPECT_FALSE(t.keyboard_protocol) << c.what;
    }
    EXPECT_TRUE(
        traits_of(scan_answers("\x1b[?0u\x1b[?64c"), none, {"foot", "", "UTF-8"}).keyboard_protocol)
        << "answering the query is enough, whatever flags are in force";
}

// The largest sixel image: as the terminal says (XTSMGRAPHICS), a safe 1000x1000 where a sixel
// terminal says nothing or refuses, and none where there are no sixel images.
TEST(Probe, SixelLimitAsSaidElseASafeOne) {
    // This reply gives width before height, unlike the window reports: 2560;1440 is 2560 wide. An
    // oversized limit is cut down to largest_text_area instead of being discarded, and a valid
    // limit is ignored when the attributes lack sixel.
    const struct {
        const char* what;
        std::string answers;
        std::optional<PixelSize> limit;
    } cases[] = {
        {"xterm's default", "\x1b[?2;0;1000;1000S\x1b[?64;4c", PixelSize{1000, 1000}},
        {"a larger maxGraphicSize", "\x1b[?2;0;2560;1440S\x1b[?64;4c", PixelSize{2560, 1440}},
        {"mlterm says nothing", "\x1b[?63;1;2;3;4;7;29c", unsaid_sixel_limit},
        {"an error status", "\x1b[?2;3;0S\x1b[?64;4c", unsaid_sixel_limit},
        {"a size of nothing", "\x1b[?2;0;0;0S\x1b[?64;4c", unsaid_sixel_limit},
        {"beyond any screen", "\x1b[?2;0;99999;99999S\x1b[?64;4c",
         PixelSize{largest_text_area, largest_text_area}},
        {"no sixel", "\x1b[?2;0;1000;1000S\x1b[?64c", std::nullopt},
    };
    for (const auto& c : cases) {
        const TerminalAnswers a = scan_answers(c.answers);
        EXPECT_EQ(a.other, "") << c.what;
        EXPECT_EQ(traits_of(a, TerminalAnswers{}, {"xterm", "", "UTF-8"}).image_limit, c.limit)
            << c.what;
    }
    // The limit is asked for in the first round, but not on the Linux console.
    EXPECT_NE(first_questions("xterm").find("\x1b[?2;1;0S"), std::string::npos);
    EXPECT_EQ(first_questions("linux").find("\x1b[?2;1;0S"), std::string::npos);
}

TEST(Probe, CellSizeFromTheBestAnswerThereIs) {
    struct Case {
        std::optional<PixelSize> answered, window;
        int columns, rows;
        PixelSize cell;
    };
    // Without a believable answered cell, the window is divided by the grid, rounding down: 484/80
    // and 329/25 give 6x13, the border's 4 spare pixels vanishing. The result is weighed like an
    // answered cell: 5120x3200 gives exactly 64x128 and passes, 40/80 gives 0 and falls back to
    // 8x16. The same 16384x16384 window fails at 80x25 but gives 16x16 at 1000x1000.
    const Case cases[] = {
        {PixelSize{10, 22}, PixelSize{1, 1}, 80, 25, {10, 22}},
        {std::nullopt, PixelSize{484, 329}, 80, 25, {6, 13}},  // xterm's, border included
        {std::nullopt, PixelSize{964, 604}, 80, 25, {12, 24}},
        {std::nullopt, std::nullopt, 80, 25, {8, 16}},
        {PixelSize{0, 16}, std::nullopt, 80, 25, {8, 16}},
        {std::nullopt, PixelSize{40, 20}, 80, 25, {8, 16}},  // less than a pixel a cell
        // Sizes no real screen has are not believed, however they came.
        {PixelSize{64, 128}, std::nullopt, 80, 25, {64, 128}},
        {PixelSize{65535, 65535}, std::nullopt, 80, 25, {8, 16}},
        {PixelSize{65, 16}, std::nullopt, 80, 25, {8, 16}},
        {std::nullopt, PixelSize{5120, 3200}, 80, 25, {64, 128}},
        {std::nullopt, PixelSize{65535, 65535}, 80, 25, {8, 16}},
        {std::nullopt, PixelSize{16384, 16384}, 80, 25, {8, 16}},  // a cell of 204x655
        {std::nullopt, PixelSize{16384, 16384}, 1000, 1000, {16, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell_size(c.answered, c.window, c.columns, c.rows), c.cell);
}

}  // namespace
}  // namespace host::vt

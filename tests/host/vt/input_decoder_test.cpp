// Tables of tty byte sequences and the BIOS key words, mouse counts and signals they give.
#include "host/vt/input_decoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/vt/charset.h"
#include "key_words.h"
#include "utf8_cases.h"

namespace host::vt {
namespace {

// The two stages together, as the terminal host runs them.
class Decoding {
  public:
    // Both stages keep their state between calls, so one object has to see the whole stream in
    // order: an unfinished sequence waits here for its next bytes, and mouse motion is counted
    // from the report before it. A test that wants a clean start makes a new object.
    std::vector<InputEvent> feed(std::string_view bytes, int64_t now_ms) {
        return translator_.translate(decoder_.feed(bytes, now_ms));
    }
    // Settles what is still pending once the silence has lasted long enough. The events go through
    // the same translator as those of feed, so the two calls give one continuous stream.
    std::vector<InputEvent> expire(int64_t now_ms) {
        return translator_.translate(decoder_.expire(now_ms));
    }
    // Only the decoder ever waits, so its deadline is the deadline of the pair. Empty means that
    // no bytes are held back, which the tests use as their check for a finished sequence.
    std::optional<int64_t> deadline_ms() const { return decoder_.deadline_ms(); }
    // Has to come before the first feed of bytes from that code set, since until then bytes are
    // read as UTF-8.
    void read_code_set(const TerminalCharset& charset) {
        decoder_.read_single_byte_code_set(charset.high_byte_characters());
    }

  private:
    InputDecoder decoder_;
    InputTranslator translator_;
};

// One event as text: "1e61" a key word, "4800c" with Ctrl, "m8,-16" motion ("mc" with Ctrl),
// "p" a left press ("pc" with Ctrl), "s2" a signal.
std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        // The separator goes before every event but the first, so no events at all give an empty
        // string. The tables write a dropped sequence as "" for that reason.
        if (!out.empty()) out.push_back(' ');
        // Emptied for every event. A key is appended straight to the result and leaves this buffer
        // empty, so the shared append after the switch then adds nothing.
        char text[32] = "";
        switch (e.kind) {
            case InputEvent::Kind::key:
                out += test_support::describe(e.key);
                break;
            case InputEvent::Kind::mouse_motion:
                // The counts are signed pixel steps. In the tables one cell is 8 across and 16
                // down, so a move from cell 10,5 to 12,4 reads "m16,-16".
                std::snprintf(text, sizeof text, "m%s%d,%d", e.ctrl ? "c" : "", e.dx, e.dy);
                break;
            case InputEvent::Kind::left_press:
                std::snprintf(text, sizeof text, "p%s", e.ctrl ? "c" : "");
                break;
            case InputEvent::Kind::signal:
                // The number is the platform's own, which is why the tables build their expected
                // text from SIGINT and its like instead of writing digits.
                std::snprintf(text, sizeof text, "s%d", e.signal);
                break;
        }
        out += text;
    }
    return out;
}

// One row: the bytes a terminal sends and the events expected in the notation of describe. The
// row's name is printed when a check fails.
struct Case {
    const char* what;
    std::string bytes;
    std::string events;
};

// Three tests share these rows: read whole, read byte by byte, and cut short at every point. A new
// row must therefore be complete without any silence after it. Key words are the scan code, then
// the character: "1e61" is scan code 1e with 'a' (61). The modifier parameter is one more than a
// sum of Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl; in mouse reports Ctrl adds 16, so motion 35
// becomes 51. Literals such as "\x1b" "d" are split because a hex escape would otherwise take the
// following hex digit into itself.
const std::vector<Case> complete_sequences = {
    {"lower letter", "a", "1e61"},
    {"upper letter", "D", "2044"},
    {"digit", "7", "0837"},
    {"space", " ", "3920"},
    {"punctuation", ".,/", "342e 332c 352f"},
    {"Enter", "\r", "1c0d"},
    {"Ctrl+Enter", "\n", "1c0ac"},
    {"Backspace as DEL", "\x7f", "0e08"},
    {"Backspace as BS", "\b", "0e08"},
    {"Tab", "\t", "0f09"},
    {"Shift+Tab", "\x1b[Z", "0f00"},
    {"Ctrl+A", "\x01", "1e01c"},
    {"Ctrl+C is SIGINT", "\x03", "s" + std::to_string(SIGINT)},
    {"Ctrl+Z is SIGTSTP", "\x1a", "s" + std::to_string(SIGTSTP)},
    {"Ctrl+backslash is SIGQUIT", "\x1c", "s" + std::to_string(SIGQUIT)},
    {"Cyrillic small short i", "\xd0\xb9", "10a9"},
    {"Cyrillic capital ya", "\xd0\xaf", "2c9f"},
    {"Cyrillic er", "\xd1\x80", "23e0"},
    {"Cyrillic yo", "\xd1\x91", "29f1"},
    {"Cyrillic name", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", "3088 20a2 21a0 15ad"},
    {"letter outside the code page", "\xc3\xa9", ""},
    {"euro sign", "\xe2\x82\xac", ""},
    {"emoji", "\xf0\x9f\x98\x80", ""},
    {"box drawing the code page holds", "\xe2\x95\x94", "00c9"},
    {"xterm up", "\x1b[A", "4800"},
    {"xterm down", "\x1b[B", "5000"},
    {"xterm right", "\x1b[C", "4d00"},
    {"xterm left", "\x1b[D", "4b00"},
    {"application up", "\x1bOA", "4800"},
    {"application down", "\x1bOB", "5000"},
    {"application right", "\x1bOC", "4d00"},
    {"application left", "\x1bOD", "4b00"},
    {"xterm home", "\x1b[H", "4700"},
    {"xterm end", "\x1b[F", "4f00"},
    {"application home", "\x1bOH", "4700"},
    {"application end", "\x1bOF", "4f00"},
    {"VT220 home", "\x1b[1~", "4700"},
    {"VT220 insert", "\x1b[2~", "5200"},
    {"VT220 delete", "\x1b[3~", "5300"},
    {"VT220 end", "\x1b[4~", "4f00"},
    {"VT220 page up", "\x1b[5~", "4900"},
    {"VT220 page down", "\x1b[6~", "5100"},
    {"rxvt home", "\x1b[7~", "4700"},
    {"rxvt end", "\x1b[8~", "4f00"},
    {"F1 SS3", "\x1bOP", "3b00"},
    {"F2 SS3", "\x1bOQ", "3c00"},
    {"F3 SS3", "\x1bOR", "3d00"},
    {"F4 SS3", "\x1bOS", "3e00"},
    {"F1 VT220", "\x1b[11~", "3b00"},
    {"F4 VT220", "\x1b[14~", "3e00"},
    {"F5", "\x1b[15~", "3f00"},
    {"F6", "\x1b[17~", "4000"},
    {"F7", "\x1b[18~", "4100"},
    {"F8", "\x1b[19~", "4200"},
    {"F9", "\x1b[20~", "4300"},
    {"F10", "\x1b[21~", "4400"},
    {"F11", "\x1b[23~", "8500"},
    {"F12", "\x1b[24~", "8600"},
    {"F1 Linux console", "\x1b[[A", "3b00"},
    {"F5 Linux console", "\x1b[[E", "3f00"},
    {"F1 with Shift", "\x1b[1;2P", "5400"},
    {"F1 with Ctrl", "\x1b[1;5P", "5e00c"},
    {"F12 with Alt", "\x1b[24;3~", "8c00"},
    {"Ctrl+Left xterm", "\x1b[1;5D", "7300c"},
    {"Ctrl+Right xterm", "\x1b[1;5C", "7400c"},
    {"Ctrl+Home xterm", "\x1b[1;5H", "7700c"},
    {"Ctrl+End xterm", "\x1b[1;5F", "7500c"},
    {"Ctrl+Home VT220", "\x1b[1;5~", "7700c"},
    {"Ctrl+End VT220", "\x1b[4;5~", "7500c"},
    {"Ctrl+Delete", "\x1b[3;5~", "9300c"},
    {"Ctrl+Left old xterm", "\x1bO5D", "7300c"},
    {"Ctrl+Left rxvt", "\x1bOd", "7300c"},
    {"Ctrl+Right rxvt", "\x1bOc", "7400c"},
    {"Ctrl+Home rxvt", "\x1b[7^", "7700c"},
    {"Ctrl+End rxvt", "\x1b[8^", "7500c"},
    {"Shift+Home rxvt", "\x1b[7$", "4700"},
    {"Shift+Up rxvt", "\x1b[a", "4800"},
    {"Shift+Right xterm", "\x1b[1;2C", "4d00"},
    {"Alt+Up xterm", "\x1b[1;3A", "9800"},
    {"Alt+Up rxvt", "\x1b\x1b[A", "9800"},
    {"Alt+D",
     "\x1b"
     "d",
     "2000"},
    {"Alt+Shift+D",
     "\x1b"
     "D",
     "2000"},
    {"Alt+1",
     "\x1b"
     "1",
     "7800"},
    {"Alt+0",
     "\x1b"
     "0",
     "8100"},
    {"keypad Enter", "\x1bOM", "1c0d"},
    {"two keys in one read", "\x1b[A\x1b[B", "4800 5000"},
    {"sequence then letter", "\x1b[3~x", "5300 2d78"},
    {"mouse motion", "\x1b[<35;10;5M\x1b[<35;12;4M", "m16,-16"},
    {"mouse motion with Ctrl", "\x1b[<35;10;5M\x1b[<51;11;5M", "mc8,0"},
    {"urxvt motion, sideways", "\x1b[<31;10;5M\x1b[<31;12;5M", "m16,0"},
    {"urxvt motion, down then left", "\x1b[<31;10;5M\x1b[<31;10;6M\x1b[<31;9;6M", "m0,16 m-8,0"},
    {"urxvt press after motion", "\x1b[<31;10;5M\x1b[<0;10;5M\x1b[<0;10;5m", "p"},
    {"first report only places", "\x1b[<35;40;12M", ""},
    {"left press", "\x1b[<0;12;4M", "p"},
    {"left press at a new cell", "\x1b[<35;10;5M\x1b[<0;11;7M", "m8,32 p"},
    {"left release", "\x1b[<0;12;4m", ""},
    {"drag is motion only", "\x1b[<32;3;3M\x1b[<32;4;3M", "m8,0"},
    {"right press", "\x1b[<2;12;4M", ""},
    {"middle press", "\x1b[<1;12;4M", ""},
    {"wheel", "\x1b[<64;12;4M", ""},
    {"extra button 8", "\x1b[<128;12;4M", ""},
    {"left press with Ctrl", "\x1b[<16;12;4M", "pc"},
    {"Esc just before a mouse report", "\x1b\x1b[<35;10;5M\x1b[<35;11;5M", "011b m8,0"},
    {"Esc just before a left press", "\x1b\x1b[<0;12;4M", "011b p"},
    {"X10 mouse press", std::string("\x1b[M") + char(32) + char(33 + 5) + char(33 + 2), "p"},
    // The progressive keyboard enhancement with disambiguation: Esc at once, Ctrl and Alt keys.
    {"enhanced Esc", "\x1b[27u", "011b"},
    {"enhanced Esc pressed, with its event type", "\x1b[27;1:1u", "011b"},
    {"enhanced Ctrl+C is SIGINT", "\x1b[99;5u", "s" + std::to_string(SIGINT)},
    {"enhanced Ctrl+Z is SIGTSTP", "\x1b[122;5u", "s" + std::to_string(SIGTSTP)},
    {"enhanced Ctrl+backslash is SIGQUIT", "\x1b[92;5u", "s" + std::to_string(SIGQUIT)},
    {"enhanced Ctrl+A", "\x1b[97;5u", "1e01c"},
    {"enhanced Alt+D", "\x1b[100;3u", "2000"},
    {"enhanced Enter with Ctrl", "\x1b[13;5u", "1c0ac"},
    {"enhanced Backspace", "\x1b[127u", "0e08"},
    {"enhanced Cyrillic letter", "\x1b[1081u", "10a9"},
    {"enhanced keypad key is dropped", "\x1b[57399u", ""},
    {"keyboard enhancement reply", "\x1b[?1u", ""},
    {"device attributes reply", "\x1b[?62;4;22c", ""},
    {"private cursor position reply is no key", "\x1b[?12;40R", ""},
    {"kitty reply", "\x1b_Gi=31;OK\x1b\\", ""},
    {"OSC reply ended by BEL",
     "\x1b]11;rgb:0000/0000/0000\x07"
     "a",
     "1e61"},
    {"DCS reply then key",
     "\x1bP1$r0m\x1b\\"
     "b",
     "3062"},
    {"unknown CSI", "\x1b[99x", ""},
    // A sequence the decoder has no use for is dropped whole, whatever bytes it holds between
    // its start and its final byte: none of it is typed.
    {"minus in the modifiers", "\x1b[1;-5D", ""},
    {"minus before the count", "\x1b[-1A", ""},
    {"minus in a mouse report", "\x1b[<64;-5;-7M", ""},
    {"minus in a mouse motion", "\x1b[<35;-1;5M\x1b[<35;11;5M", ""},
    {"intermediate before the final", "\x1b[1;5 A", ""},
    {"cursor style set", "\x1b[2 q", ""},
    {"private reply with an intermediate", "\x1b[?1;2$y", ""},
    {"intermediate then parameters then key",
     "\x1b[ 1A"
     "x",
     "2d78"},
    {"kitty key release", "\x1b[97;1:3u", ""},
    {"kitty key release of Esc", "\x1b[27;1:3u", ""},
    {"kitty key repeat types again", "\x1b[97;1:2u", "1e61"},
    {"kitty release of an arrow", "\x1b[1;1:3A", ""},
    {"kitty press of an arrow", "\x1b[1;5:1A", "8d00c"},
    {"rxvt Shift+Insert still a key", "\x1b[2$", "5200"},
    {"broken CSI gives the breaking byte", "\x1b[12\x01", "1e01c"},
    {"stray continuation byte",
     "\x80"
     "a",
     "1e61"},
    {"cut-short UTF-8",
     "\xd0"
     "a",
     "1e61"},
};

// The characters typed, "?" for anything else.
std::string typed_characters(const std::vector<TerminalEvent>& events) {
    std::string out;
    for (const TerminalEvent& e : events) {
        // A character with Alt counts as something else, so an Esc wrongly joined to the next byte
        // shows up as "?". The cast keeps one byte, so the text tells characters apart only where
        // they fit in one.
        const bool plain = e.kind == TerminalEvent::Kind::character && !e.modifiers.alt;
        out.push_back(plain ? static_cast<char>(e.character) : '?');
    }
    return out;
}

TEST(InputDecoder, Utf8BoundaryCasesTypeWhatEveryHostTypes) {
    for (const test_support::Utf8Case& c : test_support::utf8_cases()) {
        InputDecoder whole;
        // The added "x" follows directly with no silence, so a sequence cut short at the end of
        // the case has to be settled by the next byte, and that byte must still be typed itself.
        EXPECT_EQ(typed_characters(whole.feed(c.bytes + "x", 0)), c.typed + "x") << c.what;
        // The bytes one read at a time, the last followed by silence.
        InputDecoder cut;
        // Gathers the events of all the reads in order, those from the closing silence included,
        // so the result compares with the case as a whole.
        std::vector<TerminalEvent> events;
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            // Time stands still at 0 over all the reads, so nothing here can be settled by
            // silence, only by the bytes.
            for (const TerminalEvent& e : cut.feed(c.bytes.substr(i, 1), 0)) events.push_back(e);
        }
        // Far beyond the escape timeout. A case that ends inside a character gives its last events
        // only here, since no further byte comes to settle it.
        for (const TerminalEvent& e : cut.expire(1000)) events.push_back(e);
        EXPECT_EQ(typed_characters(events), c.typed) << c.what << ", read byte by byte";
        EXPECT_FALSE(cut.deadline_ms()) << c.what;
    }
}

TEST(InputDecoder, CompleteSequencesInOneRead) {
    for (const Case& c : complete_sequences) {
        // A new decoder for each row, as a mouse position left by one row would turn the first
        // report of the next, which only places the pointer, into motion.
        Decoding decoder;
        EXPECT_EQ(describe(decoder.feed(c.bytes, 0)), c.events) << c.what;
        // Nothing has called expire, so each row must be ended by its own last byte. A deadline
        // here would mean that a real key waits for the timeout before it is seen.
        EXPECT_FALSE(decoder.deadline_ms()) << c.what << ": something left unfinished";
    }
}

// A terminal in a single-byte code set types its letters as single bytes: the same name gives
// the same keys as from a UTF-8 terminal, and a character the PC lacks is dropped alone.
TEST(InputDecoder, SingleByteCodeSetsTypeTheirOwnLetters) {
    // The first, third and fourth rows spell the same name in different code sets and so expect
    // the same key words, which are also those of the UTF-8 row "Cyrillic name". The last row has
    // a character that is dropped, and the letter and arrow after it must still come through.
    const struct {
        const char* codeset;
        std::string bytes;
        const char* events;
    } cases[] = {
        {"KOI8-R", "\xe9\xd7\xc1\xce", "3088 20a2 21a0 15ad"},
        {"KOI8-R", "\xca\xf1\xd2\xa3", "10a9 2c9f 23e0 29f1"},
        {"ISO-8859-5", "\xb8\xd2\xd0\xdd", "3088 20a2 21a0 15ad"},
        {"CP1251", "\xc8\xe2\xe0\xed", "3088 20a2 21a0 15ad"},
        {"KOI8-R",
         "\xbf"
         "a\x1b[A",
         "1e61 4800"},  // no copyright sign on the PC
    };
    for (const auto& c : cases) {
        const TerminalCharset charset = TerminalCharset::single_byte(c.codeset);
        // Stops the test when the conversion table is empty, so a system whose iconv lacks the
        // code set is reported as such and not as wrong keys.
        ASSERT_GT(charset.single_byte_size(), 0u) << c.codeset << " is not known to iconv";
        Decoding decoder;
        decoder.read_code_set(charset);
        EXPECT_EQ(describe(decoder.feed(c.bytes, 0)), c.events) << c.codeset;
        EXPECT_FALSE(decoder.deadline_ms()) << c.codeset << ": something left unfinished";
    }
    // Until told otherwise the bytes are UTF-8, which a KOI8-R byte is not.
    Decoding utf8;
    // Read as UTF-8, e9 wants continuation bytes but d7 is none, d7 is followed by c1, which is
    // never valid, and ce is left waiting for a second byte. So the four letters give no key at
    // all.
    EXPECT_EQ(describe(utf8.feed("\xe9\xd7\xc1\xce", 0)), "");
}

TEST(InputDecoder, SequencesSplitIntoSingleBytes) {
    for (const Case& c : complete_sequences) {
        Decoding decoder;
        std::vector<InputEvent> all;
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            // The clock moves one millisecond a byte and expire is never called. Every sequence
            // must be put together from state kept between reads and give the very events of a
            // single read.
            for (const InputEvent& e : decoder.feed(c.bytes.substr(i, 1), static_cast<int64_t>(i)))
                all.push_back(e);
        }
        EXPECT_EQ(describe(all), c.events) << c.what;
    }
}

TEST(InputDecoder, LoneEscapeAfterSilence) {
    Decoding decoder;
    EXPECT_EQ(describe(decoder.feed("\x1b", 100)), "");
    // Guards the dereference on the next line: an empty deadline would make it undefined.
    ASSERT_TRUE(decoder.deadline_ms());
    EXPECT_EQ(*decoder.deadline_ms(), 100 + InputDecoder::escape_timeout_ms);
    // These two times fix the timeout at 25 ms and the deadline as inclusive: fed at 100, the Esc
    // is still held at 124 and given at 125. A change to the constant needs these numbers changed
    // too.
    EXPECT_EQ(describe(decoder.expire(124)), "");
    EXPECT_EQ(describe(decoder.expire(125)), "011b");
    EXPECT_FALSE(decoder.deadline_ms());
}

TEST(InputDecoder, EscapeSettledBySilenceThenKeysAreNotASequence) {
    Decoding decoder;
    decoder.feed("\x1b", 0);
    EXPECT_EQ(describe(decoder.expire(30)), "011b");
    // The Esc has already been given as a key, so the same bytes that would have made an up arrow
    // are now a typed "[" (1a5b) and "A" (1e41).
    EXPECT_EQ(describe(decoder.feed("[A", 30)), "1a5b 1e41");
}

// Bytes that were readable came without a silence, however late the reader took them.
TEST(InputDecoder, BytesReadLateStillJoinTheSequence) {
    Decoding decoder;
    decoder.feed("\x1b", 0);
    // 800 ms is long past the deadline, yet the arrow is still made. Time alone settles nothing in
    // feed; only a call to expire does, so a caller should read what is waiting before it lets the
    // timeout run out.
    EXPECT_EQ(describe(decoder.feed("[A", 800)), "4800");
}

TEST(InputDecoder, SequenceJoinedAcrossReadsWithinTheTimeout) {
    Decoding decoder;
    decoder.feed("\x1b", 0);
    decoder.feed("[1;", 10);
    // Three reads make the one sequence ESC [ 1 ; 5 D, which is Ctrl+Left.
    EXPECT_EQ(describe(decoder.feed("5D", 20)), "7300c");
}

TEST(InputDecoder, TwoEscapesThenSilenceAreTwoEscapes) {
    Decoding decoder;
    decoder.feed("\x1b\x1b", 0);
    // The second Esc cannot be settled at once, because a doubled one may also begin a sequence
    // with Alt, as in "Alt+Up rxvt". One silence then gives both keys together.
    EXPECT_EQ(describe(decoder.expire(25)), "011b 011b");
}

TEST(InputDecoder, TruncatedSequencesAreDroppedAfterSilence) {
    for (const Case& c : complete_sequences) {
        // Tries every proper prefix of the row, from one byte to all but the last. Rows of a
        // single byte have none and are passed over.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            Decoding decoder;
            decoder.feed(c.bytes.substr(0, cut), 0);
            // The events are ignored on purpose: a prefix may rightly give an Esc or the first of
            // two keys. What matters is the state left behind.
            decoder.expire(1000);
            EXPECT_FALSE(decoder.deadline_ms()) << c.what << " cut at " << cut;
            // A plain "a" proves that state clean: a leftover Esc would turn it into Alt+A, and an
            // unended string would swallow it.
            EXPECT_EQ(describe(decoder.feed("a", 2000)), "1e61") << c.what << " cut at " << cut;
        }
    }
}

TEST(InputDecoder, OverlongAndUnendedSequencesDoNotSwallowInput) {
    Decoding decoder;
    // Five thousand digits are more than a decoder need hold, but the final "A" must still be
    // known as the end of the sequence, so that only the "b" after it is typed.
    EXPECT_EQ(describe(decoder.feed("\x1b[" + std::string(5000, '1') + "A" + "b", 0)), "3062");
    // A string that never ends is given up after the silence.
    decoder.feed("\x1bPq#0;2;0;0;0" + std::string(10000, '~'), 10);
    // Exactly the deadline for bytes fed at 10, which is enough since the deadline is inclusive.
    decoder.expire(10 + InputDecoder::escape_timeout_ms);
    EXPECT_EQ(describe(decoder.feed("c", 100)), "2e63");
}

// However the reads cut a long sequence, it decodes as one read would: the bytes held for an
// unfinished one are bounded without changing what it turns out to be.
TEST(InputDecoder, LongSequencesCutAnywhereDecodeAsOneRead) {
    // Each row ends in a "b" that has to be typed, which shows whether the decoder found the right
    // end of the sequence however much of it was held.
    const std::string long_sequences[] = {
        "\x1b[1;5" + std::string(100, ' ') + "A" + "b",     // intermediates: no key
        "\x1b[1;-" + std::string(100, '5') + "D" + "b",     // a parameter after one: no key
        "\x1b\x1b[" + std::string(100, '1') + "A" + "b",    // Meta before no key: an Esc
        "\x1b[" + std::string(100, '1') + "\x01" + "b",     // broken by a control byte
        "\x1b[<" + std::string(70, '0') + ";1;1M" + "b",    // no mouse report
        "\x1b\x1b[" + std::string(80, '!') + "\x7f" + "b",  // Meta, intermediates, broken
    };
    for (const std::string& bytes : long_sequences) {
        Decoding whole;
        // The bar parts what came at once from what came only after the silence, so a key that is
        // right but late still counts as a difference.
        const std::string expected =
            describe(whole.feed(bytes, 0)) + "|" + describe(whole.expire(1000));
        // Small reads leave the sequence unfinished many times over, and large ones cut it once or
        // twice at varying places. Each size starts with a new decoder.
        for (size_t chunk = 1; chunk <= 80; ++chunk) {
            Decoding cut;
            std::vector<InputEvent> all;
            for (size_t at = 0; at < bytes.size(); at += chunk) {
                for (const InputEvent& e : cut.feed(bytes.substr(at, chunk), 0)) all.push_back(e);
            }
            EXPECT_EQ(describe(all) + "|" + describe(cut.expire(1000)), expected)
                << bytes.substr(0, 8) << "... in reads of " << chunk;
        }
    }
}

TEST(InputDecoder, GarbageNeverCrashesOrSticks) {
    // A fixed start makes every run use the same bytes, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        Decoding decoder;
        std::string bytes;
        // From 0 to 39 bytes; the first round has 12345 % 40 = 25.
        const int length = static_cast<int>(seed % 40);
        for (int i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps by definition, so the generator needs no masking.
            seed = seed * 1103515245u + 12345u;
            // Mostly the bytes that start and fill sequences.
            const char pool[] = "\x1b[O<;~M^$P_\\0123456789AaZ\x07\x80\xd0\xff";
            // The lowest bit picks the source and higher bits pick the byte, so the two choices do
            // not use the same bits. The size less one keeps the literal's closing zero byte out
            // of the pool.
            bytes.push_back(seed & 1 ? pool[(seed >> 8) % (sizeof pool - 1)]
                                     : static_cast<char>(seed >> 16));
        }
        // Needed for rounds of length 0, where the loop above does not run: without this step the
        // seed would stay the same and all later rounds would be empty too.
        seed = seed * 1103515245u + 12345u;
        decoder.feed(bytes, 0);
        decoder.expire(1000);
        ASSERT_FALSE(decoder.deadline_ms());
        // Whatever the bytes were, one silence must bring the decoder back to where a plain letter
        // is just that letter.
        ASSERT_EQ(describe(decoder.feed("a", 2000)), "1e61");
    }
}

}  // namespace
}  // namespace host::vt

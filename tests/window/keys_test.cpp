// The window's key events as BIOS key words: keys, the layout's text, modifiers, window keys.
#include "host/window/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "utf8_cases.h"

namespace {

using host::window::KeyTranslator;
using host::window::WindowAction;

// One step of what SDL reports: a key going down (with its modifier state), or typed text.
struct Event {
    // A repeat differs from a down only in SDL's repeat flag. The kind "other" stands for an event
    // that is neither key nor text, and makes the translator settle in the middle of a sequence.
    enum class Kind { down, repeat, text, other } kind;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    uint16_t mod = KMOD_NONE;
    const char* text = "";
    SDL_Keycode sym = SDLK_UNKNOWN;  // the layout's key, where a case needs it
};
// The layout's key stays SDLK_UNKNOWN here, so cases built this way rest on the scan code, the
// modifiers and any text that follows.
Event down(SDL_Scancode s, uint16_t mod = KMOD_NONE) { return {Event::Kind::down, s, mod}; }
// Gives the layout's key as well, for the cases where the letter on the key and its place on the
// board may disagree, as with Ctrl+V.
Event down_in_layout(SDL_Scancode s, SDL_Keycode sym, uint16_t mod) {
    return {Event::Kind::down, s, mod, "", sym};
}
Event repeat(SDL_Scancode s, uint16_t mod = KMOD_NONE) { return {Event::Kind::repeat, s, mod}; }
// Text carries no key of its own. Placed after a down it is what that key typed; standing alone it
// is like an input method's.
Event text(const char* t) { return {Event::Kind::text, SDL_SCANCODE_UNKNOWN, KMOD_NONE, t}; }
Event other() { return {Event::Kind::other}; }

// The key words (as "1e61", "7300c" with the Ctrl state) and window actions of a sequence,
// settled at its end as the host settles every batch of events.
std::string translate(const std::vector<Event>& events) {
    // The translator keeps state between events, so each sequence starts with a new one and no key
    // left waiting can leak into the next case.
    KeyTranslator translator;
    std::string out;
    // Appends one result to the output, its key words before its window action. Every call's
    // result must pass through here, since a word may come out at a later event than the key that
    // caused it.
    auto take = [&](const KeyTranslator::Result& r) {
        for (const pc::KeyEntry& k : r.keys) {
            char word[16];
            std::snprintf(word, sizeof word, "%04x%s", k.word, k.ctrl ? "c" : "");
            // The separator goes in only once something has been written, so two arrows read "4800
            // 5000" with no space at either end.
            out += out.empty() ? "" : " ";
            out += word;
        }
        if (r.action != WindowAction::none) {
            out += out.empty() ? "" : " ";
            switch (r.action) {
                case WindowAction::close:
                    out += "[close]";
                    break;
                case WindowAction::toggle_full_screen:
                    out += "[full screen]";
                    break;
                case WindowAction::screenshot:
                    out += "[screenshot]";
                    break;
                case WindowAction::paste:
                    out += "[paste]";
                    break;
                // The test above keeps this value out; the label is here so that the switch names
                // it too.
                case WindowAction::none:
                    break;
            }
        }
    };
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::down:
            case Event::Kind::repeat: {
                // Zeroed first, so the fields a case does not set have a known value.
                SDL_KeyboardEvent key{};
                key.type = SDL_KEYDOWN;
                key.state = SDL_PRESSED;
                // SDL reports a held key as further key-down events with this field nonzero. It is
                // how F11 held can toggle once while a held Right arrow gives its word twice.
                key.repeat = e.kind == Event::Kind::repeat ? 1 : 0;
                key.keysym.scancode = e.scancode;
                key.keysym.mod = e.mod;
                key.keysym.sym = e.sym;
                take(translator.key_down(key));
                break;
            }
            case Event::Kind::text:
                take(translator.text_input(e.text));
                break;
            case Event::Kind::other:
                // Settling says that no text is coming for the key before. The dead key case needs
                // it: the apostrophe types nothing, and the "e" after it must be joined to its own
                // key, giving 1265 alone.
                take(translator.settle());
                break;
        }
    }
    // Without this last call, a key still waiting for its text at the end of the sequence would be
    // left undecided, and a word due from it would be missing from the result.
    take(translator.settle());
    return out;
}

// Kept at namespace scope, beside PrintTo, so that GoogleTest finds the printer by the type's own
// namespace.
struct Case {
    const char* what;
    std::vector<Event> events;
    const char* words;
};

// GoogleTest calls this to show a parameter, so a failing case is named by its description instead
// of a dump of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class WindowKeys : public ::testing::TestWithParam<Case> {};

// Runs once for each entry of the table below, each a test of its own, so one failing sequence
// does not hide the others.
TEST_P(WindowKeys, GiveTheKeyWordsOfThePcKeyboard) {
    EXPECT_EQ(translate(GetParam().events), GetParam().words);
}

// Short names for the left-hand modifiers. Where the table means the right-hand key it writes
// KMOD_RCTRL or KMOD_RALT, so both sides are exercised.
constexpr uint16_t shift = KMOD_LSHIFT;
constexpr uint16_t ctrl = KMOD_LCTRL;
constexpr uint16_t alt = KMOD_LALT;
constexpr uint16_t num = KMOD_NUM;

// A word's high byte is the key's scan code and its low byte the character: "1e61" is key 1e
// typing "a" (61). Keys without a character have 00 there, and Ctrl with a letter gives its
// control code, as 1e01 for Ctrl+A. Text arriving without a key takes the scan code of the key
// that types it on a Russian layout: "И" is 3088, on the B key. For paste the layout's letter
// decides if it is Latin, otherwise the key's place. Ctrl+K on Dvorak's V place still gives 2f16,
// the control code of V.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowKeys,
    ::testing::Values(
        // The keys the form and the editors react to.
        Case{"Esc", {down(SDL_SCANCODE_ESCAPE)}, "011b"},
        Case{"Enter", {down(SDL_SCANCODE_RETURN)}, "1c0d"},
        Case{"keypad Enter", {down(SDL_SCANCODE_KP_ENTER)}, "1c0d"},
        Case{"Backspace", {down(SDL_SCANCODE_BACKSPACE)}, "0e08"},
        Case{"Space typing its text", {down(SDL_SCANCODE_SPACE), text(" ")}, "3920"},
        Case{"F1", {down(SDL_SCANCODE_F1)}, "3b00"},
        Case{"arrows",
             {down(SDL_SCANCODE_UP), down(SDL_SCANCODE_DOWN), down(SDL_SCANCODE_LEFT),
              down(SDL_SCANCODE_RIGHT)},
             "4800 5000 4b00 4d00"},
        Case{"Delete", {down(SDL_SCANCODE_DELETE)}, "5300"},
        Case{"Ctrl+Left, Ctrl+Right",
             {down(SDL_SCANCODE_LEFT, ctrl), down(SDL_SCANCODE_RIGHT, KMOD_RCTRL)},
             "7300c 7400c"},
        Case{"Ctrl+Home, Ctrl+End",
             {down(SDL_SCANCODE_HOME, ctrl), down(SDL_SCANCODE_END, ctrl)},
             "7700c 7500c"},
        Case{"digits of a date",
             {down(SDL_SCANCODE_1), text("1"), down(SDL_SCANCODE_9), text("9"),
              down(SDL_SCANCODE_0), text("0")},
             "0231 0a39 0b30"},
        // Letters with the layout's text, Shift, Ctrl and Alt.
        Case{"a", {down(SDL_SCANCODE_A), text("a")}, "1e61"},
        Case{"Shift+A", {down(SDL_SCANCODE_A, shift), text("A")}, "1e41"},
        Case{"Caps Lock types capitals", {down(SDL_SCANCODE_J, KMOD_CAPS), text("J")}, "244a"},
        Case{"Ctrl+A: its text, if any, is not typed", {down(SDL_SCANCODE_A, ctrl)}, "1e01c"},
        Case{"Ctrl+Z", {down(SDL_SCANCODE_Z, KMOD_RCTRL)}, "2c1ac"},
        Case{"Alt+D with the letter SDL types", {down(SDL_SCANCODE_D, alt), text("d")}, "2000"},
        Case{"Alt+1", {down(SDL_SCANCODE_1, alt), text("1")}, "7800"},
        Case{"Ctrl+Enter", {down(SDL_SCANCODE_RETURN, ctrl)}, "1c0ac"},
        Case{"Alt+Backspace", {down(SDL_SCANCODE_BACKSPACE, alt)}, "0e00"},
        Case{"Shift+F1", {down(SDL_SCANCODE_F1, shift)}, "5400"},
        // Layouts: the key's scan code with the character the layout typed on it.
        Case{"Q typing й", {down(SDL_SCANCODE_Q), text("й")}, "10a9"},
        Case{"G typing П", {down(SDL_SCANCODE_G, shift), text("П")}, "228f"},
        Case{"grave typing ё", {down(SDL_SCANCODE_GRAVE), text("ё")}, "29f1"},
        Case{"a key the PC has not, typing Ж", {down(SDL_SCANCODE_F13), text("Ж")}, "2786"},
        Case{"text with no key (an input method)", {text("Иван")}, "3088 20a2 21a0 15ad"},
        Case{"a character code page 866 has not", {down(SDL_SCANCODE_E), text("€")}, ""},
        Case{"a dead key typing nothing, then a letter",
             {down(SDL_SCANCODE_APOSTROPHE), other(), down(SDL_SCANCODE_E), text("e")},
             "1265"},
        Case{"the ISO key left of Z", {down(SDL_SCANCODE_NONUSBACKSLASH), text("<")}, "563c"},
        // The keypad: digits with Num Lock, editing keys without it or with Shift.
        Case{"keypad 8 with Num Lock", {down(SDL_SCANCODE_KP_8, num), text("8")}, "4838"},
        Case{"keypad 8 without Num Lock", {down(SDL_SCANCODE_KP_8)}, "4800"},
        Case{"Shift+keypad 8 with Num Lock", {down(SDL_SCANCODE_KP_8, num | shift)}, "4800"},
        Case{"keypad . with Num Lock", {down(SDL_SCANCODE_KP_PERIOD, num), text(".")}, "532e"},
        Case{"keypad minus", {down(SDL_SCANCODE_KP_MINUS), text("-")}, "4a2d"},
        // Held keys repeat as the PC's typematic does.
        Case{"a held",
             {down(SDL_SCANCODE_A), text("a"), repeat(SDL_SCANCODE_A), text("a")},
             "1e61 1e61"},
        Case{"Right held", {down(SDL_SCANCODE_RIGHT), repeat(SDL_SCANCODE_RIGHT)}, "4d00 4d00"},
        // Lock and modifier keys make no key word.
        Case{"Shift, Ctrl, Caps Lock, Num Lock",
             {down(SDL_SCANCODE_LSHIFT), down(SDL_SCANCODE_LCTRL), down(SDL_SCANCODE_CAPSLOCK),
              down(SDL_SCANCODE_NUMLOCKCLEAR)},
             ""},
        // The window's own keys.
        Case{"F11", {down(SDL_SCANCODE_F11)}, "[full screen]"},
        Case{"F11 held toggles once",
             {down(SDL_SCANCODE_F11), repeat(SDL_SCANCODE_F11)},
             "[full screen]"},
        Case{"Alt+Enter", {down(SDL_SCANCODE_RETURN, KMOD_RALT)}, "[full screen]"},
        Case{"Alt+keypad Enter", {down(SDL_SCANCODE_KP_ENTER, alt)}, "[full screen]"},
        Case{"Alt+F4", {down(SDL_SCANCODE_F4, alt)}, "[close]"},
        Case{"F12 is the program's", {down(SDL_SCANCODE_F12)}, "8600"},
        // Screenshot and paste: the program sees neither key, nor any text SDL sends with it.
        Case{"Ctrl+F5", {down(SDL_SCANCODE_F5, ctrl), text("x")}, "[screenshot]"},
        Case{"Ctrl+F5 held saves once",
             {down(SDL_SCANCODE_F5, KMOD_RCTRL), repeat(SDL_SCANCODE_F5, KMOD_RCTRL)},
             "[screenshot]"},
        Case{"F5 and Alt+F5 are the program's",
             {down(SDL_SCANCODE_F5), down(SDL_SCANCODE_F5, alt)},
             "3f00 6c00"},
        Case{"Ctrl+V", {down_in_layout(SDL_SCANCODE_V, SDLK_v, ctrl), text("v")}, "[paste]"},
        Case{"Ctrl+Shift+V", {down_in_layout(SDL_SCANCODE_V, SDLK_v, ctrl | shift)}, "[paste]"},
        Case{"Ctrl on the V key of a Russian layout",
             {down_in_layout(SDL_SCANCODE_V, 0x43C, ctrl)},
             "[paste]"},
        Case{"Ctrl+V where a Dvorak layout has V",
             {down_in_layout(SDL_SCANCODE_PERIOD, SDLK_v, ctrl)},
             "[paste]"},
        Case{"Ctrl on the V key of a Dvorak layout (K) is Ctrl+K's word of the key",
             {down_in_layout(SDL_SCANCODE_V, SDLK_k, ctrl)},
             "2f16c"},
        Case{"Shift+Insert", {down(SDL_SCANCODE_INSERT, shift)}, "[paste]"},
        Case{"Insert and Ctrl+Insert are the program's",
             {down(SDL_SCANCODE_INSERT), down(SDL_SCANCODE_INSERT, ctrl)},
             "5200 9200c"},
        Case{"Ctrl+Alt+V is the program's",
             {down_in_layout(SDL_SCANCODE_V, SDLK_v, ctrl | alt)},
             "2f00"}));

TEST(WindowText, AsCodePage866) {
    struct TextCase {
        const char* utf8;
        std::vector<uint8_t> bytes;
    };
    // Lower-case Russian letters lie in two runs on the page, so "п" and before sit at A0 to AF
    // while "р" (E0) starts the second; "ё" and "Ё" stand outside both. In "\xD0x" the lead byte
    // lacks its continuation: only D0 is dropped and the "x" after it is kept.
    const std::vector<TextCase> cases = {
        {"John", {'J', 'o', 'h', 'n'}},
        {"Иван Петров", {0x88, 0xA2, 0xA0, 0xAD, ' ', 0x8F, 0xA5, 0xE2, 0xE0, 0xAE, 0xA2}},
        {"ёЁ", {0xF1, 0xF0}},
        {"a\tb\x7f", {'a', 'b'}},    // control characters are keys, not text
        {"€x", {'x'}},               // not on the page
        {"\xD0x\xFFy", {'x', 'y'}},  // malformed bytes skipped
        {"\xF0\x9F\x98\x80", {}},    // four bytes, not on the page
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(host::window::cp866_of_text(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(WindowText, Utf8BoundaryCasesTypeWhatEveryHostTypes) {
    for (const test_support::Utf8Case& c : test_support::utf8_cases()) {
        host::window::KeyTranslator translator;
        std::string typed;
        // No key goes down first, so the words come from the text alone. The added "x" shows that
        // decoding picks up again straight after the boundary case, whether or not that case typed
        // anything.
        for (const pc::KeyEntry& key : translator.text_input(c.bytes + "x").keys) {
            // The low byte is the code page character. The scan code above it is dropped, because
            // this test compares only what was typed.
            typed.push_back(static_cast<char>(key.word & 0xFF));
        }
        EXPECT_EQ(typed, c.typed + "x") << c.what;
    }
}

TEST(WindowShiftFlags, FollowTheRealModifiersAndLocks) {
    namespace bits = pc::keyboard::shift_flags;
    struct FlagCase {
        uint16_t mod;
        uint8_t flags;
    };
    // Left and right Shift have separate flags, while either Ctrl key sets the same one, and so
    // does either Alt. The last case checks that several modifiers held together simply combine.
    const std::vector<FlagCase> cases = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, bits::left_shift},
        {KMOD_RSHIFT, bits::right_shift},
        {KMOD_LCTRL, bits::ctrl},
        {KMOD_RCTRL, bits::ctrl},
        {KMOD_RALT, bits::alt},
        {KMOD_CAPS | KMOD_NUM, bits::caps_lock | bits::num_lock},
        {KMOD_SCROLL, bits::scroll_lock},
        {KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT, bits::ctrl | bits::left_shift | bits::alt},
    };
    for (const FlagCase& c : cases) {
        EXPECT_EQ(host::window::shift_flags_of(c.mod), c.flags) << "mod " << c.mod;
        // Checks the table against the mask: each flag expected here has to be one of those the
        // mask lets through, so narrowing the mask by, say, Scroll Lock would fail.
        EXPECT_EQ(c.flags & ~host::window::live_shift_flags_mask, 0);
    }
    // Insert's toggle is the BIOS's own.
    EXPECT_EQ(host::window::live_shift_flags_mask & bits::insert, 0);
}

}  // namespace

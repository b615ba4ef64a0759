// The platform's key table: the BIOS key words every host builds from its own key events.
#include "platform/machine/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "key_words.h"

namespace {

using pc::keyboard::Key;
using pc::keyboard::Modifiers;

// Each constant sets at most one modifier, so the tables below cover single modifiers and no
// combinations such as Ctrl with Shift.
constexpr Modifiers none{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};

using test_support::describe;

// Expected words are four hex digits, the scan code and then the character, with a trailing c
// where the entry carries Ctrl. F1 shows how a modifier can pick a different scan code: 3b alone,
// 54 with Shift, 5e with Ctrl and 68 with Alt. Left keeps 4b under Shift.
TEST(KeyTable, NamedKeysWithTheirModifiers) {
    struct Case {
        Key key;
        Modifiers modifiers;
        const char* word;
    };
    const std::vector<Case> cases = {
        {Key::escape, none, "011b"},    {Key::enter, none, "1c0d"},
        {Key::enter, ctrl, "1c0ac"},    {Key::enter, alt, "1c00"},
        {Key::backspace, none, "0e08"}, {Key::backspace, alt, "0e00"},
        {Key::tab, none, "0f09"},       {Key::tab, shift, "0f00"},
        {Key::f1, none, "3b00"},        {Key::f1, shift, "5400"},
        {Key::f1, ctrl, "5e00c"},       {Key::f1, alt, "6800"},
        {Key::f10, none, "4400"},       {Key::f11, none, "8500"},
        {Key::f12, ctrl, "8a00c"},      {Key::up, none, "4800"},
        {Key::down, none, "5000"},      {Key::left, none, "4b00"},
        {Key::right, none, "4d00"},     {Key::left, ctrl, "7300c"},
        {Key::right, ctrl, "7400c"},    {Key::end, ctrl, "7500c"},
        {Key::home, ctrl, "7700c"},     {Key::del, none, "5300"},
        {Key::del, ctrl, "9300c"},      {Key::up, alt, "9800"},
        {Key::left, shift, "4b00"},     {Key::page_down, ctrl, "7600c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(pc::keyboard::key_entry(c.key, c.modifiers)), c.word)
            << "key " << static_cast<int>(c.key);
    }
}

// The lookup runs backwards here, from a character to the key that types it. The character itself
// settles the case, so '@' with no modifier still gives 0340, the 2 key with its own low byte.
TEST(KeyTable, TypedCharactersFromTheKeysThatTypeThem) {
    struct Case {
        uint8_t character;
        Modifiers modifiers;
        const char* word;
    };
    // Ctrl turns a letter of either case into its control byte: 'Z' is 0x5A, its low five bits are
    // 0x1A, and the word is 2c1ac. Alt empties the low byte, and digits then take scan codes of
    // their own, 78 for '1' where the plain key would be 02. A dash means that the combination
    // gives no entry.
    const std::vector<Case> cases = {
        {'a', none, "1e61"},  {'A', none, "1e41"},   {'7', none, "0837"},
        {' ', none, "3920"},  {'.', none, "342e"},   {'@', none, "0340"},
        {'~', none, "297e"},  {0xA9, none, "10a9"},  // й on the Q key of the Russian layout
        {0x8F, none, "228f"}, {0xF1, none, "29f1"},  // П on G, ё left of 1
        {'a', ctrl, "1e01c"}, {'Z', ctrl, "2c1ac"},  {'[', ctrl, "1a1bc"},
        {'1', ctrl, "-"},     {'d', alt, "2000"},    {'1', alt, "7800"},
        {'0', alt, "8100"},   {'=', alt, "8300"},    {0xA9, alt, "1000"},
        {' ', alt, "-"},      {0x01, none, "1e01c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(pc::keyboard::character_entry(c.character, c.modifiers)), c.word)
            << "character " << static_cast<int>(c.character);
    }
}

// Several bytes could name two keys, and this table fixes the choice: 9 is Tab and not Ctrl+I, 13
// is Enter, 10 is Ctrl+Enter, and both 8 and 0x7F are Backspace. Byte 1 has no such rival and
// becomes Ctrl+A. Byte 0 gives no entry.
TEST(KeyTable, ControlBytesAsTheKeysThatSendThem) {
    struct Case {
        uint8_t byte;
        const char* word;
    };
    const std::vector<Case> cases = {
        {8, "0e08"},     {0x7F, "0e08"},  {9, "0f09"},     {13, "1c0d"},
        {10, "1c0ac"},   {27, "011b"},    {1, "1e01c"},    {26, "2c1ac"},
        {0x1D, "1b1dc"}, {0x1E, "071ec"}, {0x1F, "0c1fc"}, {0, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(pc::keyboard::control_character_entry(c.byte)), c.word)
            << "byte " << static_cast<int>(c.byte);
    }
}

// A window or a browser knows the key's position and, separately, what the layout typed.
TEST(KeyTable, PhysicalKeysWithTheTypedCharacter) {
    namespace scan = pc::keyboard::scan;
    // An empty typed value means that the layout produced no character. That differs from a typed
    // character of any value, and it decides between a digit and an editing key on the keypad.
    struct Case {
        uint8_t make_code;
        Modifiers modifiers;
        std::optional<uint8_t> typed;
        const char* word;
    };
    const std::vector<Case> cases = {
        {0x1E, none, 'a', "1e61"},
        {0x1E, shift, 'A', "1e41"},
        {0x10, none, 0xA9, "10a9"},  // the Q key typing й on a Russian layout
        {0x1E, ctrl, std::nullopt, "1e01c"},
        {0x1E, alt, std::nullopt, "1e00"},
        {0x02, alt, std::nullopt, "7800"},
        {scan::escape, none, std::nullopt, "011b"},
        {scan::enter, none, '\r', "1c0d"},
        {0x3B, none, std::nullopt, "3b00"},
        {0x57, none, std::nullopt, "8500"},
        {scan::left, ctrl, std::nullopt, "7300c"},
        {scan::del, none, std::nullopt, "5300"},
        {0x1E, none, std::nullopt, "-"},
        // The keypad with Num Lock on types digits; off, or with Ctrl, it is the editing keys.
        {scan::home, none, '7', "4737"},
        {scan::del, none, '.', "532e"},
        {scan::insert, shift, '0', "5230"},
        {scan::home, none, std::nullopt, "4700"},
        {scan::home, ctrl, '7', "7700c"},
        {scan::keypad_5, none, '5', "4c35"},  // the middle key has no editing key
        {scan::keypad_5, none, std::nullopt, "-"},
        {scan::keypad_minus, none, '-', "4a2d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(pc::keyboard::physical_key_entry(c.make_code, c.modifiers, c.typed)),
                  c.word)
            << "make code " << static_cast<int>(c.make_code);
    }
}

// A plain scan code lookup does not undo Ctrl: 0x01 gives 0 here, although character_entry turns
// the same byte into Ctrl+A on scan code 1e.
TEST(KeyTable, ScanCodesOfCharacters) {
    EXPECT_EQ(pc::keyboard::scan_code_of('d'), 0x20);  // Alt+D reads as 0, 32
    EXPECT_EQ(pc::keyboard::scan_code_of('q'), 0x10);
    EXPECT_EQ(pc::keyboard::scan_code_of(0xA9), 0x10);  // й shares the Q key
    EXPECT_EQ(pc::keyboard::scan_code_of(0x01), 0);
}

}  // namespace

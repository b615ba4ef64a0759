// The BIOS key words of the PC keyboard, for every host to translate its key events into.
#include "platform/machine/keyboard.h"

#include <array>
#include <string_view>

namespace pc::keyboard {

namespace {

// US layout scan codes of ASCII 0x20..0x7E.
constexpr std::array<uint8_t, 95> ascii_scan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                                          // space../
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                    // 0..9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                      // :..@
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                            // [..`
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a..m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n..z
    0x1A, 0x2B, 0x1B, 0x29};                                                       // {..~

// Russian (ЙЦУКЕН) layout: the US character on the same key as each letter а..я.
constexpr std::string_view cyrillic_keys = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";

// Make codes of F11 and F12 (their BIOS key words use 133 and 134).
constexpr uint8_t make_f11 = 0x57;
constexpr uint8_t make_f12 = 0x58;

// The character fills the low byte and the scan code the high one: scan code 0x1E with character 1
// makes 0x1E01. The Ctrl state travels beside the word, which has no bits left for it.
KeyEntry word(uint8_t scan_code, uint8_t character, bool ctrl = false) {
    return KeyEntry{static_cast<uint16_t>(scan_code << 8 | character), ctrl};
}

// Scan codes of the editing keys: plain (and shifted), with Ctrl, with Alt.
struct ScanRow {
    uint8_t plain, ctrl, alt;
};
// key_entry picks a row by the distance of its key from Key::up, so the rows must keep the order
// of the enumerators from up to del. A change on one side alone would give keys each other's scan
// codes.
constexpr ScanRow editing_scans[] = {
    {scan::up, scan::ctrl_up, scan::alt_up},
    {scan::down, scan::ctrl_down, scan::alt_down},
    {scan::left, scan::ctrl_left, scan::alt_left},
    {scan::right, scan::ctrl_right, scan::alt_right},
    {scan::home, scan::ctrl_home, scan::alt_home},
    {scan::end, scan::ctrl_end, scan::alt_end},
    {scan::page_up, scan::ctrl_page_up, scan::alt_page_up},
    {scan::page_down, scan::ctrl_page_down, scan::alt_page_down},
    {scan::insert, scan::ctrl_insert, scan::alt_insert},
    {scan::del, scan::ctrl_del, scan::alt_del},
};

// Takes n from 1 to 12. With several modifiers held, Ctrl wins over Alt and Alt over Shift.
KeyEntry function_key(int n, Modifiers m) {
    uint8_t code;
    if (n <= 10) {
        const int base = m.ctrl    ? scan::ctrl_f1
                         : m.alt   ? scan::alt_f1
                         : m.shift ? scan::shift_f1
                                   : scan::f1;
        // The codes of a row run on from its F1, so Alt+F5 is 104 + 5 - 1 = 108.
        code = static_cast<uint8_t>(base + n - 1);
    } else {
        const int base = m.ctrl    ? scan::ctrl_f11
                         : m.alt   ? scan::alt_f11
                         : m.shift ? scan::shift_f11
                                   : scan::f11;
        // F11 and F12 have ranges of their own, apart from the first ten, so the count restarts at
        // 11: Ctrl+F12 is 137 + 12 - 11 = 138.
        code = static_cast<uint8_t>(base + n - 11);
    }
    return word(code, 0, m.ctrl);
}

// The US character of the key with this make code, unshifted; 0 when none.
uint8_t us_character_of_make_code(uint8_t make_code) {
    // Characters can share a make code, so the search goes through those typed without Shift: code
    // 0x02 gives '1', though '!' has it too. Make code 0 matches nothing, as the table holds no 0.
    constexpr std::string_view unshifted = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
    for (char c : unshifted) {
        if (ascii_scan[static_cast<uint8_t>(c) - 0x20] == make_code) return static_cast<uint8_t>(c);
    }
    return 0;
}

// Ctrl with a key that has a control character on the PC: letters, [ \ ] 6 and -.
std::optional<KeyEntry> ctrl_entry(uint8_t make_code, uint8_t us_character) {
    // Letters become 1..26 by their place in the alphabet: C, with scan code 0x2E, gives the word
    // 0x2E03. Lower case is enough, because the callers pass the unshifted character of the key.
    if (us_character >= 'a' && us_character <= 'z') {
        return word(make_code, static_cast<uint8_t>(us_character - 'a' + 1), true);
    }
    switch (us_character) {
        case '[':
            return word(make_code, 0x1B, true);
        case '\\':
            return word(make_code, 0x1C, true);
        case ']':
            return word(make_code, 0x1D, true);
        case '6':
            return word(make_code, 0x1E, true);
        case '-':
            return word(make_code, 0x1F, true);
        case ' ':
            return word(make_code, ' ', true);
        default:
            return std::nullopt;
    }
}

// Alt with a character key: character 0 and the key's scan code (Alt+digits have their own).
std::optional<KeyEntry> alt_entry(uint8_t make_code, uint8_t us_character) {
    // The digit's own code replaces the make code: Alt+3 is 120 + 2 = 122, not 0x04.
    if (us_character >= '1' && us_character <= '9') {
        return word(static_cast<uint8_t>(scan::alt_digit_1 + us_character - '1'), 0);
    }
    if (us_character == '0') return word(scan::alt_digit_0, 0);
    if (us_character == '-') return word(scan::alt_minus, 0);
    if (us_character == '=') return word(scan::alt_equals, 0);
    // Make code 0 means that no key was found. A key that has a make code but no US character
    // still passes, and its make code becomes the scan code of the word.
    if (make_code == 0 || us_character == ' ') return std::nullopt;
    return word(make_code, 0);
}

}  // namespace

KeyEntry key_entry(Key key, Modifiers m) {
    switch (key) {
        case Key::escape:
            // Alt takes away both the character and the Ctrl state. Ctrl alone leaves the word at
            // 0x011B and shows in the flag.
            return m.alt ? word(scan::escape, 0) : word(scan::escape, characters::escape, m.ctrl);
        case Key::enter:
            if (m.alt) return word(scan::enter, 0);
            return m.ctrl ? word(scan::enter, characters::line_feed, true)
                          : word(scan::enter, characters::enter);
        case Key::backspace:
            if (m.alt) return word(scan::backspace, 0);
            return m.ctrl ? word(scan::backspace, 0x7F, true)
                          : word(scan::backspace, characters::backspace);
        case Key::tab:
            // Ctrl is tested before Alt here, the reverse of Enter and Backspace, so the order of
            // the tests decides what the two held together give.
            if (m.ctrl) return word(0x94, 0, true);
            if (m.alt) return word(0xA5, 0);
            // Shift+Tab keeps the scan code and loses the character, 0x0F00 against 0x0F09, which
            // is how a program tells the two apart.
            return m.shift ? word(scan::tab, 0) : word(scan::tab, characters::tab);
        case Key::up:
        case Key::down:
        case Key::left:
        case Key::right:
        case Key::home:
        case Key::end:
        case Key::page_up:
        case Key::page_down:
        case Key::insert:
        case Key::del: {
            const ScanRow& row = editing_scans[static_cast<int>(key) - static_cast<int>(Key::up)];
            // Shift is not looked at, so a shifted arrow gives the same word as a plain one.
            return word(m.ctrl ? row.ctrl : m.alt ? row.alt : row.plain, 0, m.ctrl);
        }
        default:
            // The keys left over are f1..f12, numbered 1..12 from their place in the enum. A new
            // enumerator without a case above would be taken for a function key.
            return function_key(static_cast<int>(key) - static_cast<int>(Key::f1) + 1, m);
    }
}

uint8_t scan_code_of(uint8_t c) {
    // 0x7F is left out because the table ends at 0x7E.
    if (c >= 0x20 && c < 0x7F) return ascii_scan[c - 0x20];
    int letter = -1;  // 0..31 for а..я
    // In code page 866 the capitals are one run, but the small letters are split in two, with
    // other symbols between them. Both cases lead to the same key: 0xE0 is letter 16, which sits
    // on the US H key, scan code 0x23.
    if (c >= 0x80 && c <= 0x9F) letter = c - 0x80;
    if (c >= 0xA0 && c <= 0xAF) letter = c - 0xA0;
    if (c >= 0xE0 && c <= 0xEF) letter = c - 0xE0 + 16;
    // The call goes one level deep, since the layout string holds ASCII characters.
    if (letter >= 0) return scan_code_of(static_cast<uint8_t>(cyrillic_keys[letter]));
    if (c == 0xF0 || c == 0xF1) return scan::grave;  // Ё on the key left of 1
    return 0;
}

std::optional<KeyEntry> character_entry(uint8_t character, Modifiers m) {
    const uint8_t make_code = scan_code_of(character);
    if (m.alt || m.ctrl) {
        // With Alt or Ctrl the key counts, not the letter typed. Cyrillic 0xE1 is on the C key, so
        // with Ctrl it gives 0x2E03 just as a Latin c does.
        const uint8_t us = us_character_of_make_code(make_code);
        if (m.alt) return alt_entry(make_code, us);
        return ctrl_entry(make_code, us);
    }
    // These have no entry in the scan code table, so their keys are found from the control
    // character itself.
    if (character < 0x20 || character == 0x7F) return control_character_entry(character);
    return word(make_code, character);
}

std::optional<KeyEntry> control_character_entry(uint8_t b) {
    // The named keys are matched before the letters below, because 8, 9, 10 and 13 are also Ctrl
    // with H, I, J and M and the byte cannot tell which was pressed.
    switch (b) {
        case characters::backspace:
        case 0x7F:
            return key_entry(Key::backspace);
        case characters::tab:
            return key_entry(Key::tab);
        case characters::enter:
            return key_entry(Key::enter);
        case characters::line_feed:
            return key_entry(Key::enter, Modifiers{.ctrl = true});
        case characters::escape:
            return key_entry(Key::escape);
        case 0x1C:
            return word(scan::backslash, b, true);
        case 0x1D:
            return word(scan::right_bracket, b, true);
        case 0x1E:
            return word(0x07, b, true);  // Ctrl+6
        case 0x1F:
            return word(scan::minus, b, true);
        default:
            break;
    }
    // The reverse of the sum in ctrl_entry: byte 3 leads to 'c' and the word 0x2E03, so a terminal
    // and a window give the program the same key.
    if (b >= 1 && b <= 26) {
        return word(scan_code_of(static_cast<uint8_t>('a' + b - 1)), b, true);
    }
    return std::nullopt;
}

std::optional<Key> named_key_of_make_code(uint8_t make_code) {
    switch (make_code) {
        case scan::escape:
            return Key::escape;
        case scan::enter:
            return Key::enter;
        case scan::backspace:
            return Key::backspace;
        case scan::tab:
            return Key::tab;
        case scan::up:
            return Key::up;
        case scan::down:
            return Key::down;
        case scan::left:
            return Key::left;
        case scan::right:
            return Key::right;
        case scan::home:
            return Key::home;
        case scan::end:
            return Key::end;
        case scan::page_up:
            return Key::page_up;
        case scan::page_down:
            return Key::page_down;
        case scan::insert:
            return Key::insert;
        case scan::del:
            return Key::del;
        // These two make codes do not follow on from F10, and they differ from the scan codes that
        // key_entry puts into the word.
        case make_f11:
            return Key::f11;
        case make_f12:
            return Key::f12;
        default:
            break;
    }
    // Relies on f1..f10 being consecutive in the enum: make code 63 is 4 past F1 and so F5.
    if (make_code >= scan::f1 && make_code <= scan::f10) {
        return static_cast<Key>(static_cast<int>(Key::f1) + make_code - scan::f1);
    }
    return std::nullopt;
}

std::optional<KeyEntry> physical_key_entry(uint8_t make_code, Modifiers m,
                                           std::optional<uint8_t> typed_character) {
    // With Num Lock on, a digit key of the keypad types its digit (or point) under the keypad's
    // own scan code; without it, the same key is the editing key of its position.
    if (make_code >= scan::home && make_code <= scan::del && make_code != scan::keypad_minus &&
        make_code != scan::keypad_plus && !m.alt && !m.ctrl && typed_character &&
        ((*typed_character >= '0' && *typed_character <= '9') || *typed_character == '.')) {
        // Keypad 7 gives 0x4737, while the digit in the top row gives 0x0837.
        return word(make_code, *typed_character);
    }
    // Named keys come before the typed character, so what the host reports as typed for Enter or
    // Tab has no say in their words.
    if (const auto named = named_key_of_make_code(make_code)) return key_entry(*named, m);
    // Alt and Ctrl go by the position of the key, which keeps shortcuts working under a layout
    // that types other letters.
    const uint8_t us = us_character_of_make_code(make_code);
    if (m.alt) return alt_entry(make_code, us);
    if (m.ctrl) return ctrl_entry(make_code, us);
    // A key that typed nothing, and has neither a name nor a modifier that gives it a word, is
    // dropped.
    if (!typed_character) return std::nullopt;
    return word(make_code, *typed_character);
}

}  // namespace pc::keyboard

// The PC keyboard's vocabulary: scan codes, BIOS key words, shift-flag bits and mouse mickeys.
//
// Every host translates its own key events (tty bytes, window keys, browser key codes) into
// these words; none defines its own. A BIOS key word has the scan code in its high byte and the
// character in its low byte; an extended key has character 0.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/hardware.h"

namespace pc::keyboard {

// Characters the BIOS gives with their keys.
namespace characters {
constexpr uint8_t backspace = 8;
constexpr uint8_t tab = 9;
constexpr uint8_t line_feed = 10;  // Ctrl+Enter
constexpr uint8_t enter = 13;
constexpr uint8_t escape = 27;
constexpr uint8_t space = 32;
}  // namespace characters

// Scan codes: the make codes of the keys (set 1), and the extended codes the BIOS gives for
// keys with Ctrl, Alt or Shift that have no character.
namespace scan {
constexpr uint8_t escape = 0x01;
constexpr uint8_t digit_1 = 0x02;  // 1..9 are 0x02..0x0A, 0 is 0x0B
constexpr uint8_t digit_0 = 0x0B;
constexpr uint8_t minus = 0x0C;
constexpr uint8_t equals = 0x0D;
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t tab = 0x0F;
constexpr uint8_t left_bracket = 0x1A;
constexpr uint8_t right_bracket = 0x1B;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t semicolon = 0x27;
constexpr uint8_t apostrophe = 0x28;
constexpr uint8_t grave = 0x29;
constexpr uint8_t backslash = 0x2B;
constexpr uint8_t comma = 0x33;
constexpr uint8_t period = 0x34;
constexpr uint8_t slash = 0x35;
constexpr uint8_t keypad_star = 0x37;
constexpr uint8_t space = 0x39;
constexpr uint8_t f1 = 59;  // F1..F10 are 59..68
constexpr uint8_t f10 = 68;
constexpr uint8_t home = 71;
constexpr uint8_t up = 72;
constexpr uint8_t page_up = 73;
constexpr uint8_t keypad_minus = 74;
constexpr uint8_t left = 75;
constexpr uint8_t keypad_5 = 76;
constexpr uint8_t right = 77;
constexpr uint8_t keypad_plus = 78;
constexpr uint8_t end = 79;
constexpr uint8_t down = 80;
constexpr uint8_t page_down = 81;
constexpr uint8_t insert = 82;
constexpr uint8_t del = 83;
constexpr uint8_t shift_f1 = 84;  // Shift+F1..F10 are 84..93
constexpr uint8_t ctrl_f1 = 94;   // Ctrl+F1..F10 are 94..103
constexpr uint8_t alt_f1 = 104;   // Alt+F1..F10 are 104..113
constexpr uint8_t ctrl_left = 115;
constexpr uint8_t ctrl_right = 116;
constexpr uint8_t ctrl_end = 117;
constexpr uint8_t ctrl_page_down = 118;
constexpr uint8_t ctrl_home = 119;
constexpr uint8_t alt_digit_1 = 120;  // Alt+1..9 are 120..128, Alt+0 129, Alt+- 130, Alt+= 131
constexpr uint8_t alt_digit_0 = 129;
constexpr uint8_t alt_minus = 130;
constexpr uint8_t alt_equals = 131;
constexpr uint8_t ctrl_page_up = 132;
constexpr uint8_t f11 = 133;
constexpr uint8_t f12 = 134;
constexpr uint8_t shift_f11 = 135;
constexpr uint8_t ctrl_f11 = 137;
constexpr uint8_t alt_f11 = 139;
constexpr uint8_t ctrl_up = 141;
constexpr uint8_t ctrl_down = 145;
constexpr uint8_t ctrl_insert = 146;
constexpr uint8_t ctrl_del = 147;
constexpr uint8_t alt_home = 151;
constexpr uint8_t alt_up = 152;
constexpr uint8_t alt_page_up = 153;
constexpr uint8_t alt_left = 155;
constexpr uint8_t alt_right = 157;
constexpr uint8_t alt_end = 159;
constexpr uint8_t alt_down = 160;
constexpr uint8_t alt_page_down = 161;
constexpr uint8_t alt_insert = 162;
constexpr uint8_t alt_del = 163;
}  // namespace scan

// Bits of the shift-flags byte at 0040:0017.
namespace shift_flags {
constexpr uint8_t right_shift = 0x01;
constexpr uint8_t left_shift = 0x02;
constexpr uint8_t ctrl = bios_data::shift_flag_ctrl;
constexpr uint8_t alt = 0x08;
constexpr uint8_t scroll_lock = 0x10;
constexpr uint8_t num_lock = 0x20;
constexpr uint8_t caps_lock = 0x40;
constexpr uint8_t insert = 0x80;
}  // namespace shift_flags

// The INT 33h driver's mickeys for one text cell of pointer movement (8 per column, 16 per row
// of the 640x350 screen: one mickey a pixel across, 8/7 of one down).
constexpr int mickeys_per_column = 8;
constexpr int mickeys_per_row = 16;

// Keys that have no character of their own, named the same on every host.
enum class Key {
    escape,
    enter,
    backspace,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The BIOS key word of a named key with its modifiers; ctrl of the entry is the Ctrl state.
KeyEntry key_entry(Key key, Modifiers modifiers = {});

// The key word of a typed character (code page 866) from the key that types it: the US layout
// for ASCII, the Russian layout for Cyrillic letters. Ctrl with a letter gives the control
// character, Alt gives character 0 with the key's scan code. Nothing for a character no key
// types with these modifiers.
std::optional<KeyEntry> character_entry(uint8_t character, Modifiers modifiers = {});

// A control character as the tty's keyboard sends it (1..31, 127): Ctrl with a letter or one
// of the keys that give one (Backspace, Tab, Enter, Esc). Nothing for NUL.
std::optional<KeyEntry> control_character_entry(uint8_t byte);

// The scan code of the key that types a character (code page 866), 0 when no key does.
uint8_t scan_code_of(uint8_t character);

// The key word of a key at a position of the PC keyboard (its set 1 make code), with the
// modifiers held and the character the host's layout typed for it (code page 866), if any.
// This is how a host with physical key events (a window, a browser) builds key words: named
// keys through key_entry, the others from their character. A keypad digit key (make codes
// 71..83) that typed a digit or point, as it does with Num Lock on, gives that character with
// the keypad's scan code.
std::optional<KeyEntry> physical_key_entry(uint8_t make_code, Modifiers modifiers,
                                           std::optional<uint8_t> typed_character);

// The named key of a make code (Esc, Enter, the editing and function keys), if it is one.
std::optional<Key> named_key_of_make_code(uint8_t make_code);

}  // namespace pc::keyboard

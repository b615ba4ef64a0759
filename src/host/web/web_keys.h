// Browser key events as the PC's key words: the key's position from KeyboardEvent.code, what the
// layout typed from KeyboardEvent.key, the modifier state as the shift-flags byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/hardware.h"
#include "platform/machine/keyboard.h"

namespace host::web {

// The modifier and lock state the page reads from a KeyboardEvent (getModifierState and the
// Shift keys it saw go down), one bit each as the page hands it over.
namespace page_modifiers {
constexpr uint32_t left_shift = 1u << 0;
constexpr uint32_t right_shift = 1u << 1;
constexpr uint32_t ctrl = 1u << 2;
constexpr uint32_t alt = 1u << 3;
constexpr uint32_t caps_lock = 1u << 4;
constexpr uint32_t num_lock = 1u << 5;
constexpr uint32_t scroll_lock = 1u << 6;
}  // namespace page_modifiers

// The set 1 make code of the PC key at a KeyboardEvent.code position ("KeyA" 0x1E, "ArrowUp"
// 0x48, "NumpadEnter" 0x1C); 0 for positions the PC keyboard lacks and for the modifier and
// lock keys, which give no key word of their own.
uint8_t make_code_of_dom_code(std::string_view code);

// The code page 866 character a KeyboardEvent.key value types: a single character the page
// holds. Nothing for key names ("Enter", "Dead", "Unidentified") and characters it lacks.
std::optional<uint8_t> character_of_dom_key(std::string_view key);

// The key word of a keydown; nothing when the PC keyboard has none for it.
std::optional<pc::KeyEntry> key_entry_of_dom_event(std::string_view code, std::string_view key,
                                                   uint32_t modifiers);

// The shift-flags bits the page's modifier state decides: Shift, Alt and the locks. The Ctrl
// state travels with each key and mouse report as the input feed hands them over, and the
// Insert state is the BIOS's own toggle.
constexpr uint8_t page_shift_flags_mask =
    pc::keyboard::shift_flags::right_shift | pc::keyboard::shift_flags::left_shift |
    pc::keyboard::shift_flags::alt | pc::keyboard::shift_flags::scroll_lock |
    pc::keyboard::shift_flags::num_lock | pc::keyboard::shift_flags::caps_lock;
uint8_t shift_flags_of_modifiers(uint32_t modifiers);

}  // namespace host::web

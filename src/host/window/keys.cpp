// The window's key events in the PC keyboard's vocabulary.
#include "host/window/keys.h"

#include <array>

#include "host/common/text.h"

namespace host::window {

namespace {

namespace scan = pc::keyboard::scan;

// Set 1 make codes by SDL scan code (USB usage) from A (4) to the ISO key left of Z (100).
// The keypad's keys share the make codes of the editing keys they double as, as on the PC.
constexpr uint8_t first_table_scancode = SDL_SCANCODE_A;
constexpr std::array<uint8_t, SDL_SCANCODE_NONUSBACKSLASH - SDL_SCANCODE_A + 1> make_codes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,                    // 1..0
    0x1C, 0x01, 0x0E, 0x0F, 0x39,        // Enter, Esc, Backspace, Tab, Space
    0x0C, 0x0D, 0x1A, 0x1B, 0x2B,        // - = [ ] backslash
    0x2B,                                // the ISO keyboard's # key, where backslash is on the PC's
    0x27, 0x28, 0x29, 0x33, 0x34, 0x35,  // ; ' ` , . /
    0,                                   // Caps Lock: a lock, no key word
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,  // F1..F12
    0,    0,    0,                       // Print Screen, Scroll Lock, Pause: no key word
    0x52, 0x47, 0x49, 0x53, 0x4F, 0x51,  // Insert, Home, Page Up, Delete, End, Page Down
    0x4D, 0x4B, 0x50, 0x48,              // Right, Left, Down, Up
    0,                                   // Num Lock
    0x35, 0x37, 0x4A, 0x4E, 0x1C,        // keypad / * - + Enter
    0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,  // keypad 1..6
    0x47, 0x48, 0x49, 0x52, 0x53,        // keypad 7, 8, 9, 0, .
    0x56,                                // the ISO key left of Z
};
// Every row above is there: the last one lands on the last key.
static_assert(make_codes[SDL_SCANCODE_NONUSBACKSLASH - first_table_scancode] == 0x56);
static_assert(make_codes[SDL_SCANCODE_KP_PERIOD - first_table_scancode] == scan::del);

// The keypad keys that type digits with Num Lock on.
bool is_keypad_digit(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

bool is_enter(SDL_Scancode s) { return s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER; }

void add(std::vector<pc::KeyEntry>& keys, std::optional<pc::KeyEntry> entry) {
    if (entry) keys.push_back(*entry);
}

// Ctrl+V by the layout's letter V, or by the key where V is when the layout puts no Latin
// letter there (a Russian layout types м on it); Shift+Insert as everywhere.
bool is_paste(const SDL_Keysym& key, const pc::keyboard::Modifiers& m) {
    if (m.alt) return false;
    if (m.ctrl) {
        const bool latin_letter = key.sym >= SDLK_a && key.sym <= SDLK_z;
        return key.sym == SDLK_v || (!latin_letter && key.scancode == SDL_SCANCODE_V);
    }
    return m.shift && key.scancode == SDL_SCANCODE_INSERT;
}

}  // namespace

uint8_t make_code_of(SDL_Scancode scancode) {
    const int index = static_cast<int>(scancode) - first_table_scancode;
    if (index < 0 || index >= static_cast<int>(make_codes.size())) return 0;
    return make_codes[static_cast<size_t>(index)];
}

pc::keyboard::Modifiers modifiers_of(uint16_t mod) {
    return pc::keyboard::Modifiers{.shift = (mod & KMOD_SHIFT) != 0,
                                   .ctrl = (mod & KMOD_CTRL) != 0,
                                   .alt = (mod & KMOD_ALT) != 0};
}

uint8_t shift_flags_of(uint16_t mod) {
    namespace bits = pc::keyboard::shift_flags;
    uint8_t flags = 0;
    if (mod & KMOD_RSHIFT) flags |= bits::right_shift;
    if (mod & KMOD_LSHIFT) flags |= bits::left_shift;
    if (mod & KMOD_CTRL) flags |= bits::ctrl;
    if (mod & KMOD_ALT) flags |= bits::alt;
    if (mod & KMOD_SCROLL) flags |= bits::scroll_lock;
    if (mod & KMOD_NUM) flags |= bits::num_lock;
    if (mod & KMOD_CAPS) flags |= bits::caps_lock;
    return flags;
}

std::vector<uint8_t> cp866_of_text(std::string_view utf8) { return common::typed_text(utf8).bytes; }

KeyTranslator::Result KeyTranslator::key_down(const SDL_KeyboardEvent& event) {
    Result result = settle();
    const SDL_Scancode scancode = event.keysym.scancode;
    const uint16_t mod = event.keysym.mod;
    const pc::keyboard::Modifiers m = modifiers_of(mod);
    const bool first = event.repeat == 0;

    // The window's own keys.
    if (scancode == SDL_SCANCODE_F11 || (m.alt && is_enter(scancode))) {
        if (first) result.action = WindowAction::toggle_full_screen;
        drop_text_ = true;
        return result;
    }
    if (m.alt && scancode == SDL_SCANCODE_F4) {
        result.action = WindowAction::close;
        drop_text_ = true;
        return result;
    }
    if (m.ctrl && !m.alt && scancode == SDL_SCANCODE_F5) {
        if (first) result.action = WindowAction::screenshot;
        drop_text_ = true;
        return result;
    }
    if (is_paste(event.keysym, m)) {
        if (first) result.action = WindowAction::paste;
        drop_text_ = true;
        return result;
    }

    const uint8_t make = make_code_of(scancode);
    if (make == 0) {
        // A key the PC has not may still type a character (a layout's extra key, a key an
        // input tool has remapped): the character's own key gives the scan code.
        if (!m.ctrl && !m.alt) held_ = Held{0, m, std::nullopt};
        return result;
    }
    if (m.ctrl || m.alt) {
        add(result.keys, pc::keyboard::physical_key_entry(make, m, std::nullopt));
        drop_text_ = true;
        return result;
    }
    if (is_keypad_digit(scancode) && (mod & KMOD_NUM)) {
        // With Shift the layout types nothing and the key points instead, as on the PC.
        held_ = Held{make, m, pc::keyboard::physical_key_entry(make, m, std::nullopt)};
        return result;
    }
    if (pc::keyboard::named_key_of_make_code(make)) {
        add(result.keys, pc::keyboard::physical_key_entry(make, m, std::nullopt));
        drop_text_ = true;
        return result;
    }
    held_ = Held{make, m, std::nullopt};
    return result;
}

KeyTranslator::Result KeyTranslator::text_input(std::string_view utf8) {
    Result result;
    if (drop_text_) {
        drop_text_ = false;
        return result;
    }
    const std::optional<Held> held = held_;
    held_.reset();
    bool first = true;
    for (uint8_t character : cp866_of_text(utf8)) {
        if (first && held && held->make_code != 0) {
            add(result.keys,
                pc::keyboard::physical_key_entry(held->make_code, held->modifiers, character));
        } else {
            add(result.keys, pc::keyboard::character_entry(character));
        }
        first = false;
    }
    return result;
}

KeyTranslator::Result KeyTranslator::settle() {
    Result result;
    if (held_ && held_->fallback) result.keys.push_back(*held_->fallback);
    held_.reset();
    drop_text_ = false;
    return result;
}

}  // namespace host::window

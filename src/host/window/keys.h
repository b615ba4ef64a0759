// SDL's key events as the PC keyboard's: physical keys to set 1 make codes, modifier state to
// shift flags, a key and the text it typed to one BIOS key word, and the window's own keys.
#pragma once

#include <SDL_events.h>
#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine/hardware.h"
#include "platform/machine/keyboard.h"

namespace host::window {

// The set 1 make code of the PC key at the position of an SDL (USB) scan code; 0 for keys the
// PC keyboard has not, and for the modifier and lock keys, which make no key word.
uint8_t make_code_of(SDL_Scancode scancode);

pc::keyboard::Modifiers modifiers_of(uint16_t sdl_mod);

// The shift-flags bits the real modifier and lock state gives, and the bits that state owns
// (Insert's toggle is the BIOS's own, kept by the program's keys).
uint8_t shift_flags_of(uint16_t sdl_mod);
constexpr uint8_t live_shift_flags_mask =
    pc::keyboard::shift_flags::right_shift | pc::keyboard::shift_flags::left_shift |
    pc::keyboard::shift_flags::ctrl | pc::keyboard::shift_flags::alt |
    pc::keyboard::shift_flags::scroll_lock | pc::keyboard::shift_flags::num_lock |
    pc::keyboard::shift_flags::caps_lock;

// UTF-8 text as code page 866 bytes: printable ASCII as it is, other characters the page holds
// as their bytes; characters it has not, and control characters, are left out.
std::vector<uint8_t> cp866_of_text(std::string_view utf8);

// Keys the window keeps for itself: the program never sees them. Ctrl+F5 saves a screenshot
// (the key DOSBox users know); Ctrl+V and Shift+Insert type the clipboard.
enum class WindowAction { none, toggle_full_screen, close, screenshot, paste };

// Turns the window's key events into key words in the order they were typed. SDL reports a
// key going down and, separately and just after it, the text it typed in the person's layout;
// a key that types is held until its text arrives, so that its key word carries both the
// key's scan code and the layout's character. Keys that type nothing on the PC (editing and
// function keys, and any key with Ctrl or Alt) are translated when they go down, their text,
// if SDL sends any, is dropped.
class KeyTranslator {
  public:
    struct Result {
        std::vector<pc::KeyEntry> keys;
        WindowAction action = WindowAction::none;
    };

    Result key_down(const SDL_KeyboardEvent& event);
    Result text_input(std::string_view utf8);
    // Any other event, or the end of a batch of events: a held key whose text did not come
    // gives its fallback (a keypad key that typed nothing) or nothing.
    Result settle();

  private:
    struct Held {
        uint8_t make_code = 0;
        pc::keyboard::Modifiers modifiers;
        std::optional<pc::KeyEntry> fallback;
    };
    std::optional<Held> held_;
    bool drop_text_ = false;
};

}  // namespace host::window

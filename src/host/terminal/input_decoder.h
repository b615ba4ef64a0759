// Terminal input bytes to BIOS key words, mouse mickeys and signals: no tty needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

struct InputEvent {
    enum class Kind {
        key,           // `key` for the keyboard buffer
        mouse_motion,  // dx, dy in mickeys; ctrl is the report's Ctrl state
        left_press,
        signal,  // a control byte that the tty would turn into a signal in cooked mode
    };
    Kind kind = Kind::key;
    pc::KeyEntry key{};
    int dx = 0;
    int dy = 0;
    bool ctrl = false;
    int signal = 0;
};

// Mickeys of the INT 33h driver for one text cell of pointer movement.
constexpr int mickeys_per_column = 8;
constexpr int mickeys_per_row = 16;

// BIOS scan codes of the keys that have no character.
namespace scan {
constexpr uint8_t escape = 0x01;
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t tab = 0x0F;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t f1 = 59;
constexpr uint8_t f11 = 133;
constexpr uint8_t f12 = 134;
constexpr uint8_t home = 71;
constexpr uint8_t up = 72;
constexpr uint8_t page_up = 73;
constexpr uint8_t left = 75;
constexpr uint8_t right = 77;
constexpr uint8_t end = 79;
constexpr uint8_t down = 80;
constexpr uint8_t page_down = 81;
constexpr uint8_t insert = 82;
constexpr uint8_t del = 83;
constexpr uint8_t ctrl_left = 115;
constexpr uint8_t ctrl_right = 116;
constexpr uint8_t ctrl_end = 117;
constexpr uint8_t ctrl_home = 119;
}  // namespace scan

// The scan code of the key that types an ASCII character on a US keyboard, or of the
// Cyrillic letter's key on the Russian layout (code page 866 byte); 0 when not known.
uint8_t scan_code_of(uint8_t character);

// Stateful across reads: a sequence split between two reads is joined, and an Esc is only
// an Esc once escape_timeout_ms of silence follow it.
class InputDecoder {
  public:
    static constexpr int64_t escape_timeout_ms = 25;

    // Decodes bytes that arrived at now_ms, after settling what waited past its timeout.
    std::vector<InputEvent> feed(std::string_view bytes, int64_t now_ms);
    // Settles an unfinished sequence whose silence has lasted long enough: a lone Esc is
    // the Esc key, anything else unfinished is dropped.
    std::vector<InputEvent> expire(int64_t now_ms);
    // When expire() has something to settle.
    std::optional<int64_t> deadline_ms() const;

  private:
    enum class Skip { none, string, string_escape, csi };

    void decode(std::vector<InputEvent>& out);
    // Bytes of pending_ used by the item at its start, 0 when it is unfinished.
    size_t decode_one(std::vector<InputEvent>& out);
    size_t decode_escape(std::vector<InputEvent>& out, size_t at);
    size_t decode_csi(std::vector<InputEvent>& out, size_t at);
    size_t decode_utf8(std::vector<InputEvent>& out);
    void mouse_report(std::vector<InputEvent>& out, int buttons, int column, int row, bool pressed);

    std::string pending_;
    int64_t last_byte_ms_ = 0;
    Skip skip_ = Skip::none;
    std::optional<int> mouse_column_;
    std::optional<int> mouse_row_;
};

}  // namespace host

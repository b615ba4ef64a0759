// Terminal input bytes to terminal-neutral events (a named key, a character, a mouse report, a
// signal), then those to the PC's key words and mickeys: no tty needed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/pointer_meter.h"
#include "platform/machine/hardware.h"
#include "platform/machine/keyboard.h"

namespace host::vt {

// What the terminal sent, before any PC meaning is given to it.
struct TerminalEvent {
    enum class Kind {
        key,        // a named key with modifiers
        character,  // a typed character (code page 866), Alt when Meta came with it
        control,    // a control byte (1..31, 127): Ctrl with a key
        mouse,      // a mouse report: xterm button bits, cell column and row (1-based)
        signal,     // a control byte that the tty would turn into a signal in cooked mode
    };
    Kind kind = Kind::character;
    pc::keyboard::Key key = pc::keyboard::Key::escape;
    pc::keyboard::Modifiers modifiers{};
    uint8_t character = 0;
    int buttons = 0;
    int column = 0;
    int row = 0;
    bool pressed = false;
    int signal = 0;
};

// What reaches the PC: a key word, motion in mickeys, a left press, or a signal for the host.
struct InputEvent {
    enum class Kind { key, mouse_motion, left_press, signal };
    Kind kind = Kind::key;
    pc::KeyEntry key{};
    int dx = 0;
    int dy = 0;
    bool ctrl = false;
    int signal = 0;
};

// Stateful across reads: a sequence split between two reads is joined, and an Esc is only
// an Esc once escape_timeout_ms of silence follow it. Only the reader knows whether there was
// silence (nothing readable), so it settles with expire(); bytes fed always join what is
// unfinished, however late they are read.
class InputDecoder {
  public:
    static constexpr int64_t escape_timeout_ms = 25;

    // Decodes bytes read at now_ms, joined to whatever was unfinished.
    std::vector<TerminalEvent> feed(std::string_view bytes, int64_t now_ms);
    // Settles an unfinished sequence whose silence has lasted long enough: a lone Esc is
    // the Esc key, anything else unfinished is dropped. Called only when nothing is readable.
    std::vector<TerminalEvent> expire(int64_t now_ms);
    // When expire() has something to settle.
    std::optional<int64_t> deadline_ms() const;
    // For a terminal in a single-byte code set (KOI8-R, ISO-8859-5, ...): what its bytes
    // 0x80..0xFF stand for, 0 where nothing. Until then such bytes are read as UTF-8.
    void read_single_byte_code_set(const std::array<char32_t, 128>& characters);

  private:
    enum class Skip { none, string, string_escape };

    void decode(std::vector<TerminalEvent>& out);
    // Bytes of pending_ used by the item at its start, 0 when it is unfinished.
    size_t decode_one(std::vector<TerminalEvent>& out);
    size_t decode_escape(std::vector<TerminalEvent>& out, size_t at);
    size_t decode_csi(std::vector<TerminalEvent>& out, size_t at);
    size_t decode_utf8(std::vector<TerminalEvent>& out);
    void shorten_unfinished_csi();
    void mouse_report(std::vector<TerminalEvent>& out, int buttons, int column, int row,
                      bool pressed);

    // Code page 866 bytes of a single-byte terminal's bytes 0x80..0xFF (0: not typable).
    std::optional<std::array<uint8_t, 128>> single_byte_;
    std::string pending_;
    int64_t last_byte_ms_ = 0;
    Skip skip_ = Skip::none;
};

// Terminal events to the PC's input through the platform's key table; mouse reports become
// motion from the last reported cell.
class InputTranslator {
  public:
    std::vector<InputEvent> translate(const std::vector<TerminalEvent>& events);
    // The pointer's reports were not taken: the next one is a new start, moving nothing.
    void forget_pointer() { mickeys_.leave(); }

  private:
    void translate(const TerminalEvent& event, std::vector<InputEvent>& out);

    // The text screen's cells: a cell is a column's 8 mickeys across and a row's 16 down.
    common::PointerMeter mickeys_{pc::text_memory::columns, pc::text_memory::rows};
};

}  // namespace host::vt

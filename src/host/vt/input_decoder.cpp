// The tty input decoder: xterm, VT220, rxvt and Linux console key sequences, SGR mouse reports,
// and their translation into the PC's key words and mickeys.
#include "host/vt/input_decoder.h"

#include <algorithm>
#include <array>
#include <csignal>

#include "host/common/text.h"
#include "platform/machine/code_page_866.h"
#include "platform/machine/keyboard.h"

namespace host::vt {

namespace {

constexpr char esc = '\x1b';
// Longest parameter string kept for a control sequence; longer ones are skipped unread.
constexpr size_t longest_csi = 64;

using pc::keyboard::Key;
using pc::keyboard::Modifiers;

TerminalEvent key_event(Key key, Modifiers m = {}) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::key;
    e.key = key;
    e.modifiers = m;
    return e;
}

TerminalEvent character_event(uint8_t character, Modifiers m = {}) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::character;
    e.character = character;
    e.modifiers = m;
    return e;
}

TerminalEvent control_event(uint8_t byte) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::control;
    e.character = byte;
    return e;
}

TerminalEvent signal_event(int signal) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::signal;
    e.signal = signal;
    return e;
}

// Modifier bits of xterm's "1 + bits" parameter.
Modifiers modifiers_of(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return Modifiers{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0};
}

TerminalEvent function_key(int n, Modifiers m) {
    return key_event(static_cast<Key>(static_cast<int>(Key::f1) + n - 1), m);
}

// The number keys of the VT220 editing and function keys ("CSI n ~").
std::optional<TerminalEvent> tilde_key(int n, Modifiers m) {
    switch (n) {
        case 1:
        case 7:
            return key_event(Key::home, m);
        case 2:
            return key_event(Key::insert, m);
        case 3:
            return key_event(Key::del, m);
        case 4:
        case 8:
            return key_event(Key::end, m);
        case 5:
            return key_event(Key::page_up, m);
        case 6:
            return key_event(Key::page_down, m);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return function_key(n - 10, m);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return function_key(n - 11, m);
        case 23:
        case 24:
            return function_key(n - 12, m);
        default:
            return std::nullopt;
    }
}

// Keys named by a final letter: arrows, Home/End, F1..F4 (SS3 or CSI).
std::optional<TerminalEvent> letter_key(char final, Modifiers m) {
    switch (final) {
        case 'A':
            return key_event(Key::up, m);
        case 'B':
            return key_event(Key::down, m);
        case 'C':
            return key_event(Key::right, m);
        case 'D':
            return key_event(Key::left, m);
        case 'H':
            return key_event(Key::home, m);
        case 'F':
            return key_event(Key::end, m);
        case 'P':
            return function_key(1, m);
        case 'Q':
            return function_key(2, m);
        case 'R':
            return function_key(3, m);
        case 'S':
            return function_key(4, m);
        default:
            return std::nullopt;
    }
}

// The control bytes that the tty would turn into signals in cooked mode are signals here too.
std::optional<TerminalEvent> control_key(uint8_t b) {
    switch (b) {
        case 3:
            return signal_event(SIGINT);
        case 0x1A:
            return signal_event(SIGTSTP);
        case 0x1C:
            return signal_event(SIGQUIT);
        case 0:
            return std::nullopt;
        default:
            return control_event(b);
    }
}

// Meta sent as Esc before a printable key, Backspace or Enter: the key with Alt.
std::optional<TerminalEvent> alt_key(uint8_t b) {
    const Modifiers alt{.alt = true};
    if (b == 0x7F || b == 8) return key_event(Key::backspace, alt);
    if (b == 13) return key_event(Key::enter, alt);
    if (b > 0x20 && b < 0x7F) return character_event(b, alt);
    return std::nullopt;
}

// A key of the progressive keyboard enhancement, "CSI code ; modifiers u", as a terminal
// sends it with disambiguation on: Esc, and keys whose legacy forms would be ambiguous.
std::optional<TerminalEvent> enhanced_key(int code, Modifiers m) {
    switch (code) {
        case 27:
            return key_event(Key::escape, m);
        case 13:
            return key_event(Key::enter, m);
        case 9:
            return key_event(Key::tab, m);
        case 8:
        case 127:
            return key_event(Key::backspace, m);
        default:
            break;
    }
    // Ctrl with a letter or one of @[\]^_ is the control byte it stands for, signals included.
    if (m.ctrl && !m.alt) {
        if (code >= 'a' && code <= 'z') return control_key(static_cast<uint8_t>(code - 'a' + 1));
        if (code >= '@' && code <= '_') return control_key(static_cast<uint8_t>(code - '@'));
    }
    if (code >= 0x20 && code < 0x7F) return character_event(static_cast<uint8_t>(code), m);
    if (code >= 0xA0 && code < 0xE000) {
        if (auto byte = pc::unicode_to_cp866(static_cast<char32_t>(code)))
            return character_event(*byte, m);
    }
    return std::nullopt;  // keys of the private use area (keypad, media) and the like
}

// Decimal parameters separated by ';' (sub-parameters after ':' ignored), capped.
std::vector<int> parameters_of(std::string_view text) {
    std::vector<int> out(1, 0);
    bool in_sub = false;
    for (char c : text) {
        if (c == ';') {
            out.push_back(0);
            in_sub = false;
        } else if (c == ':') {
            in_sub = true;
        } else if (c >= '0' && c <= '9' && !in_sub) {
            int& v = out.back();
            if (v < 100000) v = v * 10 + (c - '0');
        }
        if (out.size() > 16) break;
    }
    return out;
}

// The event type of the keyboard enhancement, "code ; modifiers : type", is 3 (released).
bool released(std::string_view text) {
    const size_t modifiers = text.find(';');
    if (modifiers == std::string_view::npos) return false;
    const size_t colon = text.find(':', modifiers);
    if (colon == std::string_view::npos) return false;
    const size_t end = text.find(';', modifiers + 1);
    if (end != std::string_view::npos && end < colon) return false;
    const std::string_view type =
        text.substr(colon + 1, end == std::string_view::npos ? end : end - colon - 1);
    return type == "3";
}

}  // namespace

std::vector<TerminalEvent> InputDecoder::feed(std::string_view bytes, int64_t now_ms) {
    std::vector<TerminalEvent> out;
    if (bytes.empty()) return out;
    pending_.append(bytes);
    last_byte_ms_ = now_ms;
    decode(out);
    return out;
}

std::optional<int64_t> InputDecoder::deadline_ms() const {
    if (pending_.empty() && skip_ == Skip::none) return std::nullopt;
    return last_byte_ms_ + escape_timeout_ms;
}

std::vector<TerminalEvent> InputDecoder::expire(int64_t now_ms) {
    std::vector<TerminalEvent> out;
    const auto deadline = deadline_ms();
    if (!deadline || now_ms < *deadline) return out;
    // A string or an overlong sequence that never ended is given up after the silence.
    skip_ = Skip::none;
    while (!pending_.empty()) {
        if (pending_[0] == esc && (pending_.size() == 1 || pending_[1] == esc)) {
            out.push_back(key_event(Key::escape));
            pending_.erase(0, 1);
        } else {
            pending_.clear();  // the unfinished rest of a sequence or character
        }
    }
    return out;
}

void InputDecoder::decode(std::vector<TerminalEvent>& out) {
    size_t used = 0;
    while (used < pending_.size()) {
        const uint8_t b = static_cast<uint8_t>(pending_[used]);
        if (skip_ == Skip::string) {
            // Terminal reports (DCS, APC, OSC, PM, SOS) end with ST or BEL.
            if (b == 0x07) skip_ = Skip::none;
            if (b == 0x1B) skip_ = Skip::string_escape;
            ++used;
            continue;
        }
        if (skip_ == Skip::string_escape) {
            skip_ = b == '\\' ? Skip::none : b == 0x1B ? Skip::string_escape : Skip::string;
            ++used;
            continue;
        }
        pending_.erase(0, used);
        used = decode_one(out);
        if (used == 0) {
            if (pending_.size() > longest_csi) shorten_unfinished_csi();
            return;
        }
    }
    pending_.erase(0, used);
}

// A control sequence still open after this many bytes is long because of its parameters or
// its intermediate bytes. Beyond the first, intermediates change nothing in what the sequence
// is (no key), and parameters beyond the longest kept make it no key whatever they are: dropping
// those bytes keeps what is held bounded and decodes to exactly what the whole sequence would, so
// where a read cuts it makes no difference.
void InputDecoder::shorten_unfinished_csi() {
    std::string& s = pending_;
    const size_t at = s.size() > 1 && s[1] == esc ? 1 : 0;  // after a Meta Esc
    if (s.size() < at + 3 || s[at] != esc || s[at + 1] != '[') return;
    size_t i = at + 2;
    if (s[i] >= '<' && s[i] <= '?') ++i;
    const size_t params_begin = i;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    if (i - params_begin > longest_csi + 1) {
        s.erase(params_begin + longest_csi + 1, i - params_begin - longest_csi - 1);
        i = params_begin + longest_csi + 1;
    }
    if (i + 1 < s.size()) s.erase(i + 1);  // the intermediates after the first
}

size_t InputDecoder::decode_one(std::vector<TerminalEvent>& out) {
    const uint8_t b = static_cast<uint8_t>(pending_[0]);
    if (b == 0x1B) return decode_escape(out, 0);
    if (b < 0x20 || b == 0x7F) {
        if (auto e = control_key(b)) out.push_back(*e);
        return 1;
    }
    if (b < 0x80) {
        out.push_back(character_event(b));
        return 1;
    }
    if (single_byte_) {
        // A character the PC has no code for is dropped, as in UTF-8.
        if (const uint8_t c = (*single_byte_)[b - 0x80]; c != 0) out.push_back(character_event(c));
        return 1;
    }
    return decode_utf8(out);
}

size_t InputDecoder::decode_escape(std::vector<TerminalEvent>& out, size_t at) {
    const size_t left = pending_.size() - at;
    if (left < 2) return 0;
    const uint8_t next = static_cast<uint8_t>(pending_[at + 1]);
    switch (next) {
        case '[':
            return decode_csi(out, at);
        case 'O': {
            if (left < 3) return 0;
            uint8_t final = static_cast<uint8_t>(pending_[at + 2]);
            Modifiers m;
            size_t used = 3;
            if (final >= '0' && final <= '9') {  // old xterm: ESC O 5 C
                if (left < 4) return 0;
                m = modifiers_of(final - '0');
                final = static_cast<uint8_t>(pending_[at + 3]);
                used = 4;
            }
            if (auto e = letter_key(static_cast<char>(final), m)) {
                out.push_back(*e);
            } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the arrows
                const Key keys[] = {Key::up, Key::down, Key::right, Key::left};
                out.push_back(key_event(keys[final - 'a'], Modifiers{.ctrl = true}));
            } else if (final == 'M') {  // keypad Enter
                out.push_back(key_event(Key::enter));
            }
            return at + used;
        }
        case 'P':
        case '_':
        case ']':
        case '^':
        case 'X':
            skip_ = Skip::string;
            return at + 2;
        case 0x1B: {
            // Meta sent as a second Esc before a key sequence (rxvt): the key with Alt.
            if (left < 3) return 0;
            const uint8_t third = static_cast<uint8_t>(pending_[at + 2]);
            if (third == '[' || third == 'O') {
                std::vector<TerminalEvent> inner;
                const size_t used = decode_escape(inner, at + 1);
                if (used == 0) return 0;
                // Only a key can carry Meta: an Esc typed just before a mouse report (the
                // pointer moving while Esc is pressed) is an Esc of its own.
                const bool is_key = std::any_of(
                    inner.begin(), inner.end(),
                    [](const TerminalEvent& e) { return e.kind == TerminalEvent::Kind::key; });
                if (!is_key) out.push_back(key_event(Key::escape));
                for (TerminalEvent& e : inner) {
                    // The editing keys take the Alt; the rest keep what they were sent with.
                    if (e.kind == TerminalEvent::Kind::key && e.key >= Key::up &&
                        e.key <= Key::del && !e.modifiers.ctrl) {
                        e.modifiers = Modifiers{.alt = true};
                    }
                    out.push_back(e);
                }
                return used;
            }
            out.push_back(key_event(Key::escape));
            return at + 1;
        }
        default:
            break;
    }
    if (next >= 0x80) return at + 1;  // Alt with a non-ASCII letter: the letter alone
    if (auto e = alt_key(next)) {
        out.push_back(*e);
        return at + 2;
    }
    out.push_back(key_event(Key::escape));
    return at + 1;
}

size_t InputDecoder::decode_csi(std::vector<TerminalEvent>& out, size_t at) {
    const std::string_view s(pending_);
    size_t i = at + 2;
    if (i >= s.size()) return 0;
    if (s[i] == '[') {  // Linux console: ESC [ [ A .. E are F1..F5
        if (i + 1 >= s.size()) return 0;
        const char c = s[i + 1];
        if (c >= 'A' && c <= 'E') out.push_back(function_key(c - 'A' + 1, Modifiers{}));
        return i + 2;
    }
    if (s[i] == 'M') {  // X10 mouse report: three raw bytes follow
        if (i + 3 >= s.size()) return 0;
        const int buttons = static_cast<uint8_t>(s[i + 1]) - 32;
        const int column = static_cast<uint8_t>(s[i + 2]) - 32;
        const int row = static_cast<uint8_t>(s[i + 3]) - 32;
        mouse_report(out, buttons, column, row, (buttons & 3) != 3);
        return i + 4;
    }
    const bool is_private = s[i] >= '<' && s[i] <= '?';
    const char marker = is_private ? s[i] : 0;
    if (is_private) ++i;
    const size_t params_begin = i;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    const size_t params_end = i;
    // Keys and mouse reports are parameters and a final byte. Intermediate bytes (0x20-0x2F),
    // and parameter bytes after them (a minus sign before a number: "ESC [ 1 ; - 5 D"), make
    // a sequence no key or report: it is dropped whole at its final byte, so that none of it
    // is typed. rxvt ends its shifted keys with '$', which is otherwise an intermediate byte.
    bool keyed = true;
    if (i < s.size() && s[i] == '$' && !is_private) {
        ++i;
    } else {
        while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) {
            keyed = false;
            ++i;
        }
        if (i >= s.size()) return 0;
        if (static_cast<uint8_t>(s[i]) < 0x40 || static_cast<uint8_t>(s[i]) > 0x7E) {
            return i;  // broken sequence: drop it and read the byte that broke it anew
        }
        ++i;
    }
    const char final = s[i - 1];
    if (!keyed) return i;
    if (params_end - params_begin > longest_csi) return i;  // no key has such parameters
    const std::string_view parameters = s.substr(params_begin, params_end - params_begin);
    // The keyboard enhancement reports releases (event type 3 after the modifiers) where a
    // terminal is asked for them or does so anyway: a key is typed once, when pressed.
    if (!is_private && released(parameters)) return i;
    const std::vector<int> p = parameters_of(parameters);
    if (marker == '<') {
        if ((final == 'M' || final == 'm') && p.size() >= 3) {
            mouse_report(out, p[0], p[1], p[2], final == 'M');
        }
        return i;
    }
    if (marker != 0) return i;  // replies to queries: device attributes and the like
    const Modifiers m = modifiers_of(p.size() >= 2 ? p[1] : 1);
    std::optional<TerminalEvent> e;
    switch (final) {
        case '~':
            e = tilde_key(p[0], m);
            break;
        case '^':
            e = tilde_key(p[0], Modifiers{.ctrl = true});
            break;
        case '$':
            e = tilde_key(p[0], Modifiers{.shift = true});
            break;
        case '@':
            e = tilde_key(p[0], Modifiers{.shift = true, .ctrl = true});
            break;
        case 'Z':
            e = key_event(Key::tab, Modifiers{.shift = true});
            break;
        case 'u':
            e = enhanced_key(p[0], m);
            break;
        case 'a':
        case 'b':
        case 'c':
        case 'd': {  // rxvt: Shift with the arrows
            const Key keys[] = {Key::up, Key::down, Key::right, Key::left};
            e = key_event(keys[final - 'a'], Modifiers{.shift = true});
            break;
        }
        default:
            e = letter_key(final, m);
            break;
    }
    if (e) out.push_back(*e);
    return i;
}

void InputDecoder::read_single_byte_code_set(const std::array<char32_t, 128>& characters) {
    std::array<uint8_t, 128> cp866{};
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == 0) continue;
        if (auto byte = pc::unicode_to_cp866(characters[i])) cp866[i] = *byte;
    }
    single_byte_ = cp866;
}

size_t InputDecoder::decode_utf8(std::vector<TerminalEvent>& out) {
    const common::Utf8Sequence sequence = common::utf8_sequence(pending_);
    if (sequence.unfinished) return 0;
    if (sequence.code_point) {
        if (auto byte = pc::unicode_to_cp866(*sequence.code_point)) {
            out.push_back(character_event(*byte));
        }
    }
    return sequence.length;
}

void InputDecoder::mouse_report(std::vector<TerminalEvent>& out, int buttons, int column, int row,
                                bool pressed) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::mouse;
    e.buttons = buttons;
    e.column = column;
    e.row = row;
    e.pressed = pressed;
    out.push_back(e);
}

// ---- terminal events to the PC's input

std::vector<InputEvent> InputTranslator::translate(const std::vector<TerminalEvent>& events) {
    std::vector<InputEvent> out;
    for (const TerminalEvent& e : events) translate(e, out);
    return out;
}

void InputTranslator::translate(const TerminalEvent& e, std::vector<InputEvent>& out) {
    InputEvent in;
    switch (e.kind) {
        case TerminalEvent::Kind::key:
            in.key = pc::keyboard::key_entry(e.key, e.modifiers);
            out.push_back(in);
            return;
        case TerminalEvent::Kind::character:
            if (auto key = pc::keyboard::character_entry(e.character, e.modifiers)) {
                in.key = *key;
                out.push_back(in);
            }
            return;
        case TerminalEvent::Kind::control:
            if (auto key = pc::keyboard::control_character_entry(e.character)) {
                in.key = *key;
                out.push_back(in);
            }
            return;
        case TerminalEvent::Kind::signal:
            in.kind = InputEvent::Kind::signal;
            in.signal = e.signal;
            out.push_back(in);
            return;
        case TerminalEvent::Kind::mouse:
            break;
    }
    // Motion with no button held is 35 (32 for motion, 3 for no button) plus the modifiers;
    // urxvt sends 31 instead, whatever is held, whose bits 2..4 are no modifiers.
    const bool urxvt_motion = (e.buttons & (3 | 32 | 64 | 128)) == 3 && e.pressed;
    const bool ctrl = (e.buttons & 16) != 0 && !urxvt_motion;
    if (const auto [dx, dy] = mickeys_.move_to(e.column, e.row); dx != 0 || dy != 0) {
        in.kind = InputEvent::Kind::mouse_motion;
        in.dx = dx;
        in.dy = dy;
        in.ctrl = ctrl;
        out.push_back(in);
    }
    // Bits 2..4 are Shift, Meta and Ctrl; the left button is the one with no other bit set
    // (32 is motion, 64 the wheel, 128 the extra buttons 8..11).
    constexpr int modifier_bits = 4 | 8 | 16;
    if (e.pressed && (e.buttons & ~modifier_bits) == 0) {
        InputEvent press;
        press.kind = InputEvent::Kind::left_press;
        press.ctrl = ctrl;
        out.push_back(press);
    }
}

}  // namespace host::vt

// The tty input decoder: xterm, VT220, rxvt and Linux console key sequences, SGR mouse reports.
#include "host/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <csignal>

#include "platform/machine/code_page_866.h"

namespace host {

namespace {

constexpr char esc = '\x1b';
// Longest parameter string kept for a control sequence; longer ones are skipped unread.
constexpr size_t longest_csi = 64;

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

// The argument must lie in 0x20..0x7E, since the index is not checked. Punctuation works as well
// as letters, which the Cyrillic layout needs: some of its letters sit on keys such as ';' or '['.
// For 'a' the index is 0x61 - 0x20 = 65, giving 0x1E.
uint8_t letter_scan(char lower) { return ascii_scan[static_cast<uint8_t>(lower) - 0x20]; }

// The scan code goes in the high byte and the character in the low one, so 'a' with scan code 0x1E
// becomes 0x1E61. A low byte of 0 marks a key without a character, which the Meta handling in
// decode_escape relies on.
pc::KeyEntry key_word(uint8_t scan_code, uint8_t character, bool ctrl = false) {
    return pc::KeyEntry{static_cast<uint16_t>(scan_code << 8 | character), ctrl};
}

// The kind is left at InputEvent's default. decode_escape tests for Kind::key, so that default has
// to stay the key kind.
InputEvent key_event(pc::KeyEntry k) {
    InputEvent e;
    e.key = k;
    return e;
}

InputEvent signal_event(int signal) {
    InputEvent e;
    e.kind = InputEvent::Kind::signal;
    e.signal = signal;
    return e;
}

// Modifier bits of xterm's "1 + bits" parameter.
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// A missing, 0 or 1 parameter means no modifiers. For example 5 gives bits 4, which is Ctrl, and 4
// gives bits 3, which is Shift with Alt. Higher bits are ignored.
Modifiers modifiers_of(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return Modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// The values up to del are used as row numbers of named_scans, so the two lists must keep the same
// order.
enum class NamedKey { up, down, left, right, home, end, page_up, page_down, insert, del, f1 };

// Scan codes: plain (and shifted), with Ctrl, with Alt.
struct ScanRow {
    uint8_t plain, ctrl, alt;
};
constexpr ScanRow named_scans[] = {
    {scan::up, 141, 152},      {scan::down, 145, 160},      {scan::left, 115, 155},
    {scan::right, 116, 157},   {scan::home, 119, 151},      {scan::end, 117, 159},
    {scan::page_up, 132, 153}, {scan::page_down, 118, 161}, {scan::insert, 146, 162},
    {scan::del, 147, 163},
};

// Shift has no column of its own and gives the plain code. The character is 0, so Ctrl+Left is the
// word 115 << 8 = 0x7300.
InputEvent named_key(NamedKey k, Modifiers m) {
    const ScanRow& row = named_scans[static_cast<int>(k)];
    // Ctrl is tested before Alt, so a key held with both gets its Ctrl code.
    const uint8_t code = m.ctrl ? row.ctrl : m.alt ? row.alt : row.plain;
    return key_event(key_word(code, 0, m.ctrl));
}

// Function key 1..12 with its modifiers.
InputEvent function_key(int n, Modifiers m) {
    uint8_t code;
    // F11 and F12 need bases of their own because their codes do not follow on from F10. Shift+F3
    // is 84 + 3 - 1 = 86, and Ctrl+F12 is 137 + 12 - 11 = 138. When several modifiers are held,
    // Ctrl wins over Alt and Alt over Shift.
    if (n <= 10) {
        const int base = m.ctrl ? 94 : m.alt ? 104 : m.shift ? 84 : scan::f1;
        code = static_cast<uint8_t>(base + n - 1);
    } else {
        const int base = m.ctrl ? 137 : m.alt ? 139 : m.shift ? 135 : scan::f11;
        code = static_cast<uint8_t>(base + n - 11);
    }
    return key_event(key_word(code, 0, m.ctrl));
}

// The number keys of the VT220 editing and function keys ("CSI n ~").
std::optional<InputEvent> tilde_key(int n, Modifiers m) {
    // The function key numbers have gaps at 16 and 22, hence the three different offsets: 15 is
    // F5, 17 is F6, 21 is F10 and 23 is F11. Home and End each have two numbers, as terminals
    // differ.
    switch (n) {
        case 1:
        case 7:
            return named_key(NamedKey::home, m);
        case 2:
            return named_key(NamedKey::insert, m);
        case 3:
            return named_key(NamedKey::del, m);
        case 4:
        case 8:
            return named_key(NamedKey::end, m);
        case 5:
            return named_key(NamedKey::page_up, m);
        case 6:
            return named_key(NamedKey::page_down, m);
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
std::optional<InputEvent> letter_key(char final, Modifiers m) {
    // Both the SS3 and the CSI paths come here. An unknown letter gives nullopt, which lets the
    // caller try other meanings or drop the sequence without an event.
    switch (final) {
        case 'A':
            return named_key(NamedKey::up, m);
        case 'B':
            return named_key(NamedKey::down, m);
        case 'C':
            return named_key(NamedKey::right, m);
        case 'D':
            return named_key(NamedKey::left, m);
        case 'H':
            return named_key(NamedKey::home, m);
        case 'F':
            return named_key(NamedKey::end, m);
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

std::optional<InputEvent> control_key(uint8_t b) {
    // These cases must come before the general Ctrl+letter rule below, because 3, 8, 9, 10, 13 and
    // 0x1A also lie in 1..26 and would otherwise become plain Ctrl+letter keys. Bytes 3, 0x1A and
    // 0x1C become signal events instead of key presses.
    switch (b) {
        case 3:
            return signal_event(SIGINT);
        case 0x1A:
            return signal_event(SIGTSTP);
        case 0x1C:
            return signal_event(SIGQUIT);
        case 8:
        case 0x7F:
            return key_event(key_word(scan::backspace, 8));
        case 9:
            return key_event(key_word(scan::tab, 9));
        case 13:
            return key_event(key_word(scan::enter, 13));
        case 10:
            return key_event(key_word(scan::enter, 10, true));  // Ctrl+Enter
        case 0x1D:
            // The scan codes here are those of the keys for ']', '^' and '_' in ascii_scan, while
            // the character stays the control byte itself.
            return key_event(key_word(0x1B, b, true));
        case 0x1E:
            return key_event(key_word(0x07, b, true));
        case 0x1F:
            return key_event(key_word(0x0C, b, true));
        default:
            break;
    }
    // The control byte is the letter's place in the alphabet: 1 is Ctrl+A, which takes the scan
    // code of 'a' and gives the word 0x1E01.
    if (b >= 1 && b <= 26) {
        return key_event(key_word(letter_scan(static_cast<char>('a' + b - 1)), b, true));
    }
    return std::nullopt;
}

// Alt with a printable key: character 0 and the key's scan code (Alt+digits have their own).
std::optional<InputEvent> alt_key(uint8_t b) {
    // Digits, '-' and '=' must be caught before the table lookup, which would give them their
    // plain scan codes. The Alt codes run on along the key row: '1' is 120, '9' is 128, '0' is
    // 129, '-' is 130 and '=' is 131.
    if (b >= '1' && b <= '9') return key_event(key_word(static_cast<uint8_t>(120 + b - '1'), 0));
    if (b == '0') return key_event(key_word(129, 0));
    if (b == '-') return key_event(key_word(130, 0));
    if (b == '=') return key_event(key_word(131, 0));
    if (b == 0x7F || b == 8) return key_event(key_word(scan::backspace, 0));
    if (b == 13) return key_event(key_word(scan::enter, 0));
    // Space is left out, so Esc followed by a space reaches the caller as nullopt and is read as
    // two separate keys.
    if (b >= 0x20 && b < 0x7F && b != ' ') {
        const uint8_t code = ascii_scan[b - 0x20];
        return key_event(key_word(code, 0));
    }
    return std::nullopt;
}

// Decimal parameters separated by ';' (sub-parameters after ':' ignored), capped.
std::vector<int> parameters_of(std::string_view text) {
    // Starting with one zero means the result is never empty, so callers may read element 0
    // unchecked. An omitted number is 0: ";5" gives {0, 5}, and "1;5:3" gives {1, 5}.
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
            // Digits stop counting once the value has six of them, so it never exceeds 999999 and
            // a long run of digits cannot overflow the int.
            if (v < 100000) v = v * 10 + (c - '0');
        }
        // The loop ends as soon as a 17th element is added, which bounds the list whatever the
        // terminal sends.
        if (out.size() > 16) break;
    }
    return out;
}

}  // namespace

// Takes a code page 866 byte. Capitals are one run of 32, but the small letters are split into
// 0xA0..0xAF and 0xE0..0xEF, so the second half adds 16. For 0xE0 the letter is 16, its US key is
// 'h' and the scan code 0x23. Bytes with no key give 0.
uint8_t scan_code_of(uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return ascii_scan[c - 0x20];
    int letter = -1;  // 0..31 for а..я
    if (c >= 0x80 && c <= 0x9F) letter = c - 0x80;
    if (c >= 0xA0 && c <= 0xAF) letter = c - 0xA0;
    if (c >= 0xE0 && c <= 0xEF) letter = c - 0xE0 + 16;
    if (letter >= 0) return letter_scan(cyrillic_keys[static_cast<size_t>(letter)]);
    if (c == 0xF0 || c == 0xF1) return 0x29;  // Ё on the key left of 1
    return 0;
}

// New bytes join the unfinished rest in pending_, and decode takes off whatever is complete,
// leaving an incomplete tail for the next call. Expiry runs first, even for empty input, so that
// bytes arriving after the timeout do not complete a stale sequence, and the expired keys come out
// ahead of the new ones.
std::vector<InputEvent> InputDecoder::feed(std::string_view bytes, int64_t now_ms) {
    std::vector<InputEvent> out = expire(now_ms);
    if (bytes.empty()) return out;
    pending_.append(bytes);
    last_byte_ms_ = now_ms;
    decode(out);
    return out;
}

std::optional<int64_t> InputDecoder::deadline_ms() const {
    // An open skip counts as waiting even with nothing pending, since a string that never ends
    // must also time out or it would swallow all later keys.
    if (pending_.empty() && skip_ == Skip::none) return std::nullopt;
    return last_byte_ms_ + escape_timeout_ms;
}

// Reaching the deadline exactly counts as expired. This is how a lone Esc becomes the Escape key:
// until the silence has passed it could still be the start of a sequence.
std::vector<InputEvent> InputDecoder::expire(int64_t now_ms) {
    std::vector<InputEvent> out;
    const auto deadline = deadline_ms();
    if (!deadline || now_ms < *deadline) return out;
    // A string or an overlong sequence that never ended is given up after the silence.
    skip_ = Skip::none;
    while (!pending_.empty()) {
        // Each Esc that is last or followed by another Esc is a key press of its own, so "Esc Esc"
        // gives two Escapes. "Esc [" is a cut-off sequence and is dropped whole.
        if (pending_[0] == esc && (pending_.size() == 1 || pending_[1] == esc)) {
            out.push_back(key_event(key_word(scan::escape, 27)));
            pending_.erase(0, 1);
        } else {
            pending_.clear();  // the unfinished rest of a sequence or character
        }
    }
    return out;
}

// `used` counts the bytes at the front of pending_ that are finished with. The skip state is a
// member, so a long report may be spread over many calls of feed without its text being kept.
void InputDecoder::decode(std::vector<InputEvent>& out) {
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
            // The terminator ST is Esc followed by a backslash. A second Esc may itself begin the
            // ST, so the state stays; any other byte means the string goes on.
            skip_ = b == '\\' ? Skip::none : b == 0x1B ? Skip::string_escape : Skip::string;
            ++used;
            continue;
        }
        if (skip_ == Skip::csi) {
            // Parameter and intermediate bytes are passed over up to the final byte, which is
            // consumed too. Any other byte breaks the sequence and is not consumed, so the next
            // round reads it as fresh input.
            if (b >= 0x20 && b <= 0x3F) {
                ++used;
                continue;
            }
            skip_ = Skip::none;
            if (b >= 0x40 && b <= 0x7E) ++used;
            continue;
        }
        // decode_one reads from the start of pending_, so bytes already consumed must be removed
        // before it is called.
        pending_.erase(0, used);
        used = decode_one(out);
        // Zero means the sequence or character is still incomplete. Its bytes stay in pending_
        // until more arrive or expire gives them up.
        if (used == 0) {
            if (pending_.size() > longest_csi) {
                // A control sequence this long is no key: skip the rest of it.
                pending_.clear();
                skip_ = Skip::csi;
            }
            return;
        }
    }
    pending_.erase(0, used);
}

// Decodes one key, report or character at the front of pending_ and returns the bytes it took, or
// 0 to wait for more. Input without a meaning must still return at least 1, or decode would stop
// there and wait.
size_t InputDecoder::decode_one(std::vector<InputEvent>& out) {
    const uint8_t b = static_cast<uint8_t>(pending_[0]);
    if (b == 0x1B) return decode_escape(out, 0);
    if (b < 0x20 || b == 0x7F) {
        if (auto e = control_key(b)) out.push_back(*e);
        return 1;
    }
    if (b < 0x80) {
        out.push_back(key_event(key_word(scan_code_of(b), b)));
        return 1;
    }
    return decode_utf8(out);
}

// `at` is the position of the Esc to decode, which is 1 when a Meta prefix precedes the sequence.
// The result is counted from the start of pending_, not from `at`, and 0 means that more bytes are
// needed.
size_t InputDecoder::decode_escape(std::vector<InputEvent>& out, size_t at) {
    const size_t left = pending_.size() - at;
    // A lone Esc cannot be judged yet; expire turns it into the Escape key if nothing follows in
    // time.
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
                // The order follows the letters a..d (up, down, right, left), which differs from
                // the order of NamedKey.
                const NamedKey keys[] = {NamedKey::up, NamedKey::down, NamedKey::right,
                                         NamedKey::left};
                out.push_back(named_key(keys[final - 'a'], Modifiers{false, false, true}));
            } else if (final == 'M') {  // keypad Enter
                out.push_back(key_event(key_word(scan::enter, 13)));
            }
            // An unknown final byte is consumed without an event, so it does not show up as a
            // typed character.
            return at + used;
        }
        case 'P':
        case '_':
        case ']':
        case '^':
        case 'X':
            // Only the opening two bytes are taken here; decode discards the body as it arrives.
            // These characters after Esc are therefore not read as Alt with a key.
            skip_ = Skip::string;
            return at + 2;
        case 0x1B: {
            // Meta sent as a second Esc before a key sequence (rxvt): the key with Alt.
            if (left < 3) return 0;
            const uint8_t third = static_cast<uint8_t>(pending_[at + 2]);
            if (third == '[' || third == 'O') {
                std::vector<InputEvent> inner;
                // The recursion goes one level deep only: the byte after the inner Esc is '[' or
                // 'O', so this case is not entered again.
                const size_t used = decode_escape(inner, at + 1);
                if (used == 0) return 0;
                // Only a key can carry Meta: an Esc typed just before a mouse report (the
                // pointer moving while Esc is pressed) is an Esc of its own.
                const bool is_key = std::any_of(
                    inner.begin(), inner.end(),
                    [](const InputEvent& e) { return e.kind == InputEvent::Kind::key; });
                if (!is_key) out.push_back(key_event(key_word(scan::escape, 27)));
                for (InputEvent& e : inner) {
                    // Only keys without a character are changed, so keypad Enter keeps its 13. An
                    // arrow up, for instance, goes from its plain code to 152. Function keys have
                    // no row in named_scans and keep their code.
                    if (e.kind == InputEvent::Kind::key && (e.key.word & 0xFF) == 0) {
                        const uint8_t code = static_cast<uint8_t>(e.key.word >> 8);
                        for (const ScanRow& row : named_scans) {
                            if (row.plain == code) e.key.word = static_cast<uint16_t>(row.alt << 8);
                        }
                    }
                    out.push_back(e);
                }
                return used;
            }
            // Only the first Esc is taken as a key. The second stays in pending_, as it may begin
            // something with the bytes after it.
            out.push_back(key_event(key_word(scan::escape, 27)));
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
    // Alt has no code for this byte, so the Esc is a key press and the byte is decoded by itself
    // next.
    out.push_back(key_event(key_word(scan::escape, 27)));
    return at + 1;
}

// Reads a sequence whose Esc is at `at` and returns the position just past it, or 0 if it is
// incomplete. `s` is a view into pending_, so pending_ must not be changed while this runs.
size_t InputDecoder::decode_csi(std::vector<InputEvent>& out, size_t at) {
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
        // Each raw byte is sent with 32 added, so 32, 33, 33 is button 0 at column 1, row 1. The
        // low two bits equal to 3 mean that no button is down, which is why that value is passed
        // on as not pressed.
        const int buttons = static_cast<uint8_t>(s[i + 1]) - 32;
        const int column = static_cast<uint8_t>(s[i + 2]) - 32;
        const int row = static_cast<uint8_t>(s[i + 3]) - 32;
        mouse_report(out, buttons, column, row, (buttons & 3) != 3);
        return i + 4;
    }
    // A marker from '<' to '?' sets mouse reports and query replies apart from keys. It is kept
    // out of the parameters and checked after the whole sequence has been read.
    const bool is_private = s[i] >= '<' && s[i] <= '?';
    const char marker = is_private ? s[i] : 0;
    if (is_private) ++i;
    const size_t params_begin = i;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    const size_t params_end = i;
    // rxvt ends its shifted keys with '$', which is otherwise an intermediate byte.
    if (i < s.size() && s[i] == '$' && !is_private) {
        ++i;
    } else {
        while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
        if (i >= s.size()) return 0;
        if (static_cast<uint8_t>(s[i]) < 0x40 || static_cast<uint8_t>(s[i]) > 0x7E) {
            return i;  // broken sequence: drop it and read the byte that broke it anew
        }
        ++i;
    }
    const char final = s[i - 1];
    if (params_end - params_begin > longest_csi) return i;  // no key has such parameters
    const std::vector<int> p = parameters_of(s.substr(params_begin, params_end - params_begin));
    if (marker == '<') {
        // SGR reports use the final letter to tell a press ('M') from a release ('m'), unlike the
        // X10 form, where the button bits carry it. Reports with fewer than three numbers are
        // dropped.
        if ((final == 'M' || final == 'm') && p.size() >= 3) {
            mouse_report(out, p[0], p[1], p[2], final == 'M');
        }
        return i;
    }
    if (marker != 0) return i;  // replies to queries: device attributes and the like
    // The second parameter holds the modifiers: "Esc [ 1 ; 5 C" is Ctrl+Right. With one parameter,
    // 1 stands for none.
    const Modifiers m = modifiers_of(p.size() >= 2 ? p[1] : 1);
    std::optional<InputEvent> e;
    switch (final) {
        case '~':
            e = tilde_key(p[0], m);
            break;
        case '^':
            // rxvt tells modifiers by the final byte instead of a second parameter: '^' is Ctrl,
            // '$' is Shift and '@' is both.
            e = tilde_key(p[0], Modifiers{false, false, true});
            break;
        case '$':
            e = tilde_key(p[0], Modifiers{true, false, false});
            break;
        case '@':
            e = tilde_key(p[0], Modifiers{true, false, true});
            break;
        case 'Z':
            // This is Shift+Tab. Character 0 tells it from plain Tab, which has the same scan code
            // but character 9.
            e = key_event(key_word(scan::tab, 0));
            break;
        case 'a':
        case 'b':
        case 'c':
        case 'd': {  // rxvt: Shift with the arrows
            const NamedKey keys[] = {NamedKey::up, NamedKey::down, NamedKey::right, NamedKey::left};
            e = named_key(keys[final - 'a'], Modifiers{true, false, false});
            break;
        }
        default:
            e = letter_key(final, m);
            break;
    }
    if (e) out.push_back(*e);
    return i;
}

size_t InputDecoder::decode_utf8(std::vector<InputEvent>& out) {
    const uint8_t b = static_cast<uint8_t>(pending_[0]);
    size_t length;
    char32_t cp;
    // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only encode ASCII in overlong form,
    // and leads end at 0xF4 because Unicode stops at U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
    } else {
        return 1;  // not a lead byte
    }
    for (size_t k = 1; k < length; ++k) {
        if (k >= pending_.size()) return 0;
        const uint8_t c = static_cast<uint8_t>(pending_[k]);
        // The byte that broke the character is not counted, so it is read again as the start of
        // something new.
        if ((c & 0xC0) != 0x80) return k;  // cut short: drop what came so far
        cp = cp << 6 | (c & 0x3F);
    }
    // The bytes D0 B0 give U+0430, which is 0xA0 in code page 866 and sits on the 'f' key, so the
    // word is 0x21A0. Characters outside the code page are consumed without an event.
    if (auto byte = pc::unicode_to_cp866(cp)) {
        out.push_back(key_event(key_word(scan_code_of(*byte), *byte)));
    }
    return length;
}

// Turns absolute cell positions into relative motion, for both report forms. The first report only
// sets the starting position. Motion is added before the press, so that the pointer has moved to
// the cell by the time the click is handled.
void InputDecoder::mouse_report(std::vector<InputEvent>& out, int buttons, int column, int row,
                                bool pressed) {
    const bool ctrl = (buttons & 16) != 0;
    if (mouse_column_ && mouse_row_ && (column != *mouse_column_ || row != *mouse_row_)) {
        InputEvent e;
        e.kind = InputEvent::Kind::mouse_motion;
        e.dx = (column - *mouse_column_) * mickeys_per_column;
        e.dy = (row - *mouse_row_) * mickeys_per_row;
        e.ctrl = ctrl;
        out.push_back(e);
    }
    // The position is stored for every report, releases and wheel turns included, so the next
    // difference starts from the latest cell.
    mouse_column_ = column;
    mouse_row_ = row;
    // Bits 2..4 are Shift, Meta and Ctrl; the left button is the one with no other bit set
    // (32 is motion, 64 the wheel, 128 the extra buttons 8..11).
    constexpr int modifier_bits = 4 | 8 | 16;
    // With the modifier bits masked off, 16 (Ctrl with the left button) is 0 and counts as a
    // press, while 32 (dragging), 2 (the right button) and 64 (the wheel) do not.
    if (pressed && (buttons & ~modifier_bits) == 0) {
        InputEvent e;
        e.kind = InputEvent::Kind::left_press;
        e.ctrl = ctrl;
        out.push_back(e);
    }
}

}  // namespace host

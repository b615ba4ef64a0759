// The terminal's answers to the start-up questions, and what they mean for the host.
#include "host/vt/probe.h"

#include <algorithm>
#include <vector>

namespace host::vt {

namespace {

// The terminator that closes the APC and DCS answers; scan_answers cuts the body off before it and
// steps over it by its size.
constexpr std::string_view st = "\x1b\\";

// Decimal fields separated by ';' or ':' (empty ones skipped), capped in length and size.
std::vector<int> numbers_of(std::string_view text) {
    // A digit after anything else opens a new field, so empty fields shift the later ones down:
    // "38:2::1" gives 38, 2, 1. Callers match by position on that footing.
    std::vector<int> out;
    bool in_number = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (!in_number) out.push_back(0);
            in_number = true;
            int& v = out.back();
            // Digits are dropped once the value has reached 100000, so it ends at 999999 at most
            // and the int cannot overflow, however long the number.
            if (v < 100000) v = v * 10 + (c - '0');
        } else {
            in_number = false;
        }
        // Tested after each character, so the scan stops at the first digit of a 65th field.
        if (out.size() > 64) break;
    }
    return out;
}

bool is_linux_console(std::string_view term) { return term.starts_with("linux"); }

// mlterm's secondary device attributes, the same in every version: "CSI > 24 ; 279 ; 0 c".
constexpr int mlterm_type = 24;
constexpr int mlterm_version = 279;

}  // namespace

bool believed_cell(const PixelSize& cell) {
    return cell.width > 0 && cell.height > 0 && cell.width <= largest_cell.width &&
           cell.height <= largest_cell.height;
}

std::optional<PixelSize> believed_text_area(int width, int height) {
    // The bound itself passes: 16384 is believed, 16385 is not. Zero is refused too, which is what
    // a tty that does not know its pixel size reports.
    if (width <= 0 || height <= 0 || width > largest_text_area || height > largest_text_area) {
        return std::nullopt;
    }
    return PixelSize{width, height};
}

// Starts afresh on each call, so it must be given all bytes of the round, not just the latest
// ones. A recognised sequence is skipped whole; any other byte goes to `other` singly, in the
// order it came, and an unfinished sequence at the end goes there as it stands.
TerminalAnswers scan_answers(std::string_view s) {
    TerminalAnswers a;
    size_t i = 0;
    while (i < s.size()) {
        const std::string_view rest = s.substr(i);
        if (rest.starts_with("\x1b_") || rest.starts_with("\x1bP")) {
            const size_t end = s.find(st, i);
            if (end == std::string_view::npos) {
                a.other.append(rest);  // unfinished: the caller reads on
                return a;
            }
            // The bytes between the two-byte introducer and the terminator. The search cannot
            // match before i + 2, as the byte at i + 1 is '_' or 'P', so the length is never
            // negative.
            const std::string_view body = s.substr(i + 2, end - i - 2);
            // 31 is the image id that kitty_question sends; an error answer carries the id without
            // ";OK" and leaves the flag unset.
            if (rest[1] == '_' && body.starts_with("G") &&
                body.find("i=31") != std::string_view::npos &&
                body.find(";OK") != std::string_view::npos) {
                a.kitty_graphics = true;
            }
            if (rest[1] == 'P' && body.starts_with("1$r") && body.ends_with("m")) {
                const std::vector<int> n = numbers_of(body.substr(3));
                bool kept = false;
                // Looks for 38, 2, 1, 2, 3 in a row anywhere in the answer, the colour
                // first_questions sets. A reply "0;38:2::1:2:3" matches from its second value on,
                // the empty field having been skipped. Adding 4 to k rather than taking it from
                // the size keeps short lists from wrapping round.
                for (size_t k = 0; k + 4 < n.size() && !kept; ++k)
                    kept = n[k] == 38 && n[k + 1] == 2 && n[k + 2] == 1 && n[k + 3] == 2 &&
                           n[k + 4] == 3;
                a.direct_colour = kept;
            } else if (rest[1] == 'P' && body.starts_with("0$r")) {
                // A refused request is recorded as false, whereas no reply leaves the field empty.
                a.direct_colour = false;
            }
            i = end + st.size();
            continue;
        }
        if (rest.starts_with("\x1b[")) {
            size_t j = i + 2;
            const char marker = j < s.size() && (s[j] == '?' || s[j] == '>') ? s[j] : 0;
            if (marker) ++j;
            const size_t params = j;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == ':'))
                ++j;
            // The final byte has not come yet, so nothing can be decided about this sequence.
            if (j >= s.size()) {
                a.other.append(rest);
                return a;
            }
            const char final = s[j];
            const std::vector<int> n = numbers_of(s.substr(params, j - params));
            bool ours = true;
            if (marker == '?' && final == 'c') {
                a.complete = true;
                // Attribute 4 stands for sixel graphics. A later answer without it does not take
                // back an earlier one.
                a.sixel = a.sixel || std::find(n.begin(), n.end(), 4) != n.end();
            } else if (marker == '>' && final == 'c') {
                if (!n.empty()) a.terminal_type = n[0];
                if (n.size() > 1) a.terminal_version = n[1];
            } else if (marker == '?' && final == 'S') {
                // Graphics attribute 2 (the sixel geometry), status 0 (done): width and height.
                // mlterm answers of attribute 1 whatever is asked.
                if (n.size() >= 4 && n[0] == 2 && n[1] == 0 && n[2] > 0 && n[3] > 0) {
                    // A larger limit is cut down rather than refused: 20000 becomes 16384.
                    a.sixel_limit = PixelSize{std::min(n[2], largest_text_area),
                                              std::min(n[3], largest_text_area)};
                }
            } else if (marker == '?' && final == 'u') {
                // An answer without a number still counts, as flags 0, because traits_of takes the
                // mere presence of a value as support.
                a.keyboard_flags = n.empty() ? 0 : n[0];
            } else if (!marker && final == 'R' && n.size() == 2 && !a.cursor_column) {
                // Just the first report is taken. xterm sends F3 with a modifier in the same form,
                // so later ones are kept as keys.
                a.cursor_column = n[1];
            } else if (!marker && final == 't' && n.size() == 3 && (n[0] == 6 || n[0] == 4)) {
                // Height comes before width in these answers: "6;16;8" is a cell 8 wide and 16
                // high.
                const PixelSize size{n[2], n[1]};
                if (n[0] == 6 && believed_cell(size)) a.cell = size;
                if (n[0] == 4) {
                    if (const auto area = believed_text_area(size.width, size.height))
                        a.window = area;
                }
            } else {
                // An arrow key such as ESC [ A ends here: its ESC goes to `other` now, and the
                // rest follows byte by byte.
                ours = false;
            }
            if (ours) {
                i = j + 1;
                continue;
            }
        }
        a.other.push_back(s[i]);
        ++i;
    }
    return a;
}

std::string first_questions(std::string_view term) {
    // The test character goes again at once: the line is cleared behind the answer.
    std::string q = "\x1b[H\xc3\xa9\x1b[6n\r\x1b[K";
    if (!is_linux_console(term)) {
        // The colour is reset right after it is asked back, so that it does not colour what is
        // written next.
        q += "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
        q += "\x1b[16t\x1b[14t";
        q += "\x1b[?2;1;0S";
        q += "\x1b[?u";
        q += "\x1b[>c";
    }
    // Must stay last: terminals answer in order, so its answer tells that the earlier questions
    // were answered or passed over.
    q += "\x1b[c";
    return q;
}

// A terminal type that was never answered equals neither number below, so silence on it does not
// forbid the question.
bool may_ask_kitty_question(const TerminalAnswers& first, std::string_view term,
                            bool multiplexer_in_environment) {
    if (!first.complete || multiplexer_in_environment || is_linux_console(term)) return false;
    if (term.starts_with("screen") || term.starts_with("tmux")) return false;
    // tmux answers 84 ('T'), GNU screen 83 ('S').
    return first.terminal_type != 84 && first.terminal_type != 83;
}

TerminalTraits traits_of(const TerminalAnswers& first, const TerminalAnswers& kitty,
                         const TerminalEnvironment& environment) {
    TerminalTraits t;
    // Kitty graphics win over sixel. Both rounds end with the device attributes, so sixel may be
    // learnt from either.
    if (kitty.kitty_graphics) {
        t.images = ImageKind::kitty;
    } else if (first.sixel || kitty.sixel) {
        t.images = ImageKind::sixel;
    }
    // Copied into strings because a string_view need not end in a null, which c_str() provides.
    const std::string colorterm(environment.colorterm);
    const std::string term(environment.term);
    t.colours = colour_mode_from_environment(colorterm.c_str(), term.c_str());
    // mlterm shows 24-bit colours but answers the colour asked back with a palette one, and
    // sets no COLORTERM: it is known by its TERM or its secondary device attributes.
    const bool mlterm = term.starts_with("mlterm") || (first.terminal_type == mlterm_type &&
                                                       first.terminal_version == mlterm_version);
    // Can only raise the mode: an empty or false direct_colour leaves what the environment gave.
    if (first.direct_colour == true || mlterm) t.colours = ColourMode::truecolor;

    const bool locale_utf8 = environment.codeset == "UTF-8" || environment.codeset == "utf8";
    const std::string codeset(environment.codeset);
    // The test character is written from column 1, so column 2 means its two bytes made one
    // character, while two single-byte characters would leave the cursor in column 3.
    if (first.cursor_column == 2) {
        t.charset = TerminalCharset::utf8();
    } else if (first.cursor_column) {
        // Each byte was a character: the terminal's code page is the locale's, when the locale
        // names a single-byte one; anything else is unknown, so plain ASCII.
        t.charset =
            locale_utf8 ? TerminalCharset::ascii() : TerminalCharset::single_byte(codeset.c_str());
    } else {
        // Without a cursor report the locale is the only evidence.
        t.charset =
            locale_utf8 ? TerminalCharset::utf8() : TerminalCharset::single_byte(codeset.c_str());
    }
    t.cell = first.cell;
    // Left empty for the other kinds, which picture_area takes as no limit beyond its own.
    if (t.images == ImageKind::sixel)
        t.image_limit = first.sixel_limit.value_or(unsaid_sixel_limit);
    t.keyboard_protocol = first.keyboard_flags.has_value();
    return t;
}

PixelSize cell_size(const std::optional<PixelSize>& answered,
                    const std::optional<PixelSize>& window, int columns, int rows) {
    if (answered && believed_cell(*answered)) return *answered;
    // The checks on columns and rows also guard the divisions below.
    if (window && columns > 0 && rows > 0 && believed_text_area(window->width, window->height)) {
        // Rounded down: 1280x800 over 80x25 gives 16x32. A window of 70 pixels over 80 columns
        // gives width 0, which is not believed, so 8x16 is used.
        const PixelSize s{window->width / columns, window->height / rows};
        if (believed_cell(s)) return s;
    }
    return PixelSize{8, 16};
}

}  // namespace host::vt

// Terminal character sets: UTF-8, a single-byte code page learnt through iconv, plain ASCII.
#include "host/vt/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>

#include "platform/machine/code_page_866.h"

namespace host::vt {

namespace {

// The character that one byte of the code set stands for, or 0 when iconv gives none.
char32_t decode_byte(iconv_t cd, uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    // Room for two characters, so that a byte decoding to a pair is turned down by the length
    // check below instead of being cut to its first.
    char32_t out[2] = {0, 0};
    char* in_at = in;
    size_t in_left = 1;
    char* out_at = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    // Back to the initial shift state: the descriptor is shared by all calls, and one byte's
    // answer must not depend on the byte before it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) return 0;
    // Exactly one character counts: the byte is used up and 4 of the 8 output bytes are left. A
    // byte that is taken but yields nothing leaves all 8 and gives 0 too.
    if (in_left != 0 || out_left != sizeof out - sizeof(char32_t)) return 0;
    return out[0];
}

// The box lines of code page 866 by their arms: two bits each for up, down, left and right,
// 1 a single line and 2 a double one.
struct BoxLine {
    char32_t c;
    uint8_t arms;
};
// Up is in the top two bits, then down, left and right: arms(0, 1, 2, 0) is 16 + 8 = 0x18. Being
// constexpr, it also serves for the case labels in line_drawing_byte.
constexpr uint8_t arms(int up, int down, int left, int right) {
    return static_cast<uint8_t>(up << 6 | down << 4 | left << 2 | right);
}
// The order counts where two lines match a missing one equally well: single_byte keeps the
// earlier.
constexpr BoxLine box_lines[] = {
    {U'│', arms(1, 1, 0, 0)}, {U'┤', arms(1, 1, 1, 0)}, {U'╡', arms(1, 1, 2, 0)},
    {U'╢', arms(2, 2, 1, 0)}, {U'╖', arms(0, 2, 1, 0)}, {U'╕', arms(0, 1, 2, 0)},
    {U'╣', arms(2, 2, 2, 0)}, {U'║', arms(2, 2, 0, 0)}, {U'╗', arms(0, 2, 2, 0)},
    {U'╝', arms(2, 0, 2, 0)}, {U'╜', arms(2, 0, 1, 0)}, {U'╛', arms(1, 0, 2, 0)},
    {U'┐', arms(0, 1, 1, 0)}, {U'└', arms(1, 0, 0, 1)}, {U'┴', arms(1, 0, 1, 1)},
    {U'┬', arms(0, 1, 1, 1)}, {U'├', arms(1, 1, 0, 1)}, {U'─', arms(0, 0, 1, 1)},
    {U'┼', arms(1, 1, 1, 1)}, {U'╞', arms(1, 1, 0, 2)}, {U'╟', arms(2, 2, 0, 1)},
    {U'╚', arms(2, 0, 0, 2)}, {U'╔', arms(0, 2, 0, 2)}, {U'╩', arms(2, 0, 2, 2)},
    {U'╦', arms(0, 2, 2, 2)}, {U'╠', arms(2, 2, 0, 2)}, {U'═', arms(0, 0, 2, 2)},
    {U'╬', arms(2, 2, 2, 2)}, {U'╧', arms(1, 0, 2, 2)}, {U'╨', arms(2, 0, 1, 1)},
    {U'╤', arms(0, 1, 2, 2)}, {U'╥', arms(0, 2, 1, 1)}, {U'╙', arms(2, 0, 0, 1)},
    {U'╘', arms(1, 0, 0, 2)}, {U'╒', arms(0, 1, 0, 2)}, {U'╓', arms(0, 2, 0, 1)},
    {U'╫', arms(2, 2, 1, 1)}, {U'╪', arms(1, 1, 2, 2)}, {U'┘', arms(1, 0, 1, 0)},
    {U'┌', arms(0, 1, 0, 1)},
};

// Which arms there are, whatever their weight.
constexpr uint8_t shape_of(uint8_t a) {
    // Each arm present becomes a 1 in its own two bits, so the result compares with arms() of
    // single lines: ╕ is 0x18 and gives 0x14, which is arms(0, 1, 1, 0), the shape of ┐.
    uint8_t shape = 0;
    for (int arm = 0; arm < 4; ++arm)
        if ((a >> (2 * arm)) & 3) shape |= static_cast<uint8_t>(1 << (2 * arm));
    return shape;
}

const BoxLine* box_line(char32_t c) {
    for (const BoxLine& b : box_lines)
        if (b.c == c) return &b;
    return nullptr;
}

}  // namespace

char line_drawing_byte(char32_t c) {
    if (const BoxLine* b = box_line(c)) {
        // The switch is on the shape, not the weights, so double and mixed lines find the single
        // one: ╬ has arms(2, 2, 2, 2), its shape is arms(1, 1, 1, 1), and it goes out as 'n'.
        switch (shape_of(b->arms)) {
            case arms(1, 1, 0, 0):
                return 'x';
            case arms(0, 0, 1, 1):
                return 'q';
            case arms(0, 1, 0, 1):
                return 'l';
            case arms(0, 1, 1, 0):
                return 'k';
            case arms(1, 0, 0, 1):
                return 'm';
            case arms(1, 0, 1, 0):
                return 'j';
            case arms(1, 1, 0, 1):
                return 't';
            case arms(1, 1, 1, 0):
                return 'u';
            case arms(1, 0, 1, 1):
                return 'v';
            case arms(0, 1, 1, 1):
                return 'w';
            case arms(1, 1, 1, 1):
                return 'n';
            default:
                return 0;
        }
    }
    switch (c) {
        case U'░':
        case U'▒':
        case U'▓':
            return 'a';
        case U'◆':
            return '`';
        case U'°':
            return 'f';
        case U'±':
            return 'g';
        case U'≤':
            return 'y';
        case U'≥':
            return 'z';
        case U'π':
            return '{';
        case U'≠':
            return '|';
        case U'£':
            return '}';
        case U'·':
        case U'∙':
            return '~';
        default:
            return 0;
    }
}

TerminalCharset TerminalCharset::utf8() {
    // A default object is plain ASCII, with no flags and empty maps; the factories add to that.
    TerminalCharset c;
    c.utf8_ = true;
    return c;
}

TerminalCharset TerminalCharset::ascii() { return TerminalCharset{}; }

TerminalCharset TerminalCharset::single_byte(const char* codeset) {
    TerminalCharset c;
    if (!codeset) return c;
    // UTF-32LE puts no byte order mark before the character, so decode_byte can read its output
    // straight as a char32_t on a little-endian machine.
    iconv_t cd = iconv_open("UTF-32LE", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return c;
    bool ascii_compatible = true;
    // Printable ASCII must decode to itself, since append sends those characters unconverted
    // whatever the code set. One that fails leaves the maps empty, and so acts as plain ASCII.
    for (int b = 0x20; b < 0x7F && ascii_compatible; ++b)
        ascii_compatible = decode_byte(cd, static_cast<uint8_t>(b)) == static_cast<char32_t>(b);
    if (ascii_compatible) {
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char32_t ch = decode_byte(cd, static_cast<uint8_t>(b));
            // C1 controls are not characters a terminal shows.
            if (ch >= 0xA0) {
                // If two bytes stand for the same character, emplace keeps the lower one for
                // sending, while the table by byte records both.
                c.bytes_.emplace(ch, static_cast<uint8_t>(b));
                c.characters_[static_cast<size_t>(b - 0x80)] = ch;
            }
        }
    }
    iconv_close(cd);
    // A box line the code page lacks is drawn as its own of the same arms, the one whose lines
    // have the weights of most of them.
    for (const BoxLine& wanted : box_lines) {
        // This works from the finished map, so it has to follow the loop over the high bytes; with
        // an empty map it adds nothing.
        if (c.bytes_.contains(wanted.c)) continue;
        int best_matches = -1;
        for (const BoxLine& b : box_lines) {
            const auto it = c.bytes_.find(b.c);
            if (it == c.bytes_.end() || shape_of(b.arms) != shape_of(wanted.arms)) continue;
            int matches = 0;
            // Absent arms match as well, equally for all candidates. For a missing ╡ (1, 1, 2, 0),
            // ┤ matches in up, down and right, which is 3, and ╣ only in left and right, which is
            // 2, so ┤ is sent.
            for (int arm = 0; arm < 4; ++arm)
                matches += ((b.arms >> (2 * arm)) & 3) == ((wanted.arms >> (2 * arm)) & 3);
            if (matches > best_matches) {
                best_matches = matches;
                c.same_shapes_[wanted.c] = it->second;
            }
        }
    }
    return c;
}

TerminalCharset TerminalCharset::with_line_drawing() const {
    TerminalCharset c = *this;
    c.line_drawing_ = !utf8_;
    return c;
}

bool TerminalCharset::has(char32_t c) const {
    if (c >= 0x20 && c < 0x7F) return true;
    // Leaves out DEL and the C1 controls (0x7F to 0x9F), and the surrogates, which have no valid
    // UTF-8 form.
    if (utf8_) return c >= 0xA0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    // Lines that only have a lookalike in same_shapes_ do not count: append can draw them, but not
    // as themselves.
    return bytes_.contains(c);
}

void TerminalCharset::append(std::string& out, char32_t c, bool& in_line_drawing) const {
    if (c >= 0x20 && c < 0x7F) {
        // Only the blank is the same in the line drawing set everywhere: the VT100's differs
        // from 0x5F on, urxvt's also has arrows and blocks for A to G.
        if (c != U' ') end_line_drawing(out, in_line_drawing);
        out.push_back(static_cast<char>(c));
    } else if (utf8_ && has(c)) {
        end_line_drawing(out, in_line_drawing);
        pc::append_utf8(out, c);
    } else if (const auto it = bytes_.find(c); it != bytes_.end()) {
        out.push_back(static_cast<char>(it->second));  // above 0x7F: no set in force changes it
    } else if (const auto same = same_shapes_.find(c); same != same_shapes_.end()) {
        out.push_back(static_cast<char>(same->second));
    } else if (const char line = line_drawing_ ? line_drawing_byte(c) : 0) {
        // The switch is sent once for a run of lines; the set stays in force until a character
        // that needs the terminal's own set, or the caller, ends it.
        if (!in_line_drawing) out += "\x1b(0";
        in_line_drawing = true;
        out.push_back(line);
    } else {
        // This recurses once at most: ascii_stand_in returns only printable ASCII, which the first
        // branch takes.
        append(out, static_cast<char32_t>(ascii_stand_in(c)), in_line_drawing);
    }
}

void TerminalCharset::end_line_drawing(std::string& out, bool& in_line_drawing) {
    if (in_line_drawing) out += "\x1b(B";
    in_line_drawing = false;
}

void TerminalCharset::append(std::string& out, char32_t c) const {
    // Assumes the terminal is in its own set on entry. Each line drawing character sent this way
    // carries both switches, six bytes more, so runs are shorter through the other overload.
    bool in_line_drawing = false;
    append(out, c, in_line_drawing);
    end_line_drawing(out, in_line_drawing);
}

std::string locale_codeset() {
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        // Copied before freelocale, because the returned text belongs to the locale object.
        std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    // In the order of precedence the C library uses; a variable set to nothing counts as unset,
    // and the first with a value decides alone.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string_view v = value;
        if (v.find("UTF-8") != std::string_view::npos || v.find("utf8") != std::string_view::npos)
            return "UTF-8";
        const size_t dot = v.find('.');
        if (dot == std::string_view::npos) return "ANSI_X3.4-1968";
        // "ru_RU.KOI8-R@x" has its dot at 5 and the '@' at 12, so 6 characters are taken:
        // "KOI8-R". Without an '@', npos makes the length huge and substr stops at the end.
        return std::string(v.substr(dot + 1, v.find('@') - dot - 1));
    }
    return "ANSI_X3.4-1968";
}

// Whatever comes in, the result is printable ASCII, and append relies on that to end its
// recursion.
char ascii_stand_in(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
    if (c == 0 || c == 0xA0) return ' ';
    // Box drawing: horizontal, vertical, and everything that joins them.
    if (c >= 0x2500 && c <= 0x257F) {
        switch (c) {
            case 0x2500:
            case 0x2501:
            case 0x2504:
            case 0x2505:
            case 0x2508:
            case 0x2509:
            case 0x254C:
            case 0x254D:
            case 0x2574:
            case 0x2576:
            case 0x2578:
            case 0x257A:
            case 0x257C:
            case 0x257E:
                return '-';
            case 0x2550:
                return '=';
            case 0x2502:
            case 0x2503:
            case 0x2506:
            case 0x2507:
            case 0x250A:
            case 0x250B:
            case 0x254E:
            case 0x254F:
            case 0x2551:
            case 0x2575:
            case 0x2577:
            case 0x2579:
            case 0x257B:
            case 0x257D:
            case 0x257F:
                return '|';
            case 0x2571:
                return '/';
            case 0x2572:
                return '\\';
            case 0x2573:
                return 'X';
            // Corners, tees and crosses of any weight, rounded corners too.
            default:
                return '+';
        }
    }
    // Must come before the ranges below, as 0x2594 lies inside the one that gives '#'.
    if (c == 0x2580 || c == 0x2594) return '"';  // upper half, upper eighth
    if (c >= 0x2581 && c <= 0x2584) return '_';  // lower blocks
    if (c >= 0x2585 && c <= 0x259F) return '#';  // larger blocks, shades, quadrants
    // Braille patterns: the one without dots is a blank, the others a dot however many they have.
    if (c >= 0x2800 && c <= 0x28FF) return c == 0x2800 ? ' ' : '.';
    if (c >= 0x1FB00 && c <= 0x1FB3B) return '#';
    if (c == 0x00B7 || c == 0x2219 || c == 0x2022) return '.';
    return '?';
}

}  // namespace host::vt

// How characters reach the terminal: as UTF-8, in the terminal's own single-byte code page, or
// as plain ASCII, so that no byte is sent that the terminal would show as something else; box
// lines the code page lacks as its own box characters of the same shape, or from the VT100's
// line drawing set where the terminal has it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace host::vt {

class TerminalCharset {
  public:
    static TerminalCharset utf8();
    static TerminalCharset ascii();
    // A single-byte code set by its iconv name ("KOI8-R", "ISO-8859-5", "CP437"); plain ASCII
    // when iconv does not know it or it is not a single-byte extension of ASCII.
    static TerminalCharset single_byte(const char* codeset);

    // The same, for a terminal that also has the VT100's line drawing set (DEC special
    // graphics, chosen with ESC ( 0): every terminal that answers a VT100's questions. Never
    // for UTF-8, which has the box characters themselves.
    TerminalCharset with_line_drawing() const;

    bool is_utf8() const { return utf8_; }
    bool has_line_drawing() const { return line_drawing_; }
    // True when the terminal shows the character as itself.
    bool has(char32_t c) const;
    // The character's bytes; where the terminal lacks it, a box line of the code page with the
    // same arms, else one from the line drawing set, else the nearest ASCII stand-in ('-', '|'
    // and '+' for box drawing, '#' for solid blocks, '?' for the rest). `in_line_drawing` says
    // whether the terminal is in the line drawing set, and changes as the bytes switch it.
    void append(std::string& out, char32_t c, bool& in_line_drawing) const;
    // Back from the line drawing set, if it is in force.
    static void end_line_drawing(std::string& out, bool& in_line_drawing);
    // One character on its own, the terminal left in its own character set.
    void append(std::string& out, char32_t c) const;
    // The bytes sent for characters 0x80..0xFF of the code set (empty for UTF-8 and ASCII).
    size_t single_byte_size() const { return bytes_.size(); }
    // What bytes 0x80..0xFF of a single-byte code set stand for (0: nothing shown); all 0 for
    // UTF-8 and ASCII.
    const std::array<char32_t, 128>& high_byte_characters() const { return characters_; }

  private:
    bool utf8_ = false;
    bool line_drawing_ = false;
    std::unordered_map<char32_t, uint8_t> bytes_;        // characters above ASCII the code set has
    std::unordered_map<char32_t, uint8_t> same_shapes_;  // box lines it lacks: one like them
    std::array<char32_t, 128> characters_{};             // the same, by byte - 0x80
};

// A plain ASCII character that looks most like the character (itself when it is ASCII).
char ascii_stand_in(char32_t c);

// The character's byte in the VT100's line drawing set (a box line of the same arms, single
// for double, or a shade, a degree sign...), or 0 when the set has nothing like it.
char line_drawing_byte(char32_t c);

// The character set the environment's locale names for text ("UTF-8", "KOI8-R", ...), read
// without changing the process's locale; from the variable's name when the locale is not
// installed.
std::string locale_codeset();

}  // namespace host::vt

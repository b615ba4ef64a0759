// Text between this computer (UTF-8) and the PC (code page 866): what typing a text gives,
// and the PC's text files made readable in a UTF-8 terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::common {

// The UTF-8 sequence at the start of `bytes`, strictly decoded: only well-formed sequences give
// a character (no overlong forms, no surrogates, nothing beyond U+10FFFF, no lead byte C0, C1
// or F5 to FF). The one decoder of every host: typed and pasted text, the terminal's input.
struct Utf8Sequence {
    // Nothing for a malformed byte, or for bytes that end before their sequence does.
    std::optional<char32_t> code_point;
    // The bytes taken: the character's; 1 for a malformed byte, so that decoding picks up at
    // the next one; all of them when they end early.
    size_t length = 0;
    // The bytes end inside a sequence that is well formed so far: more may follow (a read of
    // the terminal cut it).
    bool unfinished = false;
};
Utf8Sequence utf8_sequence(std::string_view bytes);

// The code point starting at `at`, strictly decoded; `at` moves past it. A malformed byte, and
// a sequence the text ends inside, gives nothing and `at` moves past that byte alone.
std::optional<char32_t> next_code_point(std::string_view utf8, size_t& at);

// What typing a UTF-8 text gives the PC: printable ASCII as it is and the other characters
// code page 866 holds as their bytes. Characters the page has not and control characters
// type nothing; they are kept in `left_out` (in UTF-8) for a host that says so.
struct TypedText {
    std::vector<uint8_t> bytes;
    std::string left_out;
    size_t malformed_bytes = 0;
};
TypedText typed_text(std::string_view utf8);

// The text up to its first line end (CR or LF), or all of it.
std::string_view first_line(std::string_view text);

// A text file of the PC (code page 866, CR LF) in UTF-8 with LF line ends. The tab and the
// other control bytes stay themselves, not the PC font's symbols for them.
std::string utf8_of_dos_text(std::string_view cp866);

}  // namespace host::common

// Code page 866 as the PC's text screen shows it, to and from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// The glyph the PC shows for a byte of text memory: control bytes are the graphic symbols of
// the video ROM font (0 is blank), 0x80..0xFF the Russian half of code page 866.
char32_t cp866_to_unicode(uint8_t byte);

// The code page 866 byte (0x80..0xFF) of a character outside ASCII, if the page holds it.
std::optional<uint8_t> unicode_to_cp866(char32_t code_point);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace pc

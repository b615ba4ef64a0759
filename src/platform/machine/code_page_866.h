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

// The box-drawing bytes of code page 866 that frames, rules and tables are drawn with.
namespace box {
constexpr uint8_t single_horizontal = 0xC4;    // ─
constexpr uint8_t single_vertical = 0xB3;      // │
constexpr uint8_t single_top_left = 0xDA;      // ┌
constexpr uint8_t single_top_right = 0xBF;     // ┐
constexpr uint8_t single_bottom_left = 0xC0;   // └
constexpr uint8_t single_bottom_right = 0xD9;  // ┘
constexpr uint8_t double_horizontal = 0xCD;    // ═
constexpr uint8_t double_vertical = 0xBA;      // ║
constexpr uint8_t double_top_left = 0xC9;      // ╔
constexpr uint8_t double_top_right = 0xBB;     // ╗
constexpr uint8_t double_bottom_left = 0xC8;   // ╚
constexpr uint8_t double_bottom_right = 0xBC;  // ╝
constexpr uint8_t double_left_tee = 0xCC;      // ╠
constexpr uint8_t double_right_tee = 0xB9;     // ╣
// Where a single vertical line meets a double horizontal one.
constexpr uint8_t double_down_tee = 0xD1;  // ╤
constexpr uint8_t double_cross = 0xD8;     // ╪
constexpr uint8_t double_up_tee = 0xCF;    // ╧
}  // namespace box

}  // namespace pc

// Code page 866 glyph table (our own, from the PC's video ROM and the code page definition).
#include "platform/machine/code_page_866.h"

#include <array>

namespace pc {

namespace {

// Converts between code page 866 bytes and Unicode, and encodes code points as UTF-8. The Russian
// letters from U+0410 to U+044F are mapped by arithmetic, and the glyphs without such a run come
// from tables indexed by the byte's offset in its range. The reverse direction searches two of
// those same tables, so the order of their entries fixes both mappings.
constexpr std::array<char16_t, 32> low_glyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// 0xB0..0xDF: shades, box drawing and blocks.
constexpr std::array<char16_t, 48> box_glyphs = {
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580'};

// 0xF0..0xFF.
constexpr std::array<char16_t, 16> last_glyphs = {
    u'\u0401', u'\u0451', u'\u0404', u'\u0454', u'\u0407', u'\u0457', u'\u040E', u'\u045E',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u2116', u'\u00A4', u'\u25A0', u'\u00A0'};

}  // namespace

char32_t cp866_to_unicode(uint8_t b) {
    // The tests run upwards, and each relies on the earlier ones having ruled out lower bytes,
    // which keeps every subtraction and table index in range.
    if (b < 0x20) return low_glyphs[b];
    if (b == 0x7F) return U'\u2302';
    if (b < 0x80) return b;
    // The alphabet is split around the box glyphs: 0xAF gives U+043F, and U+0440 follows only at
    // 0xE0.
    if (b < 0xB0) return U'\u0410' + (b - 0x80);  // А..Я, а..п
    if (b < 0xE0) return box_glyphs[b - 0xB0];
    if (b < 0xF0) return U'\u0440' + (b - 0xE0);  // р..я
    return last_glyphs[b - 0xF0];
}

std::optional<uint8_t> unicode_to_cp866(char32_t cp) {
    if (cp >= U'\u0410' && cp <= U'\u043F') return static_cast<uint8_t>(0x80 + (cp - U'\u0410'));
    if (cp >= U'\u0440' && cp <= U'\u044F') return static_cast<uint8_t>(0xE0 + (cp - U'\u0440'));
    // U+2550 is found at index 29, giving 0xCD.
    for (size_t i = 0; i < box_glyphs.size(); ++i) {
        if (box_glyphs[i] == cp) return static_cast<uint8_t>(0xB0 + i);
    }
    for (size_t i = 0; i < last_glyphs.size(); ++i) {
        if (last_glyphs[i] == cp) return static_cast<uint8_t>(0xF0 + i);
    }
    // ASCII also ends here, as do the symbols shown for control bytes and 0x7F, so only 0x80..0xFF
    // convert back.
    return std::nullopt;
}

// Appends one to four bytes and leaves the existing text alone.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+0416 becomes D0 96.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+2550 becomes E2 95 90: the top 4 bits, then two groups of 6.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace pc

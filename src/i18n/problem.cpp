// Problems told on standard error, outside text in them escaped and cut short.
#include "i18n/problem.h"

#include <cstdint>
#include <cstdio>

namespace i18n {

namespace {

// The length of the UTF-8 character at the start of `text`, or 0 where it is not one (a
// stray, overlong, surrogate or cut-short sequence).
size_t utf8_length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool is_control(std::string_view character) {
    const auto lead = static_cast<uint8_t>(character[0]);
    if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F: C1 controls, which some terminals obey as escape sequences.
    return character.size() == 2 && lead == 0xC2 && static_cast<uint8_t>(character[1]) < 0xA0;
}

void escape(std::string& out, std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
}

}  // namespace

std::string outside(std::string_view text, size_t longest) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = utf8_length(text.substr(i));
        const std::string_view character = text.substr(i, length == 0 ? 1 : length);
        const size_t before = out.size();
        if (length == 0 || is_control(character)) {
            escape(out, character);
        } else {
            out += character;
        }
        if (out.size() > longest) {
            out.resize(before);
            return out + "...";
        }
        i += character.size();
    }
    return out;
}

std::string problem_line(std::string_view line) {
    std::string text = "biorhythm: ";
    text += line;
    if (text.back() != '\n') text += '\n';
    return text;
}

void tell(std::string_view line) { std::fputs(problem_line(line).c_str(), stderr); }

}  // namespace i18n

// UTF-8 decoding and the code page 866 conversions hosts share.
#include "host/common/text.h"

#include "platform/machine/code_page_866.h"

namespace host::common {

std::optional<char32_t> next_code_point(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    size_t next = at;
    for (int i = 0; i < more; ++i, ++next) {
        if (next >= text.size()) return std::nullopt;
        const auto byte = static_cast<uint8_t>(text[next]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (byte & 0x3F);
    }
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    at = next;
    return cp;
}

TypedText typed_text(std::string_view utf8) {
    TypedText typed;
    size_t at = 0;
    while (at < utf8.size()) {
        const std::optional<char32_t> cp = next_code_point(utf8, at);
        if (!cp) {
            ++typed.malformed_bytes;
            continue;
        }
        if (*cp >= 0x20 && *cp < 0x7F) {
            typed.bytes.push_back(static_cast<uint8_t>(*cp));
            continue;
        }
        const std::optional<uint8_t> byte = *cp >= 0x80 ? pc::unicode_to_cp866(*cp) : std::nullopt;
        if (byte) {
            typed.bytes.push_back(*byte);
        } else {
            pc::append_utf8(typed.left_out, *cp);
        }
    }
    return typed;
}

std::string_view first_line(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string utf8_of_dos_text(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() + cp866.size() / 2);
    for (size_t i = 0; i < cp866.size(); ++i) {
        const auto byte = static_cast<uint8_t>(cp866[i]);
        if (byte == '\r' && i + 1 < cp866.size() && cp866[i + 1] == '\n') continue;
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
        } else {
            pc::append_utf8(out, pc::cp866_to_unicode(byte));
        }
    }
    return out;
}

}  // namespace host::common

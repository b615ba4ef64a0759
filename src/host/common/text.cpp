// UTF-8 decoding and the code page 866 conversions hosts share.
#include "host/common/text.h"

#include "platform/machine/code_page_866.h"

namespace host::common {

namespace {

// The byte after a lead byte is narrower than any continuation byte where the lead byte alone
// would allow an overlong form, a surrogate or a code point beyond U+10FFFF.
struct LeadByte {
    // Bytes in the whole sequence, the lead byte included.
    size_t length;
    char32_t bits;
    uint8_t second_low;
    uint8_t second_high;
};

// ED has to be tested before the range E1 to EF, which holds it too: its second byte stops at 9F,
// so that no surrogate decodes. Continuation bytes, C0, C1 and F5 to FF start nothing.
std::optional<LeadByte> lead_byte(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return LeadByte{2, b & 0x1Fu, 0x80, 0xBF};
    if (b == 0xE0) return LeadByte{3, b & 0x0Fu, 0xA0, 0xBF};
    if (b == 0xED) return LeadByte{3, b & 0x0Fu, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return LeadByte{3, b & 0x0Fu, 0x80, 0xBF};
    if (b == 0xF0) return LeadByte{4, b & 0x07u, 0x90, 0xBF};
    if (b == 0xF4) return LeadByte{4, b & 0x07u, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return LeadByte{4, b & 0x07u, 0x80, 0xBF};
    return std::nullopt;
}

}  // namespace

Utf8Sequence utf8_sequence(std::string_view bytes) {
    if (bytes.empty()) return Utf8Sequence{std::nullopt, 0, true};
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (first < 0x80) return Utf8Sequence{first, 1, false};
    const std::optional<LeadByte> lead = lead_byte(first);
    if (!lead) return Utf8Sequence{std::nullopt, 1, false};
    char32_t cp = lead->bits;
    // Each further byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC, the
    // euro sign.
    for (size_t i = 1; i < lead->length; ++i) {
        if (i >= bytes.size()) return Utf8Sequence{std::nullopt, bytes.size(), true};
        const auto byte = static_cast<uint8_t>(bytes[i]);
        const uint8_t low = i == 1 ? lead->second_low : 0x80;
        const uint8_t high = i == 1 ? lead->second_high : 0xBF;
        // Only the lead byte is given up even when a later byte is at fault, so an ASCII character
        // that breaks into a sequence is still decoded.
        if (byte < low || byte > high) return Utf8Sequence{std::nullopt, 1, false};
        cp = cp << 6 | (byte & 0x3F);
    }
    return Utf8Sequence{cp, lead->length, false};
}

std::optional<char32_t> next_code_point(std::string_view text, size_t& at) {
    const Utf8Sequence sequence = utf8_sequence(text.substr(at));
    // An unfinished sequence reports all its bytes as its length, but here it moves `at` by one
    // like a malformed byte. At the end of the text `at` would still move, so callers stop at
    // text.size().
    at += sequence.code_point ? sequence.length : 1;
    return sequence.code_point;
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
        // Controls and 0x7F skip the table and so land in `left_out`.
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
        // A CR goes only when an LF follows directly; a lone CR stays.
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

// UTF-8's boundary cases and what typing each gives the PC: one table that every host reading
// UTF-8 (the window's text input, the page's key values, the terminal's input bytes) is held to.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct Utf8Case {
    const char* what;
    // One character, or bytes that are none.
    std::string bytes;
    // The code page 866 bytes typed: nothing for malformed bytes and characters the page lacks.
    std::string typed;
};

// A host given `bytes` followed by "x" types `typed` followed by "x": decoding picks up again
// at the first byte that cannot belong to a malformed sequence.
inline const std::vector<Utf8Case>& utf8_cases() {
    static const std::vector<Utf8Case> cases = {
        {"two bytes", "\xD0\x96", "\x86"},                            // Ж
        {"two bytes, the smallest on the page", "\xC2\xA0", "\xFF"},  // no-break space
        {"three bytes", "\xE2\x95\x90", "\xCD"},                      // ═
        {"four bytes, not on the page", "\xF0\x9F\x98\x80", ""},
        {"the largest code point, not on the page", "\xF4\x8F\xBF\xBF", ""},
        {"a C1 control character", "\xC2\x85", ""},
        {"overlong in two bytes (C0 lead)", "\xC0\xAF", ""},
        {"overlong in two bytes (C1 lead)", "\xC1\x81", ""},
        {"overlong in three bytes", "\xE0\x90\x96", ""},     // Ж again
        {"overlong in four bytes", "\xF0\x82\x95\x90", ""},  // ═ again
        {"a surrogate", "\xED\xA0\x80", ""},
        {"a surrogate's low half", "\xED\xBF\xBF", ""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", ""},
        {"an F5 lead byte", "\xF5\x80\x80\x80", ""},
        {"an FF byte", "\xFF", ""},
        {"a continuation byte alone", "\x80", ""},
        {"two bytes cut short", "\xD0", ""},
        {"three bytes cut short", "\xE2\x95", ""},
        {"four bytes cut short", "\xF0\x9F\x98", ""},
    };
    return cases;
}

}  // namespace test_support

// Key entries as short text for test tables.
#include "key_words.h"

#include <cstdio>

namespace test_support {

std::string describe(const pc::KeyEntry& entry) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x%s", entry.word, entry.ctrl ? "c" : "");
    return text;
}

std::string describe(const std::optional<pc::KeyEntry>& entry) {
    return entry ? describe(*entry) : "-";
}

}  // namespace test_support

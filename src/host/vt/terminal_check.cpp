// The terminal types that cannot show a screen of cells.
#include "host/vt/terminal_check.h"

#include <cstdio>
#include <string_view>

#include "i18n/messages.h"

namespace host::vt {

std::optional<std::string> unusable_terminal(const char* term) {
    const std::string_view t = term != nullptr ? term : "";
    // "dumb" and its variants ("dumb-emacs-ansi" has colours but still no cursor addressing).
    if (t == "dumb" || t.starts_with("dumb-")) {
        return i18n::format("needs a terminal that can move the cursor (TERM is \"%s\")",
                            printable(t).c_str());
    }
    return std::nullopt;
}

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == 0x1B) {
            out += "\\e";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace host::vt

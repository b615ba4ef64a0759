// The terminal types that cannot show a screen of cells.
#include "host/terminal/terminal_check.h"

#include <string_view>

#include "i18n/messages.h"

namespace host {

std::optional<std::string> unusable_terminal(const char* term) {
    const std::string_view t = term != nullptr ? term : "";
    // "dumb" and its variants ("dumb-emacs-ansi" has colours but still no cursor addressing).
    if (t == "dumb" || t.starts_with("dumb-")) {
        return i18n::format(i18n::tr("needs a terminal that can move the cursor (TERM is \"%s\")"),
                            std::string(t).c_str());
    }
    return std::nullopt;
}

}  // namespace host

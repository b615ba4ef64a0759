// Whether the terminal we were started in can show the screen at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::vt {

// Why a terminal of this TERM cannot be used (one line, no newline), or nothing. A "dumb"
// terminal (Emacs shell buffers, CI logs) cannot address the cursor: the screen would arrive
// as a stream of escape sequences.
std::optional<std::string> unusable_terminal(const char* term);

// Text from outside (an environment variable, a system message) made safe to print on a
// terminal: every byte that is not printable ASCII is written as \e or \xNN (and a backslash
// as two), so that none can act on the terminal.
std::string printable(std::string_view text);

}  // namespace host::vt

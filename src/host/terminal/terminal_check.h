// Whether the terminal we were started in can show the screen at all.
#pragma once

#include <optional>
#include <string>

namespace host {

// Why a terminal of this TERM cannot be used (one line, no newline), or nothing. A "dumb"
// terminal (Emacs shell buffers, CI logs) cannot address the cursor: the screen would arrive
// as a stream of escape sequences.
std::optional<std::string> unusable_terminal(const char* term);

}  // namespace host

// Gives the terminal back when the process dies of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT), then lets it die of that signal so that its status and core dump stay true.
#pragma once

#include <termios.h>

#include <string_view>

namespace host::terminal::fatal_signals {

// Installs the handler, which will write `leave_bytes` to `output_fd` and put `saved` back on
// `terminal_fd`. Everything it needs is copied now: a handler may not allocate or lock.
// Bytes beyond the prepared room are dropped (the terminal's own sequences fit many times).
void arm(int terminal_fd, int output_fd, const struct termios& saved, std::string_view leave_bytes);
// Puts back the handlers found by arm() (harmless when not armed).
void disarm();

}  // namespace host::terminal::fatal_signals

// The probe as the terminal host runs it at the start: each round of questions written, its
// answers read until the device attributes come or the time is up, and what they make of the
// terminal (probe.h holds the questions and reads the answers).
#pragma once

#include <optional>
#include <string>

#include "host/terminal/output.h"
#include "host/vt/probe.h"

namespace host::terminal {

struct ProbeResult {
    vt::TerminalTraits traits;
    // The VT100's line drawing set comes with its device attributes: a terminal that answers
    // them has it.
    vt::TerminalCharset charset = vt::TerminalCharset::utf8();
    std::optional<vt::PixelSize> window;  // the text area in pixels, as answered
    std::optional<int> terminal_type;
    // Typed while the terminal was asked, with the leftovers of an unanswered question.
    std::string other;
};

// Asks on `output` and reads the answers from `input_fd`; a signal on `signal_fd` is not kept
// waiting for a reply (the first wait answers it).
ProbeResult probe_terminal(TerminalOutput& output, int input_fd, int signal_fd, int timeout_ms,
                           const vt::TerminalEnvironment& environment);

}  // namespace host::terminal

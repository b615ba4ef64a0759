// The terminal asked what it is, at the start: questions out, answers in within a timeout.
#include "host/terminal/probe_step.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/host.h"

namespace host::terminal {

namespace {

// One round of questions: the answers, read until the device attributes or the timeout.
vt::TerminalAnswers ask(TerminalOutput& output, int input_fd, int signal_fd, int timeout_ms,
                        std::string_view questions) {
    if (!output.write_all(questions)) return vt::TerminalAnswers{};
    std::string reply;
    // One deadline covers the whole round, so replies that trickle in cannot extend it: with a
    // timeout of 200 ms, a read at 150 leaves 50 for the next poll.
    const int64_t deadline = pc::monotonic_ms() + timeout_ms;
    for (;;) {
        const int64_t left = deadline - pc::monotonic_ms();
        if (left <= 0) break;
        struct pollfd p[2] = {{input_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
        const int r = poll(p, 2, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // A signal ends the round even when input is ready too; it is not taken from signal_fd
        // here, so it stays readable there for later.
        if (r <= 0 || !(p[0].revents & POLLIN) || (p[1].revents & POLLIN)) break;
        char buffer[512];
        const ssize_t n = ::read(input_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
        // The whole reply is scanned again after each read, since an answer may be split between
        // two reads.
        if (vt::scan_answers(reply).complete) break;
    }
    return vt::scan_answers(reply);
}

}  // namespace

// Each round has its own timeout, so two silent rounds wait up to twice timeout_ms.
ProbeResult probe_terminal(TerminalOutput& output, int input_fd, int signal_fd, int timeout_ms,
                           const vt::TerminalEnvironment& environment) {
    const vt::TerminalAnswers first =
        ask(output, input_fd, signal_fd, timeout_ms, vt::first_questions(environment.term));
    // Stays default-constructed when the second question is not asked, and traits_of gets it like
    // that.
    vt::TerminalAnswers kitty;
    if (vt::may_ask_kitty_question(first, environment.term, environment.multiplexer)) {
        kitty = ask(output, input_fd, signal_fd, timeout_ms, vt::kitty_question);
    }
    ProbeResult result;
    result.traits = vt::traits_of(first, kitty, environment);
    result.charset =
        first.complete ? result.traits.charset.with_line_drawing() : result.traits.charset;
    result.window = first.window;
    result.terminal_type = first.terminal_type;
    // Joined in the order the rounds were read.
    result.other = first.other + kitty.other;
    return result;
}

}  // namespace host::terminal

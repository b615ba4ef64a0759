// The fatal-signal handler: the one piece of process-wide state in the program, because a
// signal handler can reach nothing else. It holds only bytes and settings prepared before the
// fault, and calls only async-signal-safe functions (write, tcsetattr, sigaction, raise).
#include "host/terminal/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace host::terminal::fatal_signals {

namespace {

constexpr std::array<int, 5> fatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Filled by arm() with the signals still answered as before, read by the handler only.
struct Prepared {
    int terminal_fd = -1;
    int output_fd = -1;
    struct termios saved {};
    std::array<char, 1024> bytes{};
    size_t length = 0;
    std::array<struct sigaction, fatal.size()> previous{};
    // A stack of its own, so that a stack overflow's SIGSEGV can still be answered.
    std::array<char, 64 * 1024> stack{};
    stack_t previous_stack{};
    volatile sig_atomic_t armed = 0;
};

Prepared prepared;

void give_back(int signal) {
    if (prepared.armed) {
        prepared.armed = 0;
        size_t done = 0;
        while (done < prepared.length) {
            const ssize_t n =
                write(prepared.output_fd, prepared.bytes.data() + done, prepared.length - done);
            if (n <= 0) break;  // a terminal that takes nothing now is not waited for
            done += static_cast<size_t>(n);
        }
        tcsetattr(prepared.terminal_fd, TCSANOW, &prepared.saved);
    }
    // SA_RESETHAND has put the default action back and the signal is blocked while this
    // runs, so the raise takes effect on return: the process dies of the very signal, and a
    // fault that would come back anyway never gets here twice.
    raise(signal);
}

}  // namespace

void arm(int terminal_fd, int output_fd, const struct termios& saved,
         std::string_view leave_bytes) {
    disarm();
    prepared.terminal_fd = terminal_fd;
    prepared.output_fd = output_fd;
    prepared.saved = saved;
    prepared.length = std::min(leave_bytes.size(), prepared.bytes.size());
    std::memcpy(prepared.bytes.data(), leave_bytes.data(), prepared.length);

    stack_t stack{};
    stack.ss_sp = prepared.stack.data();
    stack.ss_size = prepared.stack.size();
    sigaltstack(&stack, &prepared.previous_stack);

    struct sigaction action {};
    action.sa_handler = give_back;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < fatal.size(); ++i) sigaction(fatal[i], &action, &prepared.previous[i]);
    prepared.armed = 1;
}

void disarm() {
    if (!prepared.armed) return;
    prepared.armed = 0;
    for (size_t i = 0; i < fatal.size(); ++i) sigaction(fatal[i], &prepared.previous[i], nullptr);
    sigaltstack(&prepared.previous_stack, nullptr);
}

}  // namespace host::terminal::fatal_signals

// The signals the terminal host answers, read from a descriptor in its waits rather than
// interrupting the program wherever it is.
#pragma once

#include <csignal>

namespace host::terminal {

// Ctrl+C, Ctrl+\, a hang-up and SIGTERM end the run; the others (a resize, Ctrl+Z, a continue)
// are answered and the run goes on.
bool ends_run(int signal);

// Blocks the answered signals (and SIGPIPE: a write to a pipe that lost its reader then fails
// with EPIPE, said like any other failed write) and reads them from a signalfd. They stay
// blocked after it is gone: one that arrives while the process finishes (or a Ctrl+C that the
// restored terminal turns into SIGINT) must not change the status the first one decided.
class SignalReader {
  public:
    // Throws std::system_error, with the mask as it was, when there is no signalfd.
    SignalReader();
    ~SignalReader();
    SignalReader(const SignalReader&) = delete;
    SignalReader& operator=(const SignalReader&) = delete;

    int fd() const { return fd_; }
    // The next signal read from the descriptor, or 0.
    int take();
    // Keeps a signal that came while a write waited, for the next wait.
    void defer(int signal) { sigaddset(&deferred_, signal); }
    // The next deferred signal (taken off the set), or 0.
    int take_deferred();

  private:
    int fd_ = -1;
    sigset_t deferred_{};
};

}  // namespace host::terminal

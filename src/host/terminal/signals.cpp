// The terminal host's signals: blocked, read from a signalfd, some kept for the next wait.
#include "host/terminal/signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace host::terminal {

namespace {

sigset_t answered_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, s);
    return set;
}

}  // namespace

bool ends_run(int signal) {
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT;
}

SignalReader::SignalReader() {
    sigemptyset(&deferred_);
    sigset_t set = answered_signals();
    sigset_t old_mask;
    // SIGPIPE is blocked with the others but taken out of the set again before signalfd, so take()
    // never returns it.
    sigaddset(&set, SIGPIPE);
    sigprocmask(SIG_BLOCK, &set, &old_mask);
    sigdelset(&set, SIGPIPE);
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) {
        // Kept before sigprocmask, which may overwrite errno.
        const int error = errno;
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
}

SignalReader::~SignalReader() {
    if (fd_ >= 0) ::close(fd_);
}

// The descriptor doesn't block: with no signal pending the read fails and the answer is 0, which
// is no signal's number.
int SignalReader::take() {
    if (fd_ < 0) return 0;
    struct signalfd_siginfo info {};
    const ssize_t n = ::read(fd_, &info, sizeof info);
    return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

// Lowest number first, not in order of arrival. The set holds a signal once, so two deferred
// SIGWINCH come back as one.
int SignalReader::take_deferred() {
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&deferred_, s) == 1) {
            sigdelset(&deferred_, s);
            return s;
        }
    }
    return 0;
}

}  // namespace host::terminal

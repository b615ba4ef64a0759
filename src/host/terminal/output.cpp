// The terminal host's output with back-pressure: non-blocking writes that wait in poll(2) for
// room, answering signals and input meanwhile, and the text held until the terminal is back.
#include "host/terminal/output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/machine/host.h"

namespace host::terminal {

namespace {

// How long bytes are still offered to a terminal that stopped reading, once a signal has come.
constexpr int64_t patience_after_signal_ms = 100;

// A description of the output terminal of our own, so that making it non-blocking does not
// touch the one the shell shares with us; -1 when the terminal cannot be opened again.
int open_own_output(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int own = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return -1;
    struct stat a {
    }, b{};
    if (fstat(fd, &a) != 0 || fstat(own, &b) != 0 || !isatty(own) || a.st_rdev != b.st_rdev) {
        ::close(own);
        return -1;
    }
    return own;
}

bool same_terminal(int a, int b) {
    struct stat sa {
    }, sb{};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
           sa.st_rdev == sb.st_rdev;
}

}  // namespace

TerminalOutput::TerminalOutput(int output_fd, int input_fd, SignalReader& signals,
                               Listener& listener)
    : input_fd_(input_fd), signals_(signals), listener_(listener) {
    fd_ = open_own_output(output_fd);
    own_fd_ = fd_ >= 0;
    if (!own_fd_) {
        fd_ = output_fd;
        shared_flags_ = fcntl(fd_, F_GETFL);
        if (shared_flags_ >= 0) fcntl(fd_, F_SETFL, shared_flags_ | O_NONBLOCK);
    }
}

TerminalOutput::~TerminalOutput() {
    if (own_fd_) {
        ::close(fd_);
    } else if (shared_flags_ >= 0) {
        fcntl(fd_, F_SETFL, shared_flags_);
    }
}

bool TerminalOutput::write_all(std::string_view bytes) {
    if (fd_ < 0 || hung_up_) return false;
    return write_to(fd_, bytes, false);
}

void TerminalOutput::write_leaving(std::string_view bytes) {
    leaving_ = true;
    std::string out;
    if (cut_) {
        // The terminal stopped reading and a signal ended the run: the frames it has not
        // taken are of no use now, only the way back is.
        tcflush(fd_, TCOFLUSH);
        out += cancel_sequence;
    }
    out += bytes;
    if (fd_ >= 0 && !hung_up_) write_to(fd_, out, true);
    leaving_ = false;
    cut_ = false;
}

void TerminalOutput::write_held() {
    leaving_ = true;
    for (const auto& [fd, text] : held_) {
        if (fd_ >= 0 && same_terminal(fd, fd_)) {
            write_all(text);
        } else {
            write_to(fd, text, false);
        }
    }
    leaving_ = false;
    held_.clear();
}

// While the run goes on, a signal that ends it ends it here, with the bytes unsent. While
// leaving, signals change nothing but our patience: after one, what the terminal has not taken
// within a moment is given up, so that the process ends; the way back out of the screen is
// first given room by discarding the frames the terminal never took.
bool TerminalOutput::write_to(int fd, std::string_view bytes, bool may_discard_queued) {
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A descriptor we did not make non-blocking (standard error on a pipe) is written no more
    // than it can take at once once poll says it has room.
    const bool blocking = fd != fd_ && !regular;
    std::optional<int64_t> give_up_at;
    if (leaving_ && cut_) give_up_at = pc::monotonic_ms() + patience_after_signal_ms;
    size_t done = 0;
    bool room_known = regular;
    while (done < bytes.size()) {
        if (blocking && !room_known) {
            errno = EAGAIN;
        } else {
            size_t length = bytes.size() - done;
            if (blocking) length = std::min<size_t>(length, PIPE_BUF);
            const ssize_t n = ::write(fd, bytes.data() + done, length);
            if (n > 0) {
                done += static_cast<size_t>(n);
                room_known = regular;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno != EAGAIN) {
                if (fd == fd_) hung_up_ = true;
                return false;
            }
        }
        // No room now: wait for it, for a signal, and (while running) for input that may hold
        // a Ctrl+C.
        int timeout = -1;
        if (give_up_at) {
            const int64_t left = *give_up_at - pc::monotonic_ms();
            if (left <= 0) {
                if (fd == fd_) cut_ = true;
                return false;
            }
            timeout = static_cast<int>(left);
        }
        const bool watch_input = !leaving_ && listener_.reads_input_while_writing();
        struct pollfd fds[3] = {{fd, POLLOUT, 0},
                                {signals_.fd(), POLLIN, 0},
                                {watch_input ? input_fd_ : -1, POLLIN, 0}};
        const int ready = poll(fds, 3, timeout);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (fds[1].revents & POLLIN) {
            const int signal = signals_.take();
            if (leaving_) {
                if (ends_run(signal) && !give_up_at) {
                    give_up_at = pc::monotonic_ms() + patience_after_signal_ms;
                    if (may_discard_queued && fd == fd_) {
                        tcflush(fd, TCOFLUSH);
                        // Best effort: the run is ending either way.
                        if (::write(fd, cancel_sequence.data(), cancel_sequence.size()) < 0) {
                        }
                        done = 0;
                    }
                }
            } else if (signal != 0) {
                if (ends_run(signal) && fd == fd_) cut_ = true;
                listener_.signal_while_writing(signal);
            }
        }
        if (fds[2].revents & POLLIN) listener_.read_input_while_writing();
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            if (fd == fd_) hung_up_ = true;
            return false;
        }
        if (fds[0].revents & POLLOUT) room_known = true;
    }
    return true;
}

}  // namespace host::terminal

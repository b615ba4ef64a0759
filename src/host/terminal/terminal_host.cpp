// The terminal host's shell: the tty, its modes, signals and the poll loop.
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "host/terminal/images.h"

namespace host {

namespace {

constexpr std::string_view enter_sequence =
    "\x1b[?1049h"             // alternate screen
    "\x1b[?25l"               // cursor hidden
    "\x1b[?7l"                // no autowrap: the last column never scrolls the screen
    "\x1b[?1003h\x1b[?1006h"  // every mouse motion, SGR coordinates
    "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view leave_sequence =
    "\x1b[?1003l\x1b[?1006l\x1b[?1002l\x1b[?1000l"
    "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, s);
    return set;
}

}  // namespace

std::string size_notice(int columns, int rows) {
    std::string text = "biorhythm needs a terminal of at least 80x25 (this one is " +
                       std::to_string(columns) + "x" + std::to_string(rows) + ")";
    if (columns > 0 && text.size() > static_cast<size_t>(columns)) {
        text.resize(static_cast<size_t>(columns));
    }
    return text;
}

TerminalHost::TerminalHost(Options options)
    : options_(options),
      colour_mode_(colour_mode_from_environment(options.colorterm, options.term)) {
    if (tcgetattr(options_.input_fd, &saved_termios_) != 0) {
        throw std::system_error(errno, std::generic_category(), "reading the terminal settings");
    }
    // Signals are read from a descriptor in the poll loop rather than interrupting the program.
    const sigset_t set = handled_signals();
    sigprocmask(SIG_BLOCK, &set, &saved_mask_);
    signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
    if (signal_fd_ < 0) {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
    enter_screen();
    probe_images();
}

TerminalHost::~TerminalHost() { restore(); }

void TerminalHost::enter_screen() {
    struct termios raw = saved_termios_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(options_.input_fd, TCSADRAIN, &raw);
    in_screen_ = true;
    write_all(enter_sequence);
    update_size();
    full_redraw_ = true;
}

void TerminalHost::leave_screen() {
    if (!in_screen_) return;
    in_screen_ = false;
    std::string bytes;
    if (image_kind_ == ImageKind::kitty) bytes += kitty_delete_all();
    bytes += leave_sequence;
    write_all(bytes);
    // Flush as well: mouse reports still in flight, or a late probe reply, are ours, not the
    // shell's.
    tcsetattr(options_.input_fd, TCSAFLUSH, &saved_termios_);
}

void TerminalHost::restore() {
    leave_screen();
    if (signal_fd_ >= 0) {
        close(signal_fd_);
        signal_fd_ = -1;
        sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    }
}

void TerminalHost::write_held_output() {
    for (const auto& [fd, text] : held_output_) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    held_output_.clear();
}

void TerminalHost::write_stdout(std::string_view text) {
    held_output_.emplace_back(STDOUT_FILENO, std::string(text));
}

void TerminalHost::write_stderr(std::string_view text) {
    held_output_.emplace_back(STDERR_FILENO, std::string(text));
}

int64_t TerminalHost::now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool TerminalHost::write_all(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(options_.output_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (errno == EAGAIN) {
                struct pollfd p {
                    options_.output_fd, POLLOUT, 0
                };
                poll(&p, 1, 100);
            }
            continue;
        }
        if (n <= 0) {
            hung_up_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void TerminalHost::probe_images() {
    if (!write_all(probe_query)) return;
    std::string reply;
    const int64_t deadline = now_ms() + options_.probe_timeout_ms;
    ProbeReply scanned;
    for (;;) {
        const int64_t left = deadline - now_ms();
        if (left <= 0) break;
        struct pollfd p {
            options_.input_fd, POLLIN, 0
        };
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !(p.revents & POLLIN)) break;
        char buffer[512];
        const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
        scanned = scan_probe_reply(reply);
        if (scanned.complete) break;
    }
    scanned = scan_probe_reply(reply);
    if (scanned.kitty_graphics) {
        image_kind_ = ImageKind::kitty;
    } else if (scanned.sixel) {
        image_kind_ = ImageKind::sixel;
    }
    // Input typed during the probe is kept for the first wait, Ctrl+C included; an unanswered
    // query's leftovers look like garbage to the decoder, which drops them.
    if (!scanned.other.empty()) early_input_ = decoder_.feed(scanned.other, now_ms());
}

void TerminalHost::update_size() {
    struct winsize ws {};
    if (ioctl(options_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    }
    const bool small = columns_ < pc::text_memory::columns || rows_ < pc::text_memory::rows;
    if (small != too_small_ || small) notice_shown_ = false;
    too_small_ = small;
    full_redraw_ = true;
}

void TerminalHost::present(const pc::DisplaySource& source) {
    if (!in_screen_) return;
    const uint64_t generation = source.display_generation();
    if (!full_redraw_ && shown_generation_ == generation) return;
    shown_generation_ = generation;
    const pc::Display display = source.display();
    std::string out;
    if (too_small_) {
        if (notice_shown_) return;
        out = "\x1b[0m\x1b[H\x1b[2J";
        if (image_kind_ == ImageKind::kitty) out += kitty_delete_all();
        out += size_notice(columns_, rows_);
        notice_shown_ = true;
        have_text_ = false;
        have_graphics_ = false;
        write_all(out);
        return;
    }
    if (display.graphics) {
        const IndexedImage image = IndexedImage::of(display);
        const std::array<uint8_t, 16>& palette = display.palette;
        const bool changed = !have_graphics_ || full_redraw_ || palette != shown_palette_ ||
                             *image.pixels != shown_pixels_;
        if (!changed) return;
        if (!have_graphics_ || full_redraw_) out += "\x1b[0m\x1b[H\x1b[2J";
        switch (image_kind_) {
            case ImageKind::kitty:
                out += "\x1b[H" +
                       encode_kitty(image, pc::text_memory::columns, pc::text_memory::rows, 1);
                break;
            case ImageKind::sixel:
                out += "\x1b[H" + encode_sixel(image);
                break;
            case ImageKind::symbols:
                out += encode_symbols(image, pc::text_memory::columns, pc::text_memory::rows,
                                      colour_mode_);
                break;
        }
        shown_pixels_ = *image.pixels;
        shown_palette_ = palette;
        have_graphics_ = true;
        have_text_ = false;
        text_state_ = TerminalState{};
    } else {
        const TextFrame frame = TextFrame::of(display);
        const bool whole = !have_text_ || full_redraw_;
        if (have_graphics_ && image_kind_ == ImageKind::kitty) out += kitty_delete_all();
        out += encode_frame(whole ? nullptr : &shown_text_, frame, colour_mode_, text_state_);
        shown_text_ = frame;
        have_text_ = true;
        have_graphics_ = false;
    }
    full_redraw_ = false;
    if (!out.empty() && !write_all(out)) end_run(SIGHUP);
}

// Keys and mouse reports reach the PC through the feed, which meters them.
bool TerminalHost::apply(const pc::DisplaySource& display, pc::InputSide& input,
                         const std::vector<TerminalEvent>& events) {
    for (const InputEvent& e : translator_.translate(events)) {
        switch (e.kind) {
            case InputEvent::Kind::signal:
                handle_signal(display, e.signal);
                break;
            case InputEvent::Kind::key:
                feed_.add_key(e.key);
                break;
            case InputEvent::Kind::mouse_motion:
                feed_.add_motion(e.dx, e.dy, e.ctrl);
                break;
            case InputEvent::Kind::left_press:
                feed_.add_left_press(e.ctrl);
                break;
        }
    }
    return feed_.deliver(input);
}

void TerminalHost::end_run(int signal) { throw pc::ProgramExit{128 + signal}; }

void TerminalHost::handle_signal(const pc::DisplaySource& display, int signal) {
    switch (signal) {
        case SIGWINCH:
            update_size();
            present(display);
            break;
        case SIGTSTP:
            suspend(display);
            break;
        case SIGCONT:
            // Stopped from outside: the shell may have changed the tty meanwhile.
            if (in_screen_) {
                enter_screen();
                present(display);
            }
            break;
        default:
            end_run(signal);
    }
}

void TerminalHost::suspend(const pc::DisplaySource& display) {
    leave_screen();
    // Stop the whole job as the tty's own Ctrl+Z would, so that a shell or make waiting on us
    // stops too and the prompt comes back; ourselves with SIGSTOP, which also works where the
    // kernel drops SIGTSTP (an orphaned process group).
    kill(0, SIGTSTP);
    kill(getpid(), SIGSTOP);
    // Running again. The SIGTSTP we sent ourselves and the SIGCONT that woke us are pending
    // on the signal descriptor; they are answered by the redraw below.
    sigset_t answered;
    sigemptyset(&answered);
    sigaddset(&answered, SIGTSTP);
    sigaddset(&answered, SIGCONT);
    const struct timespec no_wait {};
    while (sigtimedwait(&answered, nullptr, &no_wait) > 0) {
    }
    enter_screen();
    have_text_ = false;
    have_graphics_ = false;
    present(display);
}

void TerminalHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                        std::optional<int64_t> deadline_ms) {
    present(display);
    if (!early_input_.empty()) {
        const std::vector<TerminalEvent> early = std::move(early_input_);
        early_input_.clear();
        if (apply(display, input, early)) return;
    }
    if (feed_.deliver(input)) return;
    for (;;) {
        const int64_t now = now_ms();
        const std::optional<int64_t> settle = decoder_.deadline_ms();
        if (settle && now >= *settle) {
            if (apply(display, input, decoder_.expire(now))) return;
            continue;
        }
        if (deadline_ms && now >= *deadline_ms) return;
        int timeout = -1;
        std::optional<int64_t> wake = deadline_ms;
        if (settle && (!wake || *settle < *wake)) wake = settle;
        if (wake) timeout = static_cast<int>(std::min<int64_t>(*wake - now, 1 << 30));

        struct pollfd fds[2] = {{options_.input_fd, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (fds[1].revents & POLLIN) {
            struct signalfd_siginfo info {};
            if (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                handle_signal(display, static_cast<int>(info.ssi_signo));
            }
        }
        bool delivered = false;
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) end_run(SIGHUP);
            delivered =
                apply(display, input,
                      decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_ms()));
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            end_run(SIGHUP);
        }
        if (delivered) return;
    }
}

}  // namespace host

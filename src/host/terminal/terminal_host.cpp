// The terminal host's shell: the tty, its modes, signals and the poll loop.
#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "host/terminal/fatal_signals.h"
#include "host/terminal/images.h"
#include "host/terminal/job_control.h"
#include "host/terminal/picture.h"
#include "host/terminal/symbols.h"
#include "host/terminal/terminal_check.h"
#include "i18n/messages.h"

namespace host {

namespace {

constexpr uint16_t escape_word = pc::keyboard::scan::escape << 8 | pc::keyboard::characters::escape;

constexpr std::string_view enter_sequence =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?25l"    // cursor hidden
    "\x1b[?7l"     // no autowrap: the last column never scrolls the screen
    "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view mouse_on = "\x1b[?1003h\x1b[?1006h";  // every motion, SGR coordinates
constexpr std::string_view mouse_off = "\x1b[?1003l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// mlterm sends one motion report and then no more when keys were typed before the reporting
// was switched on (at start, or back from a suspend); asked for it again once the first report
// has come, it goes on. Every other terminal takes the repeat as the mode it already has.
constexpr std::string_view mouse_motion_again = "\x1b[?1003h";
// What we drew is cleared first: a terminal without an alternate screen (GNU screen without
// "altscreen on") would otherwise keep it, with the shell's prompt in the middle of it.
constexpr std::string_view leave_sequence =
    "\x1b[0m\x1b[H\x1b[2J"
    "\x1b[?7h\x1b[?25h\x1b[?1049l";
// GNU screen holds a lone Esc back until the next key while any mouse reporting is on, so that
// Esc would not quit and the next key would come with it: there the mouse stays off.
constexpr int screen_terminal_type = 83;

// The fewest rows the screen is shown in: one short of the PC's, that row left out.
constexpr int fewest_rows = pc::text_memory::rows - 1;

// CAN: ends whatever sequence a write given up halfway left open in the terminal.
constexpr std::string_view cancel_sequence = "\x18";
// How long bytes are still offered to a terminal that stopped reading, once a signal has come.
constexpr int64_t patience_after_signal_ms = 100;
// Reads of input per wait: a storm is taken in (and its excess dropped) quickly, yet a wait
// still ends.
constexpr int reads_per_wait = 64;

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, s);
    return set;
}

bool ends_run(int signal) {
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT;
}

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

// How many bytes of `line` fill at most `columns` cells, and how many cells they fill: a
// translation in UTF-8 is cut between characters, one in a single-byte code set anywhere.
struct Fit {
    size_t bytes;
    size_t cells;
};
Fit columns_fit(const std::string& line, size_t columns) {
    size_t cells = 0;
    size_t at = 0;
    while (at < line.size() && cells < columns) {
        const auto lead = static_cast<unsigned char>(line[at]);
        size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
        for (size_t i = 1; i < length; ++i) {
            if (at + i >= line.size() ||
                (static_cast<unsigned char>(line[at + i]) & 0xC0) != 0x80) {
                length = 1;  // not UTF-8: one byte, one cell
                break;
            }
        }
        at += length;
        ++cells;
    }
    return Fit{at, cells};
}

}  // namespace

std::string size_notice(int columns, int rows) {
    std::string first =
        i18n::format(i18n::tr("biorhythm needs a terminal of at least 80x%d (this one is %dx%d)"),
                     fewest_rows, columns, rows);
    std::string second = i18n::tr("Esc quits; other keys wait until it is large enough");
    if (rows < 2) {
        first.insert(0, i18n::tr("Esc quits. "));
        second.clear();
    }
    for (std::string* line : {&first, &second}) {
        if (columns > 0) line->resize(columns_fit(*line, static_cast<size_t>(columns)).bytes);
    }
    return second.empty() ? first : first + "\r\n" + second;
}

std::string problem_notice(std::string_view text, int rows) {
    // Our words, perhaps translated, with the system's reason: only control bytes are escaped.
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            line += printable(std::string_view(&c, 1));
        } else {
            line.push_back(c);
        }
    }
    const auto width = static_cast<size_t>(pc::text_memory::columns);
    const Fit fit = columns_fit(line, width);
    line.resize(fit.bytes);
    line.append(width - fit.cells, ' ');
    return std::string("\x1b[")
        .append(std::to_string(std::max(rows, 1)))
        .append(";1H\x1b[0;7m")
        .append(line)
        .append("\x1b[0m");
}

TerminalHost::TerminalHost(Options options)
    : options_(options),
      colour_mode_(colour_mode_from_environment(options.colorterm, options.term)) {
    if (tcgetattr(options_.input_fd, &saved_termios_) != 0) {
        throw std::system_error(errno, std::generic_category(), "reading the terminal settings");
    }
    sigemptyset(&deferred_signals_);
    // Signals are read from a descriptor in the poll loop rather than interrupting the program.
    // SIGPIPE is only blocked: a write to a pipe that lost its reader fails with EPIPE, and
    // that is said like any other failed write.
    sigset_t set = handled_signals();
    sigset_t old_mask;
    sigaddset(&set, SIGPIPE);
    sigprocmask(SIG_BLOCK, &set, &old_mask);
    sigdelset(&set, SIGPIPE);
    signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signal_fd_ < 0) {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
    out_fd_ = open_own_output(options_.output_fd);
    own_out_fd_ = out_fd_ >= 0;
    if (!own_out_fd_) {
        out_fd_ = options_.output_fd;
        shared_out_flags_ = fcntl(out_fd_, F_GETFL);
        if (shared_out_flags_ >= 0) fcntl(out_fd_, F_SETFL, shared_out_flags_ | O_NONBLOCK);
    }
    try {
        enter_screen();
        probe();
        // Again: the way back now holds the removal of kitty's images.
        if (in_screen_) {
            fatal_signals::arm(options_.input_fd, out_fd_, saved_termios_,
                               std::string(cancel_sequence).append(leave_bytes()));
        }
    } catch (const pc::ProgramExit&) {
        // A signal while the terminal would not take our bytes: ending_status_ holds it, and
        // the first wait ends the run.
    }
}

TerminalHost::~TerminalHost() {
    restore();
    if (signal_fd_ >= 0) ::close(signal_fd_);
    signal_fd_ = -1;
    if (own_out_fd_) {
        ::close(out_fd_);
    } else if (shared_out_flags_ >= 0) {
        fcntl(out_fd_, F_SETFL, shared_out_flags_);
    }
    out_fd_ = -1;
}

std::string TerminalHost::leave_bytes() const {
    std::string bytes;
    if (image_kind_ == ImageKind::kitty) bytes += kitty_delete_all();
    if (image_kind_ == ImageKind::sixel) bytes += sixel_scrolling_on;
    if (keyboard_protocol_) bytes += keyboard_protocol_off;
    bytes += mouse_off;
    if (charset_.has_line_drawing()) bytes += "\x1b(B";  // the terminal's own characters again
    bytes += leave_sequence;
    return bytes;
}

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
    // Now, not after the output drained: a terminal that is not reading must not hold us.
    tcsetattr(options_.input_fd, TCSANOW, &raw);
    in_screen_ = true;
    fatal_signals::arm(options_.input_fd, out_fd_, saved_termios_,
                       std::string(cancel_sequence).append(leave_bytes()));
    write_all(enter_sequence);
    if (mouse_reporting_) write_all(mouse_on);
    mouse_asked_again_ = false;
    if (keyboard_protocol_) write_all(keyboard_protocol_on);
    update_size();
    full_redraw_ = true;
}

void TerminalHost::leave_screen() {
    if (!in_screen_) return;
    in_screen_ = false;
    fatal_signals::disarm();
    leaving_ = true;
    std::string bytes;
    if (output_cut_) {
        // The terminal stopped reading and a signal ended the run: the frames it has not
        // taken are of no use now, only the way back is.
        tcflush(out_fd_, TCOFLUSH);
        bytes += cancel_sequence;
    }
    bytes += leave_bytes();
    if (out_fd_ >= 0 && !hung_up_) write_to(out_fd_, bytes, true);
    leaving_ = false;
    output_cut_ = false;
    // Mouse reports still in flight, or a late probe reply, are ours, not the shell's.
    tcsetattr(options_.input_fd, TCSANOW, &saved_termios_);
    tcflush(options_.input_fd, TCIFLUSH);
}

void TerminalHost::restore() { leave_screen(); }

void TerminalHost::write_held_output() {
    leaving_ = true;
    for (const auto& [fd, text] : held_output_) {
        if (out_fd_ >= 0 && same_terminal(fd, out_fd_)) {
            write_all(text);
        } else {
            write_to(fd, text, false);
        }
    }
    leaving_ = false;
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
    if (out_fd_ < 0 || hung_up_) return false;
    return write_to(out_fd_, bytes, false);
}

// While the run goes on, a signal that ends it ends it here, with the bytes unsent. While
// leaving, signals change nothing but our patience: after one, what the terminal has not taken
// within a moment is given up, so that the process ends; the way back out of the screen is
// first given room by discarding the frames the terminal never took.
bool TerminalHost::write_to(int fd, std::string_view bytes, bool may_discard_queued) {
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A descriptor we did not make non-blocking (standard error on a pipe) is written no more
    // than it can take at once once poll says it has room.
    const bool blocking = fd != out_fd_ && !regular;
    std::optional<int64_t> give_up_at;
    if (leaving_ && output_cut_) give_up_at = now_ms() + patience_after_signal_ms;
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
                if (fd == out_fd_) hung_up_ = true;
                return false;
            }
        }
        // No room now: wait for it, for a signal, and (while running) for input that may hold
        // a Ctrl+C.
        int timeout = -1;
        if (give_up_at) {
            const int64_t left = *give_up_at - now_ms();
            if (left <= 0) {
                if (fd == out_fd_) output_cut_ = true;
                return false;
            }
            timeout = static_cast<int>(left);
        }
        const bool watch_input = !leaving_ && early_input_.size() < common::InputFeed::key_capacity;
        struct pollfd fds[3] = {{fd, POLLOUT, 0},
                                {signal_fd_, POLLIN, 0},
                                {watch_input ? options_.input_fd : -1, POLLIN, 0}};
        const int ready = poll(fds, 3, timeout);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (fds[1].revents & POLLIN) {
            const int signal = take_signal();
            if (leaving_) {
                if (ends_run(signal) && !give_up_at) {
                    give_up_at = now_ms() + patience_after_signal_ms;
                    if (may_discard_queued && fd == out_fd_) {
                        tcflush(fd, TCOFLUSH);
                        ::write(fd, cancel_sequence.data(), cancel_sequence.size());
                        done = 0;
                    }
                }
            } else if (ends_run(signal)) {
                if (fd == out_fd_) output_cut_ = true;
                end_run(signal);
            } else if (signal != 0) {
                sigaddset(&deferred_signals_, signal);
            }
        }
        if (fds[2].revents & POLLIN) read_input_while_stuck();
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            if (fd == out_fd_) hung_up_ = true;
            return false;
        }
        if (fds[0].revents & POLLOUT) room_known = true;
    }
    return true;
}

TerminalAnswers TerminalHost::ask(std::string_view questions) {
    if (!write_all(questions)) return TerminalAnswers{};
    std::string reply;
    const int64_t deadline = now_ms() + options_.probe_timeout_ms;
    for (;;) {
        const int64_t left = deadline - now_ms();
        if (left <= 0) break;
        // A signal is not kept waiting for the reply: the first wait answers it.
        struct pollfd p[2] = {{options_.input_fd, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
        const int r = poll(p, 2, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !(p[0].revents & POLLIN) || (p[1].revents & POLLIN)) break;
        char buffer[512];
        const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
        if (scan_answers(reply).complete) break;
    }
    return scan_answers(reply);
}

void TerminalHost::probe() {
    const std::string_view term = options_.term ? options_.term : "";
    const TerminalAnswers first = ask(first_questions(term));
    TerminalAnswers kitty;
    if (may_ask_kitty_question(first, term, options_.multiplexer)) kitty = ask(kitty_question);
    const TerminalTraits traits = traits_of(
        first, kitty,
        TerminalEnvironment{term, options_.colorterm ? options_.colorterm : "",
                            options_.codeset ? options_.codeset : "", options_.multiplexer});
    image_kind_ = traits.images;
    colour_mode_ = traits.colours;
    // The VT100's line drawing set comes with its device attributes: a terminal that answers
    // them has it.
    charset_ = first.complete ? traits.charset.with_line_drawing() : traits.charset;
    // A terminal in a single-byte code set also types in it: Cyrillic from a KOI8-R keyboard.
    if (!charset_.is_utf8() && charset_.single_byte_size() > 0) {
        decoder_.read_single_byte_code_set(charset_.high_byte_characters());
    }
    answered_cell_ = traits.cell;
    if (first.window) answered_window_ = Answered{*first.window, columns_, rows_};
    keyboard_protocol_ = traits.keyboard_protocol;
    if (keyboard_protocol_) write_all(keyboard_protocol_on);
    if (mouse_reporting_ && first.terminal_type == screen_terminal_type) {
        mouse_reporting_ = false;
        write_all(mouse_off);
    }
    // Input typed during the probe is kept for the first wait, Ctrl+C included; an unanswered
    // query's leftovers look like garbage to the decoder, which drops them.
    const std::string other = first.other + kitty.other;
    if (!other.empty()) early_input_ = decoder_.feed(other, now_ms());
}

PixelSize TerminalHost::text_area_pixels() const {
    // The terminal's own word on its text area holds while the terminal keeps that size.
    std::optional<PixelSize> window = tty_window_;
    if (answered_window_ && answered_window_->columns == columns_ &&
        answered_window_->rows == rows_) {
        window = answered_window_->size;
    }
    return picture_area(answered_cell_, window, columns_, rows_);
}

void TerminalHost::update_size() {
    struct winsize ws {};
    if (ioctl(options_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
        tty_window_ = believed_text_area(ws.ws_xpixel, ws.ws_ypixel);
    }
    const bool small = columns_ < pc::text_memory::columns || rows_ < fewest_rows;
    if (small != too_small_ || small) notice_shown_ = false;
    too_small_ = small;
    if (!small) {
        for (const pc::KeyEntry& key : held_while_small_) feed_.add_key(key);
        held_while_small_.clear();
    }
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
                             drawn_texts_.version() != shown_texts_version_ ||
                             *image.pixels != shown_pixels_;
        if (!changed) return;
        if (!have_graphics_ || full_redraw_) out += "\x1b[0m\x1b[H\x1b[2J";
        out += encode_picture(image, drawn_texts_,
                              PictureTarget{.kind = image_kind_,
                                            .colours = colour_mode_,
                                            .charset = charset_,
                                            .columns = columns_,
                                            .rows = rows_,
                                            .area = text_area_pixels(),
                                            .last_row_taken = !notice_.empty()});
        shown_texts_version_ = drawn_texts_.version();
        shown_pixels_ = *image.pixels;
        shown_palette_ = palette;
        have_graphics_ = true;
        have_text_ = false;
        text_state_ = TerminalState{};
    } else {
        const TextFrame frame = TextFrame::of(display);
        // One row short, the row whose loss hides least is left out; where that row moves, the
        // rows between move with it.
        const int left_out = rows_ < pc::text_memory::rows ? row_to_leave_out(frame) : -1;
        const bool whole = !have_text_ || full_redraw_ || left_out != shown_left_out_;
        if (have_graphics_ && image_kind_ == ImageKind::kitty) out += kitty_delete_all();
        out += encode_frame(whole ? nullptr : &shown_text_, frame, colour_mode_, text_state_,
                            &charset_, left_out);
        shown_left_out_ = left_out;
        shown_text_ = frame;
        have_text_ = true;
        have_graphics_ = false;
    }
    full_redraw_ = false;
    if (!out.empty() && !notice_.empty()) {
        out += problem_notice(notice_, rows_);
        text_state_ = TerminalState{};  // the pen and the cursor are the notice's now
    }
    if (!out.empty() && !write_all(out)) end_run(SIGHUP);
}

void TerminalHost::tell_problem(std::string_view text) {
    notice_ = text;
    full_redraw_ = true;
}

// Keys and mouse reports reach the PC through the feed, which meters and bounds them.
void TerminalHost::queue(const pc::DisplaySource& display,
                         const std::vector<TerminalEvent>& events) {
    if (mouse_reporting_ && !mouse_asked_again_) {
        for (const TerminalEvent& e : events) {
            if (e.kind != TerminalEvent::Kind::mouse) continue;
            mouse_asked_again_ = true;
            write_all(mouse_motion_again);
            break;
        }
    }
    for (const InputEvent& e : translator_.translate(events)) {
        switch (e.kind) {
            case InputEvent::Kind::signal:
                handle_signal(display, e.signal);
                break;
            case InputEvent::Kind::key:
                // The next key takes a told problem off the screen, and acts as it would.
                if (!notice_.empty()) {
                    notice_.clear();
                    full_redraw_ = true;
                }
                // Keys typed while the screen cannot be shown would act on a form no one sees:
                // they wait for it, but for Esc, which acts at once.
                if (too_small_ && e.key.word != escape_word) {
                    if (held_while_small_.size() < common::InputFeed::key_capacity)
                        held_while_small_.push_back(e.key);
                } else {
                    feed_.add_key(e.key);
                }
                break;
            case InputEvent::Kind::mouse_motion:
                if (!too_small_) feed_.add_motion(e.dx, e.dy, e.ctrl);
                break;
            case InputEvent::Kind::left_press:
                if (!too_small_) feed_.add_left_press(e.ctrl);
                break;
        }
    }
}

bool TerminalHost::input_readable() {
    struct pollfd p {
        options_.input_fd, POLLIN, 0
    };
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & POLLIN) return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) end_run(SIGHUP);
    return false;
}

void TerminalHost::read_input(const pc::DisplaySource& display) {
    for (int reads = 0; reads < reads_per_wait && input_readable(); ++reads) {
        char buffer[4096];
        const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) end_run(SIGHUP);
        queue(display, decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_ms()));
    }
}

void TerminalHost::read_input_while_stuck() {
    char buffer[4096];
    const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
    if (n <= 0) return;  // a hang-up is answered by the next wait
    for (const TerminalEvent& e :
         decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_ms())) {
        if (e.kind == TerminalEvent::Kind::signal && ends_run(e.signal)) {
            output_cut_ = true;
            end_run(e.signal);
        }
        // Beyond the bound a storm's keys are dropped, as the feed would drop them.
        if (early_input_.size() < common::InputFeed::key_capacity ||
            e.kind == TerminalEvent::Kind::signal) {
            early_input_.push_back(e);
        }
    }
}

void TerminalHost::settle(const pc::DisplaySource& display) {
    const std::optional<int64_t> due = decoder_.deadline_ms();
    if (!due || now_ms() < *due || input_readable()) return;
    queue(display, decoder_.expire(now_ms()));
}

int TerminalHost::take_signal() {
    if (signal_fd_ < 0) return 0;
    struct signalfd_siginfo info {};
    const ssize_t n = ::read(signal_fd_, &info, sizeof info);
    return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

void TerminalHost::answer_signals(const pc::DisplaySource& display) {
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&deferred_signals_, s) == 1) {
            sigdelset(&deferred_signals_, s);
            handle_signal(display, s);
        }
    }
    while (const int s = take_signal()) handle_signal(display, s);
}

// The first reason to end decides the status.
void TerminalHost::end_run(int signal) {
    if (!ending_status_) ending_status_ = 128 + signal;
    throw pc::ProgramExit{*ending_status_};
}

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
        case SIGPIPE:
            break;
        default:
            end_run(signal);
    }
}

void TerminalHost::suspend(const pc::DisplaySource& display) {
    // Where no shell with job control could continue us (we lead our own session, or our
    // group is orphaned), a stop would be for good: it is ignored, as the kernel ignores the
    // tty's own Ctrl+Z for such a group.
    if (!stop_can_be_continued(own_process_ids(), process_ids)) return;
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
    if (ending_status_) throw pc::ProgramExit{*ending_status_};
    // Signals first, then what the terminal has sent by now: neither waits behind the keys
    // held for the program, so no backlog can hold off Ctrl+C, a signal or an Esc.
    answer_signals(display);
    present(display);
    if (!early_input_.empty()) {
        const std::vector<TerminalEvent> early = std::move(early_input_);
        early_input_.clear();
        queue(display, early);
    }
    read_input(display);
    for (;;) {
        settle(display);
        if (feed_.deliver(input)) return;
        const int64_t now = now_ms();
        if (deadline_ms && now >= *deadline_ms) return;
        int timeout = -1;
        std::optional<int64_t> wake = deadline_ms;
        const std::optional<int64_t> due = decoder_.deadline_ms();
        if (due && (!wake || *due < *wake)) wake = due;
        if (wake) timeout = static_cast<int>(std::clamp<int64_t>(*wake - now, 0, 1 << 30));

        struct pollfd fds[2] = {{options_.input_fd, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (fds[1].revents & POLLIN) answer_signals(display);
        if (fds[0].revents & POLLIN) {
            read_input(display);
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            end_run(SIGHUP);
        }
    }
}

}  // namespace host

// The terminal host: what happens in one wait, and the terminal taken at the start and given
// back at the end.
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "host/terminal/fatal_signals.h"
#include "host/terminal/job_control.h"
#include "host/terminal/probe_step.h"
#include "host/vt/picture.h"

namespace host::terminal {

namespace {

constexpr uint16_t escape_word = pc::keyboard::scan::escape << 8 | pc::keyboard::characters::escape;

// GNU screen holds a lone Esc back until the next key while any mouse reporting is on, so that
// Esc would not quit and the next key would come with it: there the mouse stays off.
constexpr int screen_terminal_type = 83;

// Reads of input per wait: a storm is taken in (and its excess dropped) quickly, yet a wait
// still ends.
constexpr int reads_per_wait = 64;

struct termios terminal_modes(int fd) {
    struct termios modes {};
    if (tcgetattr(fd, &modes) != 0) {
        throw std::system_error(errno, std::generic_category(), "reading the terminal settings");
    }
    return modes;
}

}  // namespace

TerminalHost::TerminalHost(Options options)
    : options_(options),
      colour_mode_(vt::colour_mode_from_environment(options.colorterm, options.term)),
      saved_termios_(terminal_modes(options.input_fd)),
      output_(options.output_fd, options.input_fd, signals_, *this) {
    try {
        enter_screen();
        probe();
        // Again: the way back now holds the removal of kitty's images.
        if (in_screen_) {
            fatal_signals::arm(options_.input_fd, output_.fd(), saved_termios_,
                               std::string(cancel_sequence).append(leave_bytes()));
        }
    } catch (const pc::ProgramExit&) {
        // A signal while the terminal would not take our bytes: ending_status_ holds it, and
        // the first wait ends the run.
    }
}

TerminalHost::~TerminalHost() { restore(); }

int64_t TerminalHost::now_ms() { return pc::monotonic_ms(); }

void TerminalHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                        std::optional<int64_t> deadline_ms) {
    if (ending_status_) throw pc::ProgramExit{*ending_status_};
    // Signals first, then what the terminal has sent by now: neither waits behind the keys
    // held for the program, so no backlog can hold off Ctrl+C, a signal or an Esc.
    answer_signals(display);
    present(display);
    if (!early_input_.empty()) {
        const std::vector<vt::TerminalEvent> early = std::move(early_input_);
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

        struct pollfd fds[2] = {{options_.input_fd, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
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

void TerminalHost::write_stdout(std::string_view text) { output_.hold(STDOUT_FILENO, text); }

void TerminalHost::write_stderr(std::string_view text) { output_.hold(STDERR_FILENO, text); }

void TerminalHost::tell_problem(std::string_view text) {
    notice_ = text;
    painter_.redraw_all();
}

void TerminalHost::restore() { leave_screen(); }

void TerminalHost::write_held_output() { output_.write_held(); }

// The screen.

std::string TerminalHost::leave_bytes() const {
    return terminal::leave_bytes(image_kind_, keyboard_protocol_, charset_);
}

void TerminalHost::enter_screen() {
    const struct termios raw = raw_modes(saved_termios_);
    // Now, not after the output drained: a terminal that is not reading must not hold us.
    tcsetattr(options_.input_fd, TCSANOW, &raw);
    in_screen_ = true;
    fatal_signals::arm(options_.input_fd, output_.fd(), saved_termios_,
                       std::string(cancel_sequence).append(leave_bytes()));
    output_.write_all(enter_sequence);
    if (mouse_reporting_) output_.write_all(mouse_on);
    mouse_asked_again_ = false;
    if (keyboard_protocol_) output_.write_all(vt::keyboard_protocol_on);
    update_size();
    painter_.redraw_all();
}

void TerminalHost::leave_screen() {
    if (!in_screen_) return;
    in_screen_ = false;
    fatal_signals::disarm();
    output_.write_leaving(leave_bytes());
    // Mouse reports still in flight, or a late probe reply, are ours, not the shell's.
    tcsetattr(options_.input_fd, TCSANOW, &saved_termios_);
    tcflush(options_.input_fd, TCIFLUSH);
}

void TerminalHost::probe() {
    const ProbeResult found = probe_terminal(
        output_, options_.input_fd, signals_.fd(), options_.probe_timeout_ms,
        vt::TerminalEnvironment{options_.term ? options_.term : "",
                                options_.colorterm ? options_.colorterm : "",
                                options_.codeset ? options_.codeset : "", options_.multiplexer});
    image_kind_ = found.traits.images;
    colour_mode_ = found.traits.colours;
    charset_ = found.charset;
    // A terminal in a single-byte code set also types in it: Cyrillic from a KOI8-R keyboard.
    if (!charset_.is_utf8() && charset_.single_byte_size() > 0) {
        decoder_.read_single_byte_code_set(charset_.high_byte_characters());
    }
    answered_cell_ = found.traits.cell;
    image_limit_ = found.traits.image_limit;
    if (found.window) answered_window_ = Answered{*found.window, columns_, rows_};
    keyboard_protocol_ = found.traits.keyboard_protocol;
    if (keyboard_protocol_) output_.write_all(vt::keyboard_protocol_on);
    if (mouse_reporting_ && found.terminal_type == screen_terminal_type) {
        mouse_reporting_ = false;
        output_.write_all(mouse_off);
    }
    // Input typed during the probe is kept for the first wait, Ctrl+C included; an unanswered
    // query's leftovers look like garbage to the decoder, which drops them.
    if (!found.other.empty()) early_input_ = decoder_.feed(found.other, now_ms());
}

std::optional<vt::PixelSize> TerminalHost::text_area_pixels() const {
    // The terminal's own word on its text area holds while the terminal keeps that size.
    if (answered_window_ && answered_window_->columns == columns_ &&
        answered_window_->rows == rows_) {
        return answered_window_->size;
    }
    return tty_window_;
}

vt::PixelSize TerminalHost::picture_pixels() const {
    return vt::picture_area(answered_cell_, text_area_pixels(), columns_, rows_, image_limit_);
}

void TerminalHost::update_size() {
    struct winsize ws {};
    if (ioctl(options_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
        tty_window_ = vt::believed_text_area(ws.ws_xpixel, ws.ws_ypixel);
    }
    const bool small = columns_ < pc::text_memory::columns || rows_ < fewest_rows;
    painter_.resized(too_small_, small);
    too_small_ = small;
    if (!small) {
        for (const pc::KeyEntry& key : held_while_small_) feed_.add_key(key);
        held_while_small_.clear();
    }
}

void TerminalHost::present(const pc::DisplaySource& source) {
    if (!in_screen_) return;
    const int cell_height =
        vt::cell_size(answered_cell_, text_area_pixels(), columns_, rows_).height;
    const ScreenPainter::Paint paint =
        painter_.paint(source, drawn_texts_,
                       ScreenPainter::Terminal{.images = image_kind_,
                                               .colours = colour_mode_,
                                               .charset = &charset_,
                                               .columns = columns_,
                                               .rows = rows_,
                                               .area = picture_pixels(),
                                               .cell_height = cell_height,
                                               .too_small = too_small_},
                       notice_);
    if (paint.bytes.empty()) return;
    if (!output_.write_all(paint.bytes) && !paint.size_notice) end_run(SIGHUP);
}

// The input.

// Keys and mouse reports reach the PC through the feed, which meters and bounds them.
void TerminalHost::queue(const pc::DisplaySource& display,
                         const std::vector<vt::TerminalEvent>& events) {
    if (mouse_reporting_ && !mouse_asked_again_) {
        for (const vt::TerminalEvent& e : events) {
            if (e.kind != vt::TerminalEvent::Kind::mouse) continue;
            mouse_asked_again_ = true;
            output_.write_all(mouse_motion_again);
            break;
        }
    }
    // The pointer acts only on a text screen of the program's: reports during the opening
    // picture or a chart, read by no one there, would be handed over later and move the
    // focus on the form before anything is typed. Where it comes back, it is a new start.
    const bool pointer_taken = !too_small_ && painter_.text_screen_up();
    for (const vt::InputEvent& e : translator_.translate(events)) {
        switch (e.kind) {
            case vt::InputEvent::Kind::signal:
                handle_signal(display, e.signal);
                break;
            case vt::InputEvent::Kind::key:
                // The next key takes a told problem off the screen, and acts as it would.
                if (!notice_.empty()) {
                    notice_.clear();
                    painter_.redraw_all();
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
            case vt::InputEvent::Kind::mouse_motion:
                if (pointer_taken) feed_.add_motion(e.dx, e.dy, e.ctrl);
                break;
            case vt::InputEvent::Kind::left_press:
                if (pointer_taken) feed_.add_left_press(e.ctrl);
                break;
        }
    }
    if (!pointer_taken) translator_.forget_pointer();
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

void TerminalHost::settle(const pc::DisplaySource& display) {
    const std::optional<int64_t> due = decoder_.deadline_ms();
    if (!due || now_ms() < *due || input_readable()) return;
    queue(display, decoder_.expire(now_ms()));
}

// While a write waits for room.

void TerminalHost::signal_while_writing(int signal) {
    if (ends_run(signal)) end_run(signal);
    signals_.defer(signal);
}

bool TerminalHost::reads_input_while_writing() {
    return early_input_.size() < common::InputFeed::key_capacity;
}

void TerminalHost::read_input_while_writing() {
    char buffer[4096];
    const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
    if (n <= 0) return;  // a hang-up is answered by the next wait
    for (const vt::TerminalEvent& e :
         decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_ms())) {
        if (e.kind == vt::TerminalEvent::Kind::signal && ends_run(e.signal)) {
            output_.mark_cut();
            end_run(e.signal);
        }
        // Beyond the bound a storm's keys are dropped, as the feed would drop them.
        if (early_input_.size() < common::InputFeed::key_capacity ||
            e.kind == vt::TerminalEvent::Kind::signal) {
            early_input_.push_back(e);
        }
    }
}

// The signals.

void TerminalHost::answer_signals(const pc::DisplaySource& display) {
    while (const int s = signals_.take_deferred()) handle_signal(display, s);
    while (const int s = signals_.take()) handle_signal(display, s);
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
    stop_job();
    enter_screen();
    painter_.forget_shown();
    present(display);
}

}  // namespace host::terminal

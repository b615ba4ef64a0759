// The host that shows the Machine in the Linux terminal it was started from.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/common/input_feed.h"
#include "host/terminal/charset.h"
#include "host/terminal/chart_texts.h"
#include "host/terminal/frame_encoder.h"
#include "host/terminal/input_decoder.h"
#include "host/terminal/probe.h"
#include "platform/machine/host.h"

namespace host {

class TerminalHost : public pc::Host {
  public:
    struct Options {
        int input_fd = 0;
        int output_fd = 1;
        int probe_timeout_ms = 200;
        const char* colorterm = nullptr;  // COLORTERM and TERM of the environment
        const char* term = nullptr;
        const char* codeset = nullptr;  // of the locale's character type
        bool multiplexer = false;       // TMUX or STY is set: running inside tmux or screen
    };

    // Takes the terminal: raw mode, the alternate screen, cursor hidden, all-motion mouse
    // reporting; then asks the terminal which images it can show. A fatal signal (SIGSEGV and
    // the like) gives the terminal back before the process dies of it.
    explicit TerminalHost(Options options);
    // Gives the terminal back as it was found. The signals it answered stay blocked: one that
    // arrives while the process finishes (or a Ctrl+C that the restored terminal turns into
    // SIGINT) must not change the status the first one decided, nor cut the messages short.
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    int64_t now_ms() override;
    // Ends the run with pc::ProgramExit{128 + signal} on Ctrl+C, Ctrl+\, hang-up or SIGTERM,
    // answered before any input held, and also while a write to the terminal waits for room;
    // once ended, every later wait ends it again with the same status.
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;
    void write_stdout(std::string_view text) override;
    void write_stderr(std::string_view text) override;
    // Shown on the terminal's last row, over whatever is there, until the next key.
    void tell_problem(std::string_view text) override;

    // Gives the terminal back now (again harmless), then writes out the held-back text. Neither
    // waits for ever on a terminal that stopped reading: once a signal has come, what cannot
    // be written within a moment is given up.
    void restore();
    void write_held_output();

    // Attach to the graphics library: the texts it draws are then shown as characters.
    graph::Observer* graphics_observer() { return &drawn_texts_; }

    ImageKind image_kind() const { return image_kind_; }
    ColourMode colour_mode() const { return colour_mode_; }

  private:
    void enter_screen();
    void leave_screen();
    // Asks the terminal what it is (see probe.h) and takes on what it says.
    void probe();
    // One round of questions: the answers, read until the device attributes or the timeout.
    TerminalAnswers ask(std::string_view questions);
    // The sixel image's size: the image grid's cells in pixels, within the largest picture.
    PixelSize text_area_pixels() const;
    void update_size();
    // Draws the display when its generation moved since the last frame (or a redraw is due).
    void present(const pc::DisplaySource& source);
    // Writes everything to the terminal, waiting for room as long as it takes; a signal that
    // ends the run ends it from here too. False when the terminal has gone away, or, while
    // leaving, when the terminal has not taken the bytes within a moment of a signal.
    bool write_all(std::string_view bytes);
    bool write_to(int fd, std::string_view bytes, bool may_discard_queued);
    // The sequence that gives the screen back, kitty's images included.
    std::string leave_bytes() const;
    // Hands decoded input to the feed; the signals among it are answered at once.
    void queue(const pc::DisplaySource& display, const std::vector<TerminalEvent>& events);
    // Reads what the terminal has sent so far (a bounded amount), without waiting.
    void read_input(const pc::DisplaySource& display);
    // Reads input while a write waits for room: only the signals are answered now.
    void read_input_while_stuck();
    bool input_readable();
    // An unfinished sequence becomes what it is only after a silence on the input: bytes
    // already readable are never that silence, however long the program worked meanwhile.
    void settle(const pc::DisplaySource& display);
    // The next signal read from the signal descriptor, or 0.
    int take_signal();
    void answer_signals(const pc::DisplaySource& display);
    void handle_signal(const pc::DisplaySource& display, int signal);
    void suspend(const pc::DisplaySource& display);
    [[noreturn]] void end_run(int signal);

    Options options_;
    ColourMode colour_mode_;
    ImageKind image_kind_ = ImageKind::symbols;
    bool keyboard_protocol_ = false;
    bool mouse_reporting_ = true;
    bool mouse_asked_again_ = false;  // since the reporting was switched on
    std::optional<PixelSize> answered_cell_;
    // The text area in pixels as the terminal answered (at a size in cells) and as the tty
    // says now (xterm's includes its border, which the division by the cells drops).
    struct Answered {
        PixelSize size;
        int columns, rows;
    };
    std::optional<Answered> answered_window_;
    std::optional<PixelSize> tty_window_;
    struct termios saved_termios_ {};
    int signal_fd_ = -1;
    // Our own description of the output terminal, non-blocking, so that no write can hold the
    // process; or the shared one, made non-blocking for the run and put back.
    int out_fd_ = -1;
    bool own_out_fd_ = false;
    int shared_out_flags_ = -1;
    bool in_screen_ = false;
    bool hung_up_ = false;
    bool leaving_ = false;
    // A write was given up with bytes unsent: the terminal may hold a sequence cut short.
    bool output_cut_ = false;
    std::optional<int> ending_status_;
    // Signals that came while a write waited, answered at the next wait.
    sigset_t deferred_signals_{};

    int columns_ = 80;
    int rows_ = 25;
    bool too_small_ = false;
    bool notice_shown_ = false;
    bool full_redraw_ = true;
    // A problem told while the run goes on, shown until the next key (printable already).
    std::string notice_;

    std::optional<uint64_t> shown_generation_;
    bool have_text_ = false;
    TextFrame shown_text_;
    int shown_left_out_ = -1;  // the screen row not shown in a terminal of 24 rows
    TerminalState text_state_;
    bool have_graphics_ = false;
    std::vector<uint8_t> shown_pixels_;
    std::array<uint8_t, 16> shown_palette_{};
    DrawnTexts drawn_texts_;
    uint64_t shown_texts_version_ = 0;
    TerminalCharset charset_ = TerminalCharset::utf8();

    InputDecoder decoder_;
    InputTranslator translator_;
    common::InputFeed feed_;
    // Typed while the terminal was being probed, or while a write waited for room.
    std::vector<TerminalEvent> early_input_;
    // Typed while the terminal was too small to show the screen.
    std::vector<pc::KeyEntry> held_while_small_;
    std::vector<std::pair<int, std::string>> held_output_;
};

// The notice shown while the terminal is smaller than the screen (two lines where it has them).
std::string size_notice(int columns, int rows);
// A told problem as one line at the terminal's last row, in reverse video, as wide as the
// text screen: control bytes escaped, cut to the width.
std::string problem_notice(std::string_view text, int rows);

}  // namespace host

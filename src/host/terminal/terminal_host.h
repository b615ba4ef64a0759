// The host that shows the Machine in the Linux terminal it was started from.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/common/input_feed.h"
#include "host/terminal/output.h"
#include "host/terminal/screen.h"
#include "host/terminal/signals.h"
#include "host/vt/charset.h"
#include "host/vt/chart_texts.h"
#include "host/vt/input_decoder.h"
#include "host/vt/probe.h"
#include "platform/machine/host.h"

namespace host::terminal {

// One wait: the signals answered, the display painted where it changed, the input read and
// handed to the feed, and then poll(2) until input, a signal or the deadline. The concerns
// live beside it: the output with its back-pressure (output.h), the signals (signals.h), the
// screen and its painter (screen.h), the probe (probe_step.h) and the input (input_decoder.h).
class TerminalHost : public pc::Host, private TerminalOutput::Listener {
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
    // Gives the terminal back as it was found. The signals it answered stay blocked (see
    // SignalReader).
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

  private:
    void enter_screen();
    void leave_screen();
    // Asks the terminal what it is (see probe_step.h) and takes on what it says.
    void probe();
    // The text area's pixels as the terminal or the tty says them, while they hold.
    std::optional<vt::PixelSize> text_area_pixels() const;
    // The sixel image's size: the image grid's cells in pixels, within the largest picture and
    // the largest image the terminal shows.
    vt::PixelSize picture_pixels() const;
    void update_size();
    // Draws the display when it changed since the last frame (or a redraw is due).
    void present(const pc::DisplaySource& source);
    // Hands decoded input to the feed; the signals among it are answered at once.
    void queue(const pc::DisplaySource& display, const std::vector<vt::TerminalEvent>& events);
    // Reads what the terminal has sent so far (a bounded amount), without waiting.
    void read_input(const pc::DisplaySource& display);
    bool input_readable();
    // An unfinished sequence becomes what it is only after a silence on the input: bytes
    // already readable are never that silence, however long the program worked meanwhile.
    void settle(const pc::DisplaySource& display);
    void answer_signals(const pc::DisplaySource& display);
    void handle_signal(const pc::DisplaySource& display, int signal);
    // Ctrl+Z: the terminal given back, the job stopped; the screen again once continued.
    void suspend(const pc::DisplaySource& display);
    [[noreturn]] void end_run(int signal);
    std::string leave_bytes() const;

    // What a write that waits for room answers: signals, and input that may hold a Ctrl+C.
    void signal_while_writing(int signal) override;
    bool reads_input_while_writing() override;
    void read_input_while_writing() override;

    Options options_;
    vt::ColourMode colour_mode_;
    struct termios saved_termios_ {};
    SignalReader signals_;
    TerminalOutput output_;
    std::optional<int> ending_status_;

    // What the probe found.
    vt::ImageKind image_kind_ = vt::ImageKind::symbols;
    vt::TerminalCharset charset_ = vt::TerminalCharset::utf8();
    bool keyboard_protocol_ = false;
    bool mouse_reporting_ = true;
    std::optional<vt::PixelSize> answered_cell_;
    std::optional<vt::PixelSize> image_limit_;
    // The text area in pixels as the terminal answered (at a size in cells) and as the tty
    // says now (xterm's includes its border, which the division by the cells drops).
    struct Answered {
        vt::PixelSize size;
        int columns, rows;
    };
    std::optional<Answered> answered_window_;
    std::optional<vt::PixelSize> tty_window_;

    // The screen.
    bool in_screen_ = false;
    bool mouse_asked_again_ = false;  // since the reporting was switched on
    int columns_ = 80;
    int rows_ = 25;
    bool too_small_ = false;
    // A problem told while the run goes on, shown until the next key (printable already).
    std::string notice_;
    ScreenPainter painter_;
    vt::DrawnTexts drawn_texts_;

    // The input.
    vt::InputDecoder decoder_;
    vt::InputTranslator translator_;
    common::InputFeed feed_;
    // Typed while the terminal was being probed, or while a write waited for room.
    std::vector<vt::TerminalEvent> early_input_;
    // Typed while the terminal was too small to show the screen.
    std::vector<pc::KeyEntry> held_while_small_;
};

}  // namespace host::terminal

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

#include "host/input/input_feed.h"
#include "host/terminal/frame_encoder.h"
#include "host/terminal/input_decoder.h"
#include "platform/machine/host.h"

namespace host {

enum class ImageKind { symbols, sixel, kitty };

class TerminalHost : public pc::Host {
  public:
    struct Options {
        int input_fd = 0;
        int output_fd = 1;
        int probe_timeout_ms = 200;
        const char* colorterm = nullptr;  // COLORTERM and TERM of the environment
        const char* term = nullptr;
    };

    // Takes the terminal: raw mode, the alternate screen, cursor hidden, all-motion mouse
    // reporting; then asks the terminal which images it can show.
    explicit TerminalHost(Options options);
    // Gives the terminal back as it was found.
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    int64_t now_ms() override;
    // Ends the run with pc::ProgramExit{128 + signal} on Ctrl+C, Ctrl+\, hang-up or SIGTERM.
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;
    void write_stdout(std::string_view text) override;
    void write_stderr(std::string_view text) override;

    // Gives the terminal back now (again harmless), then writes out the held-back text.
    void restore();
    void write_held_output();

    ImageKind image_kind() const { return image_kind_; }
    ColourMode colour_mode() const { return colour_mode_; }

  private:
    void enter_screen();
    void leave_screen();
    void probe_images();
    void update_size();
    // Draws the display when its generation moved since the last frame (or a redraw is due).
    void present(const pc::DisplaySource& source);
    bool write_all(std::string_view bytes);
    // Applies decoded input; true when something reached the PC.
    bool apply(const pc::DisplaySource& display, pc::InputSide& input,
               const std::vector<TerminalEvent>& events);
    void handle_signal(const pc::DisplaySource& display, int signal);
    void suspend(const pc::DisplaySource& display);
    [[noreturn]] void end_run(int signal);

    Options options_;
    ColourMode colour_mode_;
    ImageKind image_kind_ = ImageKind::symbols;
    struct termios saved_termios_ {};
    sigset_t saved_mask_{};
    int signal_fd_ = -1;
    bool in_screen_ = false;
    bool hung_up_ = false;

    int columns_ = 80;
    int rows_ = 25;
    bool too_small_ = false;
    bool notice_shown_ = false;
    bool full_redraw_ = true;

    std::optional<uint64_t> shown_generation_;
    bool have_text_ = false;
    TextFrame shown_text_;
    TerminalState text_state_;
    bool have_graphics_ = false;
    std::vector<uint8_t> shown_pixels_;
    std::array<uint8_t, 16> shown_palette_{};

    InputDecoder decoder_;
    InputTranslator translator_;
    InputFeed feed_;
    std::vector<TerminalEvent> early_input_;  // typed while the terminal was being probed
    std::vector<std::pair<int, std::string>> held_output_;
};

// The one-line notice shown while the terminal is smaller than the screen.
std::string size_notice(int columns, int rows);

}  // namespace host

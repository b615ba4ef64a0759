// A host for tests: plays a script of keys, mouse counts, presses and pauses on its own clock,
// and keeps a snapshot of what the Machine showed at every wait.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/display.h"
#include "platform/machine/host.h"

namespace host::scripted {

// What the Machine showed when the program began to wait.
struct ShownScreen {
    bool graphics = false;
    int64_t at_ms = 0;
    // The script step this wait delivered (counted from 0), or -1 for a timed wait.
    int step = -1;
    std::array<uint16_t, pc::text_memory::columns * pc::text_memory::rows> cells{};
    std::vector<uint8_t> pixels;  // colour indexes, 640x350, in graphics mode only
    std::array<uint8_t, 16> palette{};
    bool blink_enabled = true;

    uint8_t char_at(int row, int column) const { return cells[row * 80 + column] & 0xFF; }
    uint8_t attr_at(int row, int column) const { return cells[row * 80 + column] >> 8; }
    // The characters of one row as bytes (code page 866).
    std::string row_text(int row) const;
    // The display value this snapshot was taken of (its surface points into `pixels`).
    pc::Display display() const;
};

// Thrown when the program waits for input after the script has run out: a test that forgot
// a key fails with this instead of hanging.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("the program waits for input but the script has ended") {}
};

class ScriptedHost : public pc::Host {
  public:
    // A key word (scan code high, character low); ctrl is the Ctrl state once it is taken.
    ScriptedHost& key(uint16_t word, bool ctrl = false);
    // One key per byte, each with character and no scan code.
    ScriptedHost& type(std::string_view text);
    // An extended key: character 0 and the scan code.
    ScriptedHost& extended(uint8_t scan_code, bool ctrl = false);
    ScriptedHost& motion(int dx, int dy, std::optional<bool> ctrl = std::nullopt);
    ScriptedHost& presses(int count);
    ScriptedHost& pause_ms(int64_t ms);

    int64_t now_ms() override { return clock_ms_; }
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;
    // The program's standard output is kept for the test instead of reaching the terminal.
    void write_stdout(std::string_view text) override { stdout_text_.append(text); }
    const std::string& written_stdout() const { return stdout_text_; }
    // What the program told the person while it ran, in order.
    void tell_problem(std::string_view text) override { told_.emplace_back(text); }
    const std::vector<std::string>& told() const { return told_; }

    bool script_done() const { return steps_.empty(); }
    const std::vector<ShownScreen>& shown() const { return shown_; }
    const ShownScreen& last_shown() const;
    // The screen shown at the wait that delivered script step `step`.
    const ShownScreen& shown_at_step(int step) const;

  private:
    struct Step {
        enum class Kind { key, motion, presses, pause } kind;
        pc::KeyEntry key{};
        int dx = 0, dy = 0;
        std::optional<bool> ctrl;
        int64_t count = 0;
    };

    void record(const pc::DisplaySource& display, int step);

    std::deque<Step> steps_;
    std::vector<ShownScreen> shown_;
    std::string stdout_text_;
    std::vector<std::string> told_;
    int64_t clock_ms_ = 0;
    int steps_delivered_ = 0;
};

// A snapshot of what the monitor shows right now, for hosts and tests alike.
ShownScreen snapshot(const pc::DisplaySource& display, int64_t at_ms = 0);

}  // namespace host::scripted

// A run of the whole program in a temporary working directory, with a counted script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calendar/calendar.h"
#include "golden.h"
#include "host/scripted/scripted_host.h"
#include "platform/machine/machine.h"
#include "temp_folder.h"

namespace scenario {

namespace scan {
constexpr uint8_t f1 = 59, up = 72, left = 75, right = 77, down = 80, del = 83;
constexpr uint8_t ctrl_left = 115, ctrl_right = 116, ctrl_end = 117, ctrl_home = 119;
}  // namespace scan

// The scripted host, keeping what the program writes to standard output and error, and able
// to end the run from a given wait as a terminal host does on a signal.
class RecordingHost : public host::scripted::ScriptedHost {
  public:
    void write_stdout(std::string_view text) override { out += text; }
    void write_stderr(std::string_view text) override { err += text; }
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;

    std::string out;
    std::string err;
    // Untimed waits left before the host ends the run with this status.
    std::optional<std::pair<int, int>> exit_after;
    // Called at every wait first, with what the monitor shows: a test looks at files or ends
    // the run (throws pc::ProgramExit) at the moment it needs.
    std::function<void(const pc::DisplaySource&, std::optional<int64_t> deadline_ms)> on_wait;
};

// Where a field's editor shows its cursor cell.
struct Cell {
    int row;
    int column;
    bool operator==(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cell& c);

class Run : public ::testing::Test {
  public:
    Run();
    ~Run() override;

    // Script steps, counted so that a mark names the screen shown when the next step came.
    Run& type(std::string_view text);
    Run& ext(uint8_t scan_code, bool ctrl = false);
    Run& motion(int dx, int dy, std::optional<bool> ctrl = std::nullopt);
    Run& presses(int count);
    Run& esc() { return type("\x1b"); }
    Run& enter() { return type("\r"); }
    int mark() const { return steps_; }

    // Clears the focused field (Delete from its first cell) and types the text.
    Run& field(std::string_view text, int length);
    // From the name line: the name, then the nine date parts left to right; the focus ends
    // on the year of the last day.
    Run& request(std::string_view name, const calendar::Date& birth, const calendar::Date& start,
                 const calendar::Date& end);

    int run(pc::Machine::Options options = {});

    // The screen shown when the step after the mark was delivered.
    const host::scripted::ShownScreen& at(int mark) const;
    // The one cell with the cursor attribute, or {-1, -1}.
    static Cell cursor(const host::scripted::ShownScreen& s);
    std::string result_file() const;
    std::filesystem::path dir() const { return folder_.path(); }

    RecordingHost h;
    std::unique_ptr<pc::Machine> m;

  private:
    test_support::TempFolder folder_{"biorhythm-app"};
    int steps_ = 0;
};

using test_support::read_bytes;
// Compares with a golden file as every suite does (tests/support/golden.h).
void expect_golden(const std::filesystem::path& golden, const std::string& actual,
                   test_support::Golden whose = test_support::Golden::ours);
using test_support::golden_path;

}  // namespace scenario

// The scenario fixture: temporary working directory, counted script, snapshots and goldens.
#include "scenario.h"

#include <cerrno>
#include <cstdlib>

#include "app/program.h"

namespace scenario {

// The hook runs first on each wait, so it sees the screen before any scripted input is delivered,
// and may itself end the run by throwing.
void RecordingHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                         std::optional<int64_t> deadline_ms) {
    if (on_wait) on_wait(display, deadline_ms);
    // Waits with a deadline are not counted. With {3, 130}, three waits without one go through and
    // the fourth throws status 130 before the script advances.
    if (!deadline_ms && exit_after) {
        if (exit_after->first == 0) throw pc::ProgramExit{exit_after->second};
        --exit_after->first;
    }
    ScriptedHost::wait(display, input, deadline_ms);
    // As a real host's poll loop does, a wait leaves some errno behind: nothing may read an
    // errno across one.
    errno = EAGAIN;
}

std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << "(" << c.row << ", " << c.column << ")";
}

Run::Run() { folder_.enter(); }

Run::~Run() = default;

// Each character is a step of its own, whereas presses() adds one step whatever its count.
Run& Run::type(std::string_view text) {
    h.type(text);
    steps_ += static_cast<int>(text.size());
    return *this;
}

Run& Run::ext(uint8_t scan_code, bool ctrl) {
    h.extended(scan_code, ctrl);
    ++steps_;
    return *this;
}

Run& Run::motion(int dx, int dy, std::optional<bool> ctrl) {
    h.motion(dx, dy, ctrl);
    ++steps_;
    return *this;
}

Run& Run::presses(int count) {
    h.presses(count);
    ++steps_;
    return *this;
}

// Deletes as many characters as the field is wide, then types: "5" in a field of 2 takes three
// steps.
Run& Run::field(std::string_view text, int length) {
    for (int i = 0; i < length; ++i) ext(scan::del);
    return type(text);
}

// Expects the editor on the name line and leaves it on the year of the end; Enter is left to the
// caller.
Run& Run::request(std::string_view name, const calendar::Date& birth, const calendar::Date& start,
                  const calendar::Date& end) {
    field(name, 24);
    for (const calendar::Date* d : {&birth, &start, &end}) {
        ext(scan::right).field(std::to_string(d->day), 2);
        ext(scan::right).field(std::to_string(d->month), 2);
        ext(scan::right).field(std::to_string(d->year), 4);
    }
    return *this;
}

// The script must be queued beforehand. The machine stays in m so that a test can inspect it
// afterwards.
int Run::run(pc::Machine::Options options) {
    m = std::make_unique<pc::Machine>(options);
    m->set_host(&h);
    const int status = app::run_program(*m);
    EXPECT_TRUE(h.script_done()) << "the program ended before the script";
    return status;
}

const host::scripted::ShownScreen& Run::at(int mark) const { return h.shown_at_step(mark); }

// Gives {-1, -1} when no cell has the attribute 0x6E and {-2, -2} when several do, so neither case
// can equal a real position.
Cell Run::cursor(const host::scripted::ShownScreen& s) {
    Cell found{-1, -1};
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            if (s.attr_at(r, c) != 0x6E) continue;
            if (found.row >= 0) return {-2, -2};
            found = {r, c};
        }
    }
    return found;
}

std::string Run::result_file() const { return read_bytes(dir() / "bio.tab"); }

void expect_golden(const std::filesystem::path& golden, const std::string& actual,
                   test_support::Golden whose) {
    const std::string problem = test_support::compare_with_golden(golden, actual, whose);
    if (!problem.empty()) ADD_FAILURE() << problem;
}

}  // namespace scenario

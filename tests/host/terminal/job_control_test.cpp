// Whether a stop could be continued, over tables of process trees; and the terminals that
// cannot show a screen.
#include "host/terminal/job_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "host/vt/terminal_check.h"

namespace host::terminal {
namespace {

// One process tree and the answer expected for it. `self` is handed to the check directly, while
// `others` is reachable only by looking up a pid, so a case that needs `self` found again, as the
// loop does, must list it there too.
struct TreeCase {
    const char* what;
    ProcessIds self;
    std::vector<ProcessIds> others;  // what /proc shows; a missing parent cannot be read
    bool can_continue;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `TreeCase`; a failing case is then reported by its description.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.what; }

class StopCanBeContinued : public ::testing::TestWithParam<TreeCase> {};

// A stop can be continued when some ancestor in the same session sits outside the stopped group.
// Under make, 300's parent 200 shares group 200 and settles nothing, but 200's parent 100 is in
// group 100 of the same session 100, so the answer is true. With init as the parent the session is
// 1 instead of 100, so it is false.
TEST_P(StopCanBeContinued, AsTheProcessTreeShows) {
    const TreeCase& c = GetParam();
    std::map<pid_t, ProcessIds> table;
    for (const ProcessIds& p : c.others) table[p.pid] = p;
    // An absent pid gives nullopt, as for a process that cannot be read; the case with no `others`
    // depends on this.
    const auto lookup = [&](pid_t pid) -> std::optional<ProcessIds> {
        const auto found = table.find(pid);
        if (found == table.end()) return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(stop_can_be_continued(c.self, lookup), c.can_continue);
}

// Ids: {pid, parent, group, session}.
INSTANTIATE_TEST_SUITE_P(
    JobControl, StopCanBeContinued,
    ::testing::Values(
        TreeCase{
            "started by an interactive shell", {200, 100, 200, 100}, {{100, 1, 100, 100}}, true},
        TreeCase{"its own session leader (a terminal's direct child, setsid)",
                 {200, 1, 200, 200},
                 {{1, 0, 1, 1}},
                 false},
        TreeCase{"under make, in the shell's job",
                 {300, 200, 200, 100},
                 {{200, 100, 200, 100}, {100, 1, 100, 100}},
                 true},
        TreeCase{"orphaned: the shell is gone and init adopted it",
                 {200, 1, 200, 100},
                 {{1, 0, 1, 1}},
                 false},
        TreeCase{"orphaned: the parent left for another session",
                 {300, 200, 300, 100},
                 {{200, 1, 200, 200}},
                 false},
        TreeCase{
            "parent that cannot be looked up is taken as a shell", {200, 100, 200, 100}, {}, true},
        TreeCase{"a loop in what /proc says ends",
                 {300, 200, 200, 100},
                 {{200, 300, 200, 100}, {300, 200, 200, 100}},
                 false}),
    [](const ::testing::TestParamInfo<TreeCase>& tested) { return std::to_string(tested.index); });

// Two ways of getting the same four ids must agree, and a pid that no process can have gives
// nullopt.
TEST(JobControl, OwnIdsMatchProc) {
    const std::optional<ProcessIds> from_proc = process_ids(getpid());
    ASSERT_TRUE(from_proc);
    const ProcessIds own = own_process_ids();
    EXPECT_EQ(from_proc->pid, own.pid);
    EXPECT_EQ(from_proc->parent, own.parent);
    EXPECT_EQ(from_proc->group, own.group);
    EXPECT_EQ(from_proc->session, own.session);
    EXPECT_FALSE(process_ids(-5));
}

struct TermCase {
    const char* term;
    bool usable;
};

TEST(UnusableTerminal, DumbTerminalsCannotShowTheScreen) {
    // The name must be "dumb" alone or go on with a hyphen: "dumb-emacs-ansi" is refused, "dumber"
    // is not. Empty and null names are accepted.
    const TermCase cases[] = {{"dumb", false},
                              {"dumb-emacs-ansi", false},
                              {"xterm-256color", true},
                              {"linux", true},
                              {"screen.xterm-256color", true},
                              {"dumber", true},
                              {"", true},
                              {nullptr, true}};
    for (const TermCase& c : cases) {
        const std::optional<std::string> problem = vt::unusable_terminal(c.term);
        // An empty optional means usable; otherwise it holds the message for the user.
        EXPECT_EQ(!problem, c.usable) << (c.term ? c.term : "(unset)");
        if (problem) {
            EXPECT_NE(problem->find("cursor"), std::string::npos) << *problem;
        }
    }
}

// TERM comes from outside: its bytes reach the message only as printable text, so that none can
// act on the terminal that shows the message.
TEST(UnusableTerminal, MessageShowsTermsControlBytesEscaped) {
    struct Case {
        const char* term;
        const char* shown;
    };
    // Each term starts with "dumb-" so that a message is produced at all. Escape becomes \e, other
    // unprintable bytes \x and two capital hex digits, and a backslash is doubled so that it
    // cannot pass for the start of an escape.
    const Case cases[] = {{"dumb-\x1b[2J", "dumb-\\e[2J"},
                          {"dumb-\x07\x7f\x9b", "dumb-\\x07\\x7F\\x9B"},
                          {"dumb-\r\nX", "dumb-\\x0D\\x0AX"},
                          {"dumb-a\\b", "dumb-a\\\\b"},
                          {"dumb-plain", "dumb-plain"}};
    for (const Case& c : cases) {
        const std::optional<std::string> problem = vt::unusable_terminal(c.term);
        ASSERT_TRUE(problem) << c.shown;
        // The quotes on both sides pin the whole name, so extra or missing bytes at either end
        // fail too.
        EXPECT_NE(problem->find(std::string("\"") + c.shown + "\""), std::string::npos) << *problem;
        for (const char byte : *problem) {
            // Where char is signed, 0x9B would otherwise be reported as -101 instead of 155.
            const auto b = static_cast<unsigned char>(byte);
            EXPECT_TRUE(b >= 0x20 && b < 0x7F) << "byte " << int{b} << " in " << c.shown;
        }
    }
}

}  // namespace
}  // namespace host::terminal

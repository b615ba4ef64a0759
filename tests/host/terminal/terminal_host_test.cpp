// The terminal host on a pseudo-terminal in this process: signals against held input, sequences
// cut by a read, a terminal that stops reading, and what is left behind at exit.
#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/machine/machine.h"

namespace host::terminal {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose far end the test plays, and a host on its near end. The signals the
// host blocks are drained and the mask put back afterwards, so tests do not leak into each
// other when one process runs them all.
class HostOnPty : public ::testing::Test {
  protected:
    HostOnPty() {
        sigprocmask(SIG_SETMASK, nullptr, &mask_);
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "openpty";
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~HostOnPty() override {
        host_.reset();
        sigset_t all;
        sigfillset(&all);
        const struct timespec none {};
        while (sigtimedwait(&all, nullptr, &none) > 0) {
        }
        sigprocmask(SIG_SETMASK, &mask_, nullptr);
        close(master_);
        close(slave_);
    }

    TerminalHost& start() {
        host_.emplace(TerminalHost::Options{
            .input_fd = slave_, .output_fd = slave_, .probe_timeout_ms = 0, .term = "xterm"});
        return *host_;
    }

    // Offers the terminal's input as much of `pending_` as the pty takes now.
    void push() {
        while (!pending_.empty()) {
            const ssize_t n = write(master_, pending_.data(), pending_.size());
            if (n <= 0) return;
            pending_.erase(0, static_cast<size_t>(n));
        }
    }
    void type(const std::string& bytes) {
        pending_ += bytes;
        push();
    }
    // What the program has written so far.
    std::string drain() {
        std::string out;
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return out;
            out.append(buffer, static_cast<size_t>(n));
        }
    }
    // One wait that may not block for long, as a program's keyboard poll does.
    void wait_briefly() { host_->wait(machine_, machine_, host_->now_ms() + 50); }
    // Takes every key the buffer holds, as the program would.
    std::vector<uint16_t> take_keys() {
        std::vector<uint16_t> keys;
        while (machine_.keys_buffered() > 0) {
            const uint8_t c = machine_.get_key();
            keys.push_back(c != 0 ? c : static_cast<uint16_t>(machine_.get_key() << 8));
        }
        return keys;
    }

    pc::Machine machine_;
    std::optional<TerminalHost> host_;
    int master_ = -1;
    int slave_ = -1;
    std::string pending_;

  private:
    sigset_t mask_{};
};

// Signals are sent to this thread: threads that other tests of this process started (the
// image encoder's pool) do not block them, and a process-wide signal could end up there.
pthread_t test_thread = pthread_self();
void send_signal(int signal) { pthread_kill(test_thread, signal); }

std::optional<int> exit_status_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const pc::ProgramExit& exit) {
        return exit.status;
    }
    return std::nullopt;
}

TEST_F(HostOnPty, SignalIsAnsweredBeforeHeldKeys) {
    start();
    type(std::string(3000, 'a'));
    wait_briefly();
    ASSERT_EQ(take_keys().size(), pc::Machine::keyboard_buffer_capacity);
    send_signal(SIGTERM);
    EXPECT_EQ(exit_status_of([&] { wait_briefly(); }), 143) << "the keys held back went first";
}

// Ctrl+C is a byte in raw mode, behind whatever was typed before it: the host reads ahead
// of the program, so the storm's excess is dropped and the Ctrl+C is seen within the feed's
// bound of keys.
TEST_F(HostOnPty, CtrlCBehindAStormEndsTheRunWithinTheFeedsBound) {
    start();
    type(std::string(20000, 'a') + "\x03");
    size_t keys = 0;
    const std::optional<int> status = exit_status_of([&] {
        while (keys < 30000) {
            push();
            wait_briefly();
            keys += take_keys().size();
        }
    });
    EXPECT_EQ(status, 130);
    EXPECT_LE(keys, common::InputFeed::key_capacity + pc::Machine::keyboard_buffer_capacity);
}

struct CutCase {
    const char* what;
    std::string first;   // read before the program starts working through it
    std::string second;  // readable while it works, longer than the Esc timeout
    uint16_t key;        // the key that must come after the 'x's
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.what; }

class CutSequence : public HostOnPty, public ::testing::WithParamInterface<CutCase> {};

// Bytes already readable are never the silence that makes a lone Esc, however long the
// program spent on the keys read before them.
TEST_P(CutSequence, IsJoinedWhateverTimeTheProgramSpentWorking) {
    const CutCase& c = GetParam();
    start();
    type(c.first);
    wait_briefly();
    type(c.second);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(vt::InputDecoder::escape_timeout_ms * 2));  // working
    std::vector<uint16_t> keys;
    for (int waits = 0; waits < 1000 && (keys.empty() || keys.back() == 'x'); ++waits) {
        const std::vector<uint16_t> more = take_keys();
        keys.insert(keys.end(), more.begin(), more.end());
        if (keys.empty() || keys.back() == 'x') wait_briefly();
    }
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), c.key) << "0x1b is the Esc that ends the program";
}

INSTANTIATE_TEST_SUITE_P(
    TerminalHost, CutSequence,
    ::testing::Values(CutCase{"Right after a screenful", std::string(4094, 'x') + "\x1b", "[C",
                              0x4D00},
                      CutCase{"F1 cut after its Esc", std::string(100, 'x') + "\x1b", "OP", 0x3B00},
                      CutCase{"Alt+y cut after its Esc", "x\x1b", "y", 0x1500}),
    [](const ::testing::TestParamInfo<CutCase>& tested) { return std::to_string(tested.index); });

// A terminal that stops reading our output: the write waits, but a signal still ends the run,
// and the terminal gets its modes and the way out of the screen.
TEST_F(HostOnPty, StuckOutputEndsOnSigtermAndGivesTheTerminalBack) {
    alarm(20);  // without the mend the write blocks for good; this fails the test instead
    start();
    std::thread later([] {
        std::this_thread::sleep_for(300ms);
        send_signal(SIGTERM);
    });
    // Frames of changing colours, which nobody reads, until the write cannot go on.
    const std::optional<int> status = exit_status_of([&] {
        for (uint8_t k = 0;; ++k) {
            for (uint16_t i = 0; i < 4000; i += 2) {
                machine_.poke(pc::text_memory::segment, i,
                              static_cast<uint8_t>('A' + (i + k) % 26));
                machine_.poke(pc::text_memory::segment, i + 1, static_cast<uint8_t>(i * 7 + k));
            }
            host_->wait(machine_, machine_, host_->now_ms());
        }
    });
    later.join();
    EXPECT_EQ(status, 143);
    host_->restore();
    alarm(0);
    struct termios now {};
    tcgetattr(slave_, &now);
    EXPECT_NE(now.c_lflag & ICANON, 0u) << "terminal left raw";
    const std::string out = drain();
    EXPECT_TRUE(out.ends_with("\x1b[?25h\x1b[?1049l")) << "no way out of the screen at the end";
}

// The first signal decides the status; one still pending when the terminal is given back
// must not kill the process before it has said what it had to say.
TEST_F(HostOnPty, SecondSignalPendingAtExitChangesNothing) {
    TerminalHost& host = start();
    send_signal(SIGTERM);
    EXPECT_EQ(exit_status_of([&] { wait_briefly(); }), 143);
    send_signal(SIGHUP);
    host.write_stderr("a message held until the terminal is given back\n");
    host.restore();
    host.write_held_output();
    host_.reset();
    // Still here: the SIGHUP did not end the process.
    SUCCEED();
}

TEST_F(HostOnPty, OnceEndedEveryWaitEndsWithTheFirstStatus) {
    start();
    send_signal(SIGINT);
    EXPECT_EQ(exit_status_of([&] { wait_briefly(); }), 130);
    send_signal(SIGTERM);
    EXPECT_EQ(exit_status_of([&] { wait_briefly(); }), 130);
}

}  // namespace
}  // namespace host::terminal

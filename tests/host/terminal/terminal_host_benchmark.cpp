// Cost of the terminal host's wait when nothing changed on the screen, and of one typed
// character reaching the PC and its cell reaching the terminal, in a real pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "host/terminal/terminal_host.h"
#include "platform/machine/machine.h"

namespace {

// A pty whose far end answers nothing: the host's probe times out at once.
struct Pty {
    Pty() {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        openpty(&master, &slave, nullptr, nullptr, &size);
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    // Everything the host wrote so far, thrown away; the count of bytes. The pty hands bytes
    // over asynchronously, so with `wait_ms` it first waits that long for the first of them.
    size_t drain(int wait_ms = 0) const {
        if (wait_ms > 0) {
            struct pollfd p {
                master, POLLIN, 0
            };
            poll(&p, 1, wait_ms);
        }
        size_t total = 0;
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return total;
            total += static_cast<size_t>(n);
        }
    }
    int master = -1;
    int slave = -1;
};

host::terminal::TerminalHost::Options options_for(const Pty& pty) {
    return host::terminal::TerminalHost::Options{
        .input_fd = pty.slave, .output_fd = pty.slave, .probe_timeout_ms = 1, .term = "xterm"};
}

// The program's polling loops call wait with an unchanged screen again and again; the host
// compares one number and draws nothing.
void BM_IdleWaitUnchangedScreen(benchmark::State& state) {
    Pty pty;
    pc::Machine machine;
    host::terminal::TerminalHost host(options_for(pty));
    host.wait(machine, machine, host.now_ms());  // the first frame
    pty.drain();
    size_t written = 0;
    for (auto _ : state) {
        host.wait(machine, machine, host.now_ms());  // deadline now: no blocking
        written += pty.drain();
    }
    state.counters["bytes_per_wait"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleWaitUnchangedScreen);

// A key typed on the far end: read, decoded, handed to the keyboard buffer; the program's
// echo into one cell goes out as one small frame.
void BM_TypedCharacterToFrame(benchmark::State& state) {
    Pty pty;
    pc::Machine machine;
    host::terminal::TerminalHost host(options_for(pty));
    host.wait(machine, machine, host.now_ms());
    pty.drain();
    size_t written = 0;
    // The echo walks along the first row, a new letter each pass, so every cell changes.
    unsigned typed = 0;
    for (auto _ : state) {
        if (write(pty.master, "a", 1) != 1) state.SkipWithError("write to the pty failed");
        while (machine.keys_buffered() == 0) host.wait(machine, machine, std::nullopt);
        machine.get_key();
        const auto column = static_cast<uint16_t>(typed % 80);
        const auto letter = static_cast<uint8_t>('a' + typed / 80 % 26);
        machine.poke(pc::text_memory::segment, static_cast<uint16_t>(column * 2), letter);
        ++typed;
        host.wait(machine, machine, host.now_ms());
        written += pty.drain(100);
    }
    state.counters["bytes_per_key"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypedCharacterToFrame);

}  // namespace

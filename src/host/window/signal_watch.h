// The window program's ending signals (SIGINT, SIGTERM, SIGHUP), watched on a thread of their
// own, so that they end a run whatever the display does, and the message boxes SDL forks.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

namespace host::window {

// SIGINT, SIGTERM and SIGHUP, read on a thread of their own, which tells the main thread
// through a descriptor it waits on beside the display's (or, where SDL's own wait is used, an
// event posted to SDL's queue). SDL's own handlers are off, so the run ends through the
// program's normal unwinding and its result file is closed with every report. Should the main
// thread not take the signal within grace_ms while it waits for the display (an X server that
// is stopped holds any call into it for ever), the watch ends the process itself: the program
// is then waiting, so every report has been handed to the system already.
class SignalWatch {
  public:
    static constexpr int64_t grace_ms = 40;

    // Blocks the signals in the calling thread before SDL starts any thread of its own, so
    // that every thread leaves them to the descriptor.
    SignalWatch();
    // Once the event queue runs; with an event type, each signal is posted to SDL's queue too.
    void start(std::optional<uint32_t> event_type);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Readable once a signal has come.
    int wake_fd() const { return wake_fd_; }
    // The first signal that came, once: the main thread ends the run with it.
    std::optional<int> take() {
        const int signal = signal_.load();
        if (signal == 0 || taken_.exchange(true)) return std::nullopt;
        return signal;
    }
    // Around the main thread's waits: only a wait that outlasts the grace is cut short.
    void waiting(bool yes) { waiting_since_ = yes ? now() : 0; }
    // Around a message box, which SDL shows in a process of its own and waits for: a signal
    // ends that process, so that the main thread comes back and ends the run.
    void dialog(bool up);
    bool signalled() const { return signal_.load() != 0; }

  private:
    static int64_t now();
    void run(std::optional<uint32_t> event_type);
    void close_all();

    sigset_t saved_mask_{};
    int signal_fd_ = -1;
    int stop_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<int> signal_{0};
    std::atomic<bool> taken_{false};
    std::atomic<int64_t> waiting_since_{0};
    std::atomic<bool> dialog_up_{false};
    std::thread thread_;
};

// A message box up, as the watch sees it: a wait, and one a signal cuts short.
class Dialog {
  public:
    explicit Dialog(SignalWatch& watch) : watch_(watch) {
        watch_.waiting(true);
        watch_.dialog(true);
    }
    ~Dialog() {
        watch_.dialog(false);
        watch_.waiting(false);
    }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

  private:
    SignalWatch& watch_;
};

// The main thread's waits, as the watch sees them.
class Waiting {
  public:
    explicit Waiting(SignalWatch& watch) : watch_(watch) { watch_.waiting(true); }
    ~Waiting() { watch_.waiting(false); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    SignalWatch& watch_;
};

}  // namespace host::window

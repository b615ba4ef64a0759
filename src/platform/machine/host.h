// The seam between the emulated PC and the computer that shows it: what a host may touch.
//
// A host meets the program at two seams:
// - the machine's, here: the Host a Machine calls at every point where the program waits, with
//   the monitor to show (DisplaySource) and the input hardware to feed (InputSide). Every host
//   implements it; it is all a host needs to show the PC and take the person's input.
// - the graphics library's observer, graph::Observer in platform/graph/graph.h: told of every
//   graphics call (a graph::Operation with its arguments, and where a text's pixels went).
//   A host that shows a picture's texts as text (the terminal's chart in symbols, the page's
//   words for assistive technology) hands one to the program's entry function beside its
//   Machine, and the hosts share one collector of those texts. Hosts that show only pixels
//   pass none.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/machine/display.h"

namespace pc {

// The process's own standard output and error, where nothing holds the text back.
inline void write_process_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
inline void write_process_stderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The process's monotonic clock in milliseconds: what a host on this computer answers now_ms()
// with, and what its own timeouts are measured on.
inline int64_t monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ends the program with a status from deep inside it (the graphics library's fatal error, or a host
// ending the run); the entry function's caller catches it after the stack has closed the program's
// files.
struct ProgramExit {
    int status;
};

// The monitor as a host sees it: read-only.
class DisplaySource {
  public:
    // Cheap; a host that sees the generation it drew last draws nothing and copies nothing.
    virtual uint64_t display_generation() const = 0;
    virtual Display display() const = 0;

  protected:
    ~DisplaySource() = default;
};

// The PC's input hardware as a host feeds it.
class InputSide {
  public:
    // A key word for the BIOS keyboard buffer, with the Ctrl state the shift flags show once
    // the program takes it. False when the 15-key buffer is full: the host keeps the key.
    virtual bool push_key(KeyEntry entry) = 0;
    // Mouse motion in mickeys (right and down positive), with the Ctrl state of the report.
    virtual void add_mouse_motion(int dx, int dy, std::optional<bool> ctrl = std::nullopt) = 0;
    virtual void add_left_presses(int count) = 0;
    // The shift-flags bits in `mask` set to those of `flags` (a host that knows the real
    // modifier state keeps the byte true, as the keyboard controller does).
    virtual void set_shift_flags(uint8_t flags, uint8_t mask) = 0;
    // The driver still holds motion or presses the program has not read.
    virtual bool mouse_event_pending() const = 0;

  protected:
    ~InputSide() = default;
};

// A host presents what the monitor shows and brings the user's input to the PC. The Machine
// owns no thread: it calls wait() at every point where the program waits.
//
// wait() may redraw (when the display generation moved), then blocks until input reached the
// InputSide or the deadline passed (no deadline: until input). It may also return early for
// no reason; every caller loops until its own condition holds. A host ends the run from
// inside wait() by throwing ProgramExit with the status (a signal, a closed window). Its
// destructor gives back whatever it took (terminal modes, a window), so main treats every
// host alike.
class Host {
  public:
    virtual ~Host() = default;
    // Milliseconds on the host's clock (monotonic; a scripted host keeps its own time).
    virtual int64_t now_ms() = 0;
    virtual void wait(const DisplaySource& display, InputSide& input,
                      std::optional<int64_t> deadline_ms) = 0;
    // What the program writes to its standard output. A host that owns the terminal holds it
    // back until the terminal is given back, so the text is not lost on the alternate screen.
    virtual void write_stdout(std::string_view text) { write_process_stdout(text); }
    virtual void write_stderr(std::string_view text) { write_process_stderr(text); }
    // A problem the person must know of now, while the run goes on (a report that could not be
    // written whole, with the system's reason): one line, shown on the host's own surface until
    // the person has seen it. The run still says it at its end.
    virtual void tell_problem(std::string_view text) { (void)text; }
};

}  // namespace pc

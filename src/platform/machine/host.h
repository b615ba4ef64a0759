// The seam between the emulated PC and the computer that shows it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace pc {

class Machine;

// The process's own standard output and error, where nothing holds the text back.
inline void write_process_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
inline void write_process_stderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// A host presents what the Machine's hardware shows and brings the user's input to it.
// The Machine owns no thread: it calls wait() at every point where the program waits.
class Host {
  public:
    virtual ~Host() = default;
    // Milliseconds on the host's clock (monotonic; a scripted host keeps its own time).
    virtual int64_t now_ms() = 0;
    // Shows the shown text page or the EGA surface, then blocks until input arrives or the
    // deadline passes (no deadline: until input), feeding what came in through the
    // Machine's input entry points (push_key, add_mouse_motion, add_left_presses).
    virtual void wait(Machine& machine, std::optional<int64_t> deadline_ms) = 0;
    // What the program writes to its standard output. A host that owns the terminal holds it
    // back until the terminal is given back, so the text is not lost on the alternate screen.
    virtual void write_stdout(std::string_view text) { write_process_stdout(text); }
    virtual void write_stderr(std::string_view text) { write_process_stderr(text); }
};

}  // namespace pc

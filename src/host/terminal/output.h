// Bytes to the terminal without ever blocking the process: a write that finds no room waits in
// poll(2), still answering signals and reading input; text for standard output and error is
// held until the terminal has been given back.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/terminal/signals.h"

namespace host::terminal {

// CAN: ends whatever sequence a write given up halfway left open in the terminal.
constexpr std::string_view cancel_sequence = "\x18";

class TerminalOutput {
  public:
    // What a write waiting for room answers besides the room.
    class Listener {
      public:
        // A signal read meanwhile, while the run goes on: one that ends the run ends it from
        // here (by throwing), the others wait for the next wait.
        virtual void signal_while_writing(int signal) = 0;
        // Whether input is read meanwhile, and the read (only its signals are answered now).
        virtual bool reads_input_while_writing() = 0;
        virtual void read_input_while_writing() = 0;

      protected:
        ~Listener() = default;
    };

    // Writes to a description of the output terminal of our own, non-blocking, so that no write
    // can hold the process; or to the shared one, made non-blocking for the run and put back.
    TerminalOutput(int output_fd, int input_fd, SignalReader& signals, Listener& listener);
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    int fd() const { return fd_; }
    // A write was given up with bytes unsent: the terminal may hold a sequence cut short.
    bool cut() const { return cut_; }
    void mark_cut() { cut_ = true; }

    // Writes everything to the terminal, waiting for room as long as it takes. False when the
    // terminal has gone away, or, while leaving, when the terminal has not taken the bytes
    // within a moment of a signal.
    bool write_all(std::string_view bytes);
    // The way back out of the screen: after a write was cut, the frames the terminal has not
    // taken are discarded first, and after a signal it is given up within a moment. Ends the
    // cut.
    void write_leaving(std::string_view bytes);

    void hold(int fd, std::string_view text) { held_.emplace_back(fd, std::string(text)); }
    // The held text, each to its descriptor (through ours where it is the same terminal); a
    // terminal that stopped reading is given up within a moment of a signal.
    void write_held();

  private:
    bool write_to(int fd, std::string_view bytes, bool may_discard_queued);

    int fd_ = -1;
    bool own_fd_ = false;
    int shared_flags_ = -1;
    int input_fd_;
    SignalReader& signals_;
    Listener& listener_;
    bool hung_up_ = false;
    bool leaving_ = false;
    bool cut_ = false;
    std::vector<std::pair<int, std::string>> held_;
};

}  // namespace host::terminal

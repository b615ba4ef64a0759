// The input every host holds for the PC: keys kept while the keyboard buffer is full, mouse
// reports handed over one a wait, both bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/machine/host.h"

namespace host::common {

// The program polls the keyboard and the mouse driver between waits and sums the driver's
// counts in signed 8 bits, so a host must not hand over a burst of reports at once (a fast
// move would overflow that sum and turn into one the other way), nor a single motion larger
// than a few rows, nor keys faster than the 15-key buffer takes them.
class InputFeed {
  public:
    // Far more than a person types ahead; keys beyond it are dropped (and counted), so that
    // a paste storm cannot hold the program for minutes or grow without bound.
    static constexpr size_t key_capacity = 4096;
    // Room kept beyond that for Esc only: the key that leaves the program is not lost to the
    // storm it may be meant to end.
    static constexpr size_t escape_reserve = 16;
    static constexpr size_t mouse_capacity = 4096;
    // The largest motion a single report hands over, in mickeys on each axis: one text row.
    static constexpr int largest_motion_step = 16;

    // False when the key had to be dropped (the bound reached).
    bool add_key(pc::KeyEntry key);
    // Split into steps of at most largest_motion_step on each axis.
    void add_motion(int dx, int dy, std::optional<bool> ctrl = std::nullopt);
    void add_left_press(bool ctrl);

    // Hands over what the machine can take now: keys while the buffer has room, then at most
    // one mouse report, and only when the driver has no unread one. True when anything went.
    bool deliver(pc::InputSide& input);

    bool empty() const { return keys_.empty() && mouse_.empty(); }
    size_t keys_held() const { return keys_.size(); }
    size_t dropped_keys() const { return dropped_keys_; }
    void clear();

  private:
    struct MouseReport {
        bool press = false;
        int dx = 0;
        int dy = 0;
        std::optional<bool> ctrl;
    };
    void add_mouse(const MouseReport& report);

    std::deque<pc::KeyEntry> keys_;
    std::deque<MouseReport> mouse_;
    size_t dropped_keys_ = 0;
};

}  // namespace host::common

// The shared input feed: metering and bounds that every host's input goes through.
#include "host/common/input_feed.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine/keyboard.h"

namespace host::common {

bool InputFeed::add_key(pc::KeyEntry key) {
    const bool escape = (key.word & 0xFF) == pc::keyboard::characters::escape;
    if (keys_.size() >= key_capacity + (escape ? escape_reserve : 0)) {
        ++dropped_keys_;
        return false;
    }
    keys_.push_back(key);
    return true;
}

void InputFeed::add_mouse(const MouseReport& report) {
    // Motion beyond the bound is dropped rather than queued: the pointer has gone on anyway,
    // and what is held already moves the focus as far as a person can follow.
    if (mouse_.size() < mouse_capacity) mouse_.push_back(report);
}

void InputFeed::add_motion(int dx, int dy, std::optional<bool> ctrl) {
    const int steps = std::max({1, (std::abs(dx) + largest_motion_step - 1) / largest_motion_step,
                                (std::abs(dy) + largest_motion_step - 1) / largest_motion_step});
    // Even steps that add up to the whole motion exactly.
    int done_x = 0;
    int done_y = 0;
    for (int i = 1; i <= steps; ++i) {
        const int to_x = static_cast<int>(static_cast<int64_t>(dx) * i / steps);
        const int to_y = static_cast<int>(static_cast<int64_t>(dy) * i / steps);
        add_mouse(MouseReport{false, to_x - done_x, to_y - done_y, ctrl});
        done_x = to_x;
        done_y = to_y;
    }
}

void InputFeed::add_left_press(bool ctrl) { add_mouse(MouseReport{true, 0, 0, ctrl}); }

bool InputFeed::deliver(pc::InputSide& input) {
    bool delivered = false;
    while (!keys_.empty() && input.push_key(keys_.front())) {
        keys_.pop_front();
        delivered = true;
    }
    if (!mouse_.empty() && !input.mouse_event_pending()) {
        const MouseReport report = mouse_.front();
        mouse_.pop_front();
        if (report.press) {
            constexpr uint8_t ctrl_bit = pc::bios_data::shift_flag_ctrl;
            input.set_shift_flags(report.ctrl.value_or(false) ? ctrl_bit : 0, ctrl_bit);
            input.add_left_presses(1);
        } else {
            input.add_mouse_motion(report.dx, report.dy, report.ctrl);
        }
        delivered = true;
    }
    return delivered;
}

void InputFeed::clear() {
    keys_.clear();
    mouse_.clear();
}

}  // namespace host::common

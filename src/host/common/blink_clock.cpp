// When a host's picture of the blinking text must be drawn again, and when the host wakes.
#include "host/common/blink_clock.h"

#include "platform/machine/rasterizer.h"

namespace host::common {

std::optional<int64_t> wake_ms(bool blinking, std::optional<int64_t> deadline_ms, int64_t now_ms) {
    if (!blinking) return deadline_ms;
    const int64_t blink = pc::next_blink_change_ms(now_ms);
    if (deadline_ms && *deadline_ms < blink) return deadline_ms;
    return blink;
}

bool BlinkClock::out_of_date(uint64_t generation, int64_t now_ms) const {
    if (generation_ != generation) return true;
    return blinking_ && pc::blink_phase_visible(now_ms) != visible_;
}

void BlinkClock::drawn(uint64_t generation, bool blinking, bool visible) {
    generation_ = generation;
    blinking_ = blinking;
    visible_ = visible;
}

}  // namespace host::common

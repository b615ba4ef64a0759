// The window's picture of the monitor and its blink timing.
#include "host/window/picture.h"

#include "host/window/frame.h"
#include "platform/machine/rasterizer.h"

namespace host::window {

std::optional<int64_t> wake_ms(bool blinking, std::optional<int64_t> deadline_ms, int64_t now_ms) {
    if (!blinking) return deadline_ms;
    const int64_t blink = pc::next_blink_change_ms(now_ms);
    if (deadline_ms && *deadline_ms < blink) return deadline_ms;
    return blink;
}

std::optional<Rect> Picture::update(const pc::DisplaySource& source, int64_t now_ms) {
    const uint64_t generation = source.display_generation();
    const bool visible = pc::blink_phase_visible(now_ms);
    if (generation_ == generation && (!blinking_ || visible == blink_visible_)) {
        return std::nullopt;
    }
    if (generation_ == generation && blink_rect_ && other_phase_.size() == pixels_.size()) {
        // Only the blink phase changed: the other phase's picture is the one drawn before.
        pixels_.swap(other_phase_);
        blink_visible_ = visible;
        return blink_rect_;
    }
    const bool phase_only = generation_ == generation;
    const pc::Display display = source.display();
    generation_ = generation;
    blinking_ = display.has_blinking_cells();
    blink_visible_ = blinking_ ? visible : true;
    pc::rasterize(display, blink_visible_, next_);
    std::optional<Rect> changed = changed_rect(pixels_, next_);
    if (display.overscan_rgb != border_rgb_ || pixels_.empty()) {
        changed = Rect{0, 0, pc::screen_width, pc::screen_height};
    }
    border_rgb_ = display.overscan_rgb;
    pixels_.swap(next_);
    // Blinking on a still display redraws the same cells every half period: both phases are
    // kept, so that the next changes cost neither rasterizing nor comparing.
    blink_rect_.reset();
    if (phase_only && changed) {
        blink_rect_ = changed;
        other_phase_.swap(next_);
    }
    return changed;
}

}  // namespace host::window

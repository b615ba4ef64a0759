// The window's picture of the monitor, drawn again only when it changes.
#include "host/raster/picture.h"

#include "host/raster/frame.h"
#include "platform/machine/hardware.h"
#include "platform/machine/rasterizer.h"

namespace host::raster {

std::pair<void*, size_t> Picture::reserve_first() {
    constexpr size_t size = size_t{pc::ega::width} * pc::ega::height;
    next_.reserve(size);
    return {next_.data(), next_.capacity() * sizeof(uint32_t)};
}

std::optional<Rect> Picture::update(const pc::DisplaySource& source, int64_t now_ms) {
    const uint64_t generation = source.display_generation();
    if (!shown_.out_of_date(generation, now_ms)) return std::nullopt;
    const bool visible = pc::blink_phase_visible(now_ms);
    const bool phase_only = shown_.shows(generation);
    if (phase_only && blink_rect_ && other_phase_.size() == pixels_.size()) {
        // Only the blink phase changed: the other phase's picture is the one drawn before.
        pixels_.swap(other_phase_);
        shown_.drawn(generation, true, visible);
        return blink_rect_;
    }
    const pc::Display display = source.display();
    const bool blinking = display.has_blinking_cells();
    const bool blink_visible = blinking ? visible : true;
    pc::rasterize(display, blink_visible, next_);
    shown_.drawn(generation, blinking, blink_visible);
    std::optional<Rect> changed = changed_rect(pixels_, next_);
    if (display.overscan_rgb != border_rgb_ || pixels_.empty()) {
        changed = Rect{0, 0, pc::ega::width, pc::ega::height};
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

}  // namespace host::raster

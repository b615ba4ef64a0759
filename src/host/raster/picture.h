// The picture the window shows of the monitor: rasterized only when the display or its blink
// phase changes, both phases kept while only the phase does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/common/blink_clock.h"
#include "host/raster/layout.h"
#include "platform/machine/host.h"

namespace host::raster {

class Picture {
  public:
    // Brings the picture up to date with what the monitor shows at now_ms. Returns the part
    // of the 640x350 picture that changed (all of it when the border colour did), nothing
    // when nothing did.
    std::optional<Rect> update(const pc::DisplaySource& source, int64_t now_ms);
    // The memory the first update rasterizes into, taken now (not yet written), so that its
    // pages can be faulted in ahead of it: its start and its length in bytes.
    std::pair<void*, size_t> reserve_first();
    // 640x350, 0xRRGGBB row by row; empty before the first update.
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    uint32_t border_rgb() const { return border_rgb_; }
    // A cell with the blink attribute is shown while the attribute controller blinks.
    bool blinking() const { return shown_.blinking(); }

  private:
    common::BlinkClock shown_;
    uint32_t border_rgb_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> next_;
    // While the display stays as it is: the other blink phase's picture, and what differs.
    std::vector<uint32_t> other_phase_;
    std::optional<Rect> blink_rect_;
};

}  // namespace host::raster

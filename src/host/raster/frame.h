// The window's frame: the 640x350 picture scaled onto the 4:3 monitor with its overscan
// border and black bars, redrawn only where the picture changed. Pure: no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/raster/layout.h"

namespace host::raster {

// How one axis of the picture is sampled: for every output pixel the two neighbouring source
// pixels and the weight (0..256) of the second. The picture is enlarged by the whole factor
// that reaches the output length (prescale_factors) with nearest sampling, and that is filtered
// linearly to the output length, so where the length is an exact multiple every weight is 0.
struct AxisSample {
    uint16_t first = 0;
    uint16_t second = 0;
    uint16_t weight = 0;  // of `second`, in 256ths
};
std::vector<AxisSample> axis_samples(int source_length, int output_length, int factor);

// The smallest rectangle holding every pixel that differs between two 640x350 pictures;
// nothing when they are equal (or the earlier one is missing, which is the whole picture).
std::optional<Rect> changed_rect(const std::vector<uint32_t>& before,
                                 const std::vector<uint32_t>& after);

class Frame {
  public:
    // A frame of the window's size in pixels, held here; everything is drawn anew on the next
    // draw. A smaller size gives the memory of a larger one back.
    void resize(int width, int height);
    // A frame drawn straight into the window's own pixels (0xRRGGBB, `pitch` pixels a row),
    // which stay the caller's; nothing is held here then.
    void attach(uint32_t* pixels, int width, int height, int pitch);
    // Everything is drawn anew on the next draw (the window lost its pixels).
    void invalidate() { whole_ = true; }
    int width() const { return width_; }
    int height() const { return height_; }
    const Rect& monitor() const { return monitor_; }
    const Rect& picture() const { return picture_; }

    // Draws the part of the frame that shows `changed` of the 640x350 picture (or everything,
    // after a resize or a new border colour) and returns the frame's rectangle it touched.
    std::optional<Rect> draw(const std::vector<uint32_t>& source, uint32_t border_rgb,
                             std::optional<Rect> changed);
    // A line of code page 866 text in the PC's own font under the picture, in the monitor's
    // border and the bar below it and never over the picture: the window's messages where no
    // title bar shows them (full screen). Light grey on black, at most twice the font's size,
    // smaller where the room is (down to half), cut at the frame's width. Returns the
    // rectangle drawn, nothing where there is no room; the next whole draw takes it away.
    std::optional<Rect> draw_notice(const std::vector<uint8_t>& text);
    // 0xRRGGBB row by row, width() pixels a row (after resize; empty after attach).
    const std::vector<uint32_t>& pixels() const { return pixels_; }

  private:
    void lay_out(int width, int height);
    uint32_t* row(int y) { return target_ + static_cast<ptrdiff_t>(y) * pitch_; }
    void draw_surround(uint32_t border_rgb);

    int width_ = 0;
    int height_ = 0;
    Rect monitor_;
    Rect picture_;
    std::vector<AxisSample> columns_;
    std::vector<AxisSample> rows_;
    std::vector<uint32_t> pixels_;
    uint32_t* target_ = nullptr;
    int pitch_ = 0;
    std::vector<uint32_t> scaled_row_a_;
    std::vector<uint32_t> scaled_row_b_;
    bool whole_ = true;
    std::optional<uint32_t> border_;
};

}  // namespace host::raster

// The window's frame, scaled from the monitor's picture where it changed.
#include "host/raster/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/hardware.h"
#include "platform/machine/text_font.h"

namespace host::raster {

namespace {

constexpr uint32_t black = 0x000000;

// a and b mixed with b's weight in 256ths, each channel on its own.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    // Besides saving work, this returns `a` untouched, whereas the mixing below would clear its
    // top byte.
    if (weight == 0 || a == b) return a;
    const uint32_t keep = 256 - weight;
    // Red and blue share one multiplication because 8 empty bits lie above blue: its largest sum,
    // 255 * 256, still fits 16 bits and cannot carry into red. The weights add up to 256, so the
    // shift by 8 brings the channels back, rounded down: 0 and 255 at weight 128 give 127.
    const uint32_t red_blue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
    const uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
    return red_blue | green;
}

// The output range [begin, end) whose samples read any source index in [low, high).
std::pair<int, int> outputs_reading(const std::vector<AxisSample>& samples, int low, int high) {
    // The binary searches need `first` and `second` never to fall along the axis, as axis_samples
    // makes them. For a change in source pixel 10 alone, the range also takes in outputs that mix
    // 9 with 10 or 10 with 11.
    const auto begin = std::partition_point(samples.begin(), samples.end(),
                                            [&](const AxisSample& s) { return s.second < low; });
    const auto end = std::partition_point(begin, samples.end(),
                                          [&](const AxisSample& s) { return s.first < high; });
    return {static_cast<int>(begin - samples.begin()), static_cast<int>(end - samples.begin())};
}

}  // namespace

// Example: 2 source pixels onto 3 with factor 2 are enlarged to 4. The centres are 170, 512 and
// 853, less 128 that is 42, 384 and 725, so the enlarged pixels read are 0 and 1, 1 and 2, 2 and
// 3. Divided by 2, the outer outputs show one source pixel each and the middle one mixes both at
// weight 128.
std::vector<AxisSample> axis_samples(int source_length, int output_length, int factor) {
    std::vector<AxisSample> samples(static_cast<size_t>(std::max(0, output_length)));
    if (source_length <= 0 || output_length <= 0 || factor <= 0) return samples;
    const int64_t enlarged = int64_t{source_length} * factor;
    for (int x = 0; x < output_length; ++x) {
        // The output pixel's centre on the enlarged axis, in 256ths of its pixels, measured
        // from the first pixel's centre as linear filtering does.
        const int64_t centre = (int64_t{2 * x + 1} * enlarged * 256) / (int64_t{2} * output_length);
        // Near the left edge the centre can lie before the first pixel's centre; held at 0, the
        // output shows that pixel unmixed.
        const int64_t at = std::max<int64_t>(0, centre - 128);
        const int64_t index = std::min(at >> 8, enlarged - 1);
        const int64_t next = std::min(index + 1, enlarged - 1);
        AxisSample& s = samples[static_cast<size_t>(x)];
        s.first = static_cast<uint16_t>(index / factor);
        s.second = static_cast<uint16_t>(next / factor);
        // Two neighbours inside one source pixel need no mixing, and weight 0 lets Frame::draw
        // leave the second row out. At an exact multiple centre - 128 is 256 * x, so the low 8
        // bits are 0 as well.
        s.weight = s.first == s.second ? 0 : static_cast<uint16_t>(at & 0xFF);
    }
    return samples;
}

std::optional<Rect> changed_rect(const std::vector<uint32_t>& before,
                                 const std::vector<uint32_t>& after) {
    constexpr int w = pc::ega::width;
    constexpr int h = pc::ega::height;
    if (after.size() != static_cast<size_t>(w * h)) return std::nullopt;
    if (before.size() != after.size()) return Rect{0, 0, w, h};
    int top = h;
    int bottom = -1;
    int left = w;
    int right = -1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* a = &before[static_cast<size_t>(y * w)];
        const uint32_t* b = &after[static_cast<size_t>(y * w)];
        // Skipping equal rows is also what ends the two scans below: they have no bounds check and
        // rely on a differing pixel in the row.
        if (std::memcmp(a, b, w * sizeof(uint32_t)) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        int x = 0;
        while (a[x] == b[x]) ++x;
        left = std::min(left, x);
        x = w - 1;
        while (a[x] == b[x]) --x;
        right = std::max(right, x);
    }
    if (bottom < 0) return std::nullopt;
    // The edges are inclusive, hence the + 1: a single changed pixel has left equal to right and
    // gives a width of 1.
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// The part resize and attach share. The order matters: the picture is placed in the monitor, and
// the factors and samples follow from the picture's size. The target and pitch are left for the
// caller to set.
void Frame::lay_out(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    monitor_ = monitor_rect(width_, height_);
    picture_ = picture_rect(monitor_);
    const auto [fx, fy] = prescale_factors(picture_);
    columns_ = axis_samples(pc::ega::width, picture_.w, fx);
    rows_ = axis_samples(pc::ega::height, picture_.h, fy);
    // New vectors, not assign: a buffer kept from a larger size would keep its memory.
    scaled_row_a_ = std::vector<uint32_t>(static_cast<size_t>(picture_.w), black);
    scaled_row_b_ = std::vector<uint32_t>(static_cast<size_t>(picture_.w), black);
    whole_ = true;
}

void Frame::resize(int width, int height) {
    lay_out(width, height);
    pixels_ =
        std::vector<uint32_t>(static_cast<size_t>(width_) * static_cast<size_t>(height_), black);
    // Taken after the new vector is in place, as the pointer to the old one is no longer valid.
    target_ = pixels_.data();
    pitch_ = width_;
}

// `pixels` must hold `height` rows of `pitch` pixels and stay valid until the next attach or
// resize, because later draws write through the pointer.
void Frame::attach(uint32_t* pixels, int width, int height, int pitch) {
    lay_out(width, height);
    pixels_ = std::vector<uint32_t>();
    target_ = pixels;
    pitch_ = pitch;
}

// Leaves the picture's rectangle unpainted, so whoever calls this must draw the whole picture
// afterwards, as draw does.
void Frame::draw_surround(uint32_t border_rgb) {
    // The picture's own pixels are drawn next: filling them too first-touched every page of a
    // window's shared memory twice over at the start.
    const bool hole = picture_.w > 0 && picture_.h > 0;
    for (int y = 0; y < height_; ++y) {
        uint32_t* line = row(y);
        if (y < monitor_.y || y >= monitor_.y + monitor_.h) {
            std::fill(line, line + width_, black);
            continue;
        }
        const int right = monitor_.x + monitor_.w;
        std::fill(line, line + monitor_.x, black);
        if (hole && y >= picture_.y && y < picture_.y + picture_.h) {
            std::fill(line + monitor_.x, line + picture_.x, border_rgb);
            std::fill(line + picture_.x + picture_.w, line + right, border_rgb);
        } else {
            std::fill(line + monitor_.x, line + right, border_rgb);
        }
        std::fill(line + right, line + width_, black);
    }
}

std::optional<Rect> Frame::draw_notice(const std::vector<uint8_t>& text) {
    constexpr uint32_t light_grey = 0xAAAAAA;
    constexpr int font_h = pc::text_font_height;
    constexpr int font_w = pc::text_font_width;
    if (!target_ || text.empty()) return std::nullopt;
    const int top = picture_.y + picture_.h;
    const int room = height_ - top;
    // Whole steps of the font where they fit, so that it stays as sharp as the PC's; in a
    // thinner border every row of the glyphs that fits, nearest sampled.
    const int glyph_h = room >= font_h + 2 ? std::min(2, (room - 2) / font_h) * font_h : room - 2;
    // With a font 14 rows high, a room of 40 gives 28 rows, 20 gives 14 and 12 gives 10. Below a
    // room of 9 less than half the font is left and nothing is drawn; a room of 0 or less ends
    // here too.
    if (glyph_h < font_h / 2) return std::nullopt;
    const int glyph_w = std::max(1, font_w * glyph_h / font_h);
    // One cell is set aside for the margin, half of it on either side of the text: 640 pixels with
    // glyphs 8 wide hold 79 characters.
    const int fit = std::max(0, width_ / glyph_w - 1);
    const int count = std::min(static_cast<int>(text.size()), fit);
    if (count == 0) return std::nullopt;
    const Rect area{(width_ - (count + 1) * glyph_w) / 2, top + (room - glyph_h) / 2,
                    (count + 1) * glyph_w, glyph_h};
    for (int y = 0; y < area.h; ++y) {
        uint32_t* line = row(area.y + y) + area.x;
        std::fill(line, line + area.w, black);
        const int font_row = y * font_h / glyph_h;
        for (int c = 0; c < count; ++c) {
            const uint8_t bits = pc::text_font_8x14[text[static_cast<size_t>(c)]][font_row];
            uint32_t* cell = line + glyph_w / 2 + c * glyph_w;
            for (int x = 0; x < glyph_w; ++x) {
                // Bit 0x80 is the leftmost pixel of the font's row. At twice the size, x = 2 and x
                // = 3 both give 1 and so test 0x40.
                if (bits & (0x80 >> (x * font_w / glyph_w))) cell[x] = light_grey;
            }
        }
    }
    return area;
}

std::optional<Rect> Frame::draw(const std::vector<uint32_t>& source, uint32_t border_rgb,
                                std::optional<Rect> changed) {
    // Returning here leaves `whole_` as it is, so a full redraw that was due stays due.
    if (source.size() != static_cast<size_t>(pc::ega::width * pc::ega::height) || !target_) {
        return std::nullopt;
    }
    // `border_` is empty before the first draw and so differs from every colour.
    if (border_ != border_rgb) whole_ = true;
    if (whole_) {
        draw_surround(border_rgb);
        border_ = border_rgb;
        changed = Rect{0, 0, pc::ega::width, pc::ega::height};
    }
    // A frame with no room for the picture still reports its surround once when that has just been
    // painted.
    if (!changed || picture_.w <= 0 || picture_.h <= 0) {
        if (!whole_) return std::nullopt;
        whole_ = false;
        return Rect{0, 0, width_, height_};
    }
    // Plain names, not a structured binding: clang 14 cannot capture one in the lambda below.
    const std::pair<int, int> xs = outputs_reading(columns_, changed->x, changed->x + changed->w);
    const std::pair<int, int> ys = outputs_reading(rows_, changed->y, changed->y + changed->h);
    const int x0 = xs.first;
    const int x1 = xs.second;
    const int y0 = ys.first;
    const int y1 = ys.second;

    // Each source row needed is scaled across once; the rows below mix two of them.
    int row_in_a = -1;
    int row_in_b = -1;
    // Fills columns x0 to x1 alone and reads this call's `source`, which is why the scaled rows
    // are not reused from one draw to the next.
    auto scale_row = [&](int source_row, std::vector<uint32_t>& out) {
        const uint32_t* in = &source[static_cast<size_t>(source_row * pc::ega::width)];
        for (int x = x0; x < x1; ++x) {
            const AxisSample& s = columns_[static_cast<size_t>(x)];
            out[static_cast<size_t>(x)] = blend(in[s.first], in[s.second], s.weight);
        }
    };
    for (int y = y0; y < y1; ++y) {
        const AxisSample& r = rows_[static_cast<size_t>(y)];
        if (row_in_a != r.first) {
            // Going down, the second row of one mix often becomes the first of the next: after
            // rows 4 and 5 come 5 and 6, so the buffers are swapped and just 6 is scaled. The row
            // numbers must be swapped along with them.
            if (row_in_b == r.first) {
                std::swap(scaled_row_a_, scaled_row_b_);
                std::swap(row_in_a, row_in_b);
            } else {
                scale_row(r.first, scaled_row_a_);
                row_in_a = r.first;
            }
        }
        uint32_t* out = row(picture_.y + y) + picture_.x;
        if (r.weight == 0) {
            std::copy(scaled_row_a_.begin() + x0, scaled_row_a_.begin() + x1, out + x0);
            continue;
        }
        if (row_in_b != r.second) {
            scale_row(r.second, scaled_row_b_);
            row_in_b = r.second;
        }
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(x);
            out[x] = blend(scaled_row_a_[i], scaled_row_b_[i], r.weight);
        }
    }
    // The surround was painted too, so the whole frame is reported rather than the picture's part.
    if (whole_) {
        whole_ = false;
        return Rect{0, 0, width_, height_};
    }
    // When the picture is shrunk, a changed source pixel may be read by no output pixel, and then
    // the frame has not changed.
    if (x0 >= x1 || y0 >= y1) return std::nullopt;
    return Rect{picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0};
}

}  // namespace host::raster

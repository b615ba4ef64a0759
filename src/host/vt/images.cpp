// The EGA surface as a picture of colour indexes, and that picture scaled to another size.
#include "host/vt/images.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "host/vt/frame_encoder.h"

namespace host::vt {

void append_number(std::string& out, long n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

IndexedImage IndexedImage::of(const pc::Display& display) {
    IndexedImage image;
    image.width = pc::ega::width;
    image.height = pc::ega::height;
    image.pixels = display.surface;
    image.rgb = display.palette_rgb;
    for (size_t i = 0; i < image.meant.size(); ++i)
        image.meant[i] = static_cast<uint8_t>(meant_pc_colour(display.palette[i]));
    return image;
}

std::vector<uint8_t> scale_image(const IndexedImage& image, int width, int height,
                                 bool keep_thin_lines) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (width == 0 || height == 0 || image.width <= 0 || image.height <= 0) return out;
    if (width == image.width && height == image.height) return *image.pixels;
    // The box of old columns (and rows) each new one covers: at least one.
    const auto spans = [](int from, int to) {
        std::vector<std::pair<int, int>> s(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i) {
            const int first = static_cast<int>(static_cast<int64_t>(i) * from / to);
            const int end = static_cast<int>(static_cast<int64_t>(i + 1) * from / to);
            s[static_cast<size_t>(i)] = {first, std::max(first + 1, end)};
        }
        return s;
    };
    const std::vector<std::pair<int, int>> columns = spans(image.width, width);
    const std::vector<std::pair<int, int>> rows = spans(image.height, height);
    const uint8_t* px = image.pixels->data();
    uint8_t* to = out.data();
    for (const auto& [top, bottom] : rows) {
        const uint8_t* top_line = px + static_cast<size_t>(top) * image.width;
        // Of the same width and covering one old row (as the 350 rows made 400 tall): the
        // row as it was, copied whole, as the picture of the same size is above.
        if (width == image.width && bottom - top == 1) {
            to = std::copy_n(top_line, width, to);
            continue;
        }
        for (const auto& [left, right] : columns) {
            const uint8_t first = top_line[left] & 15;
            if (bottom - top == 1 && right - left == 1) {  // a new pixel for one old one
                *to++ = first;
                continue;
            }
            // Most boxes are of one colour (the background, mostly): no counting for them.
            bool one_colour = true;
            for (int y = top; y < bottom && one_colour; ++y) {
                const uint8_t* line = px + static_cast<size_t>(y) * image.width;
                for (int x = left; x < right; ++x)
                    one_colour = one_colour && (line[x] & 15) == first;
            }
            if (one_colour) {
                *to++ = first;
                continue;
            }
            std::array<int, 16> count{};
            for (int y = top; y < bottom; ++y) {
                const uint8_t* line = px + static_cast<size_t>(y) * image.width;
                for (int x = left; x < right; ++x) ++count[line[x] & 15];
            }
            int best = 0;
            for (int c = 1; c < 16; ++c)
                if (count[c] > count[best] || (keep_thin_lines && best == 0 && count[c] > 0))
                    best = c;
            *to++ = static_cast<uint8_t>(best);
        }
    }
    return out;
}

}  // namespace host::vt

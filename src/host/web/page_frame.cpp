// The picture as RGBA bytes for the page's canvas, with the rows that changed.
#include "host/web/page_frame.h"

#include <cstring>

namespace host::web {

namespace {

// One pixel as the four bytes the canvas reads, in one word of the host's own byte order.
uint32_t rgba_word(uint32_t rgb) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb), 0xFF};
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

std::optional<ChangedRows> update_rgba(const std::vector<uint32_t>& pixels, int width,
                                       std::vector<uint8_t>& rgba) {
    if (width <= 0) return std::nullopt;
    const size_t row_length = static_cast<size_t>(width);
    const int rows = static_cast<int>(pixels.size() / row_length);
    const bool fresh = rgba.size() != pixels.size() * 4;
    if (fresh) rgba.assign(pixels.size() * 4, 0);
    int first = -1;
    int last = -1;
    for (int y = 0; y < rows; ++y) {
        bool changed = fresh;
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * row_length * 4;
        const uint32_t* in = pixels.data() + static_cast<size_t>(y) * row_length;
        for (size_t x = 0; x < row_length; ++x, out += 4) {
            const uint32_t word = rgba_word(in[x]);
            uint32_t held;
            std::memcpy(&held, out, sizeof held);
            if (held == word) continue;
            std::memcpy(out, &word, sizeof word);
            changed = true;
        }
        if (!changed) continue;
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return std::nullopt;
    return ChangedRows{first, last - first + 1};
}

}  // namespace host::web

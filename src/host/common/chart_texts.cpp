// The collector of a picture's texts and the rule for texts at one height.
#include "host/common/chart_texts.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine/hardware.h"

namespace host::common {

void DrawnTexts::on_call(const graph::Call& call) {
    std::optional<std::pair<TextKey, int>> line_before;
    // Taking the remembered line out on every call lets it serve only the very next one: any call
    // between a line and a text breaks the pair.
    line_before.swap(line_before_);
    if (call.operation == graph::Operation::initgraph ||
        call.operation == graph::Operation::closegraph) {
        texts_.clear();
        line_art_ = false;
        frame_bottom_.reset();
        ++version_;
    } else if (call.operation == graph::Operation::line) {
        line_art_ = true;
        const std::vector<int>& a = call.arguments;
        if (a.size() == 4 && a[1] == a[3]) {
            // Rows grow downwards, so the larger y is the lower line. At a width of 640, a line
            // from 0 to 320 counts and one from 0 to 319 does not.
            if (std::abs(a[2] - a[0]) * 2 >= pc::ega::width &&
                (!frame_bottom_ || a[1] > *frame_bottom_)) {
                frame_bottom_ = a[1];
                ++version_;
            }
            // Ordered ends make a line drawn from right to left give the same key.
            line_before_.emplace(
                TextKey{std::min(a[0], a[2]), std::max(a[0], a[2]), a[1], call.thickness},
                call.colour);
        }
    } else if (call.operation == graph::Operation::outtextxy) {
        line_art_ = true;
        if (call.ink.empty() || texts_.size() >= capacity) return;
        // Each byte of the text needs its own x.
        if (call.glyph_x.size() != call.text.size()) return;
        const uint8_t colour = static_cast<uint8_t>(call.colour & 15);
        std::optional<TextKey> key;
        if (line_before && line_before->second == call.colour && call.arguments.size() == 2) {
            const TextKey& k = line_before->first;
            const int x = call.arguments[0];
            // A line from 500 to 520 on row 10 is the key of a text drawn at 520, 10; a line of a
            // single point is none.
            if (call.arguments[1] == k.y && x == k.right && k.left < k.right) key = k;
        }
        texts_.push_back(DrawnText{call.text, colour, call.ink, call.glyph_x, key});
        ++version_;
    }
}

bool on_one_line(const graph::PixelBox& a, const graph::PixelBox& b) {
    // Twice each middle, so that half pixels count exactly.
    const int64_t twice_a = int64_t{a.top} + a.bottom;
    const int64_t twice_b = int64_t{b.top} + b.bottom;
    // Boxes on rows 10 to 17 and 14 to 22 sum to 27 and 36: 9 is within 10, so they share a line.
    return std::llabs(twice_a - twice_b) <= 2 * same_line_pixels;
}

}  // namespace host::common

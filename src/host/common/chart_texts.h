// The texts a picture holds, learnt from the graphics library's observer: one collector that
// every host showing a picture's texts as characters or words (terminal symbols, the page's
// mirror) attaches, and the one rule for which of them stand on one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graph/graph.h"

namespace host::common {

// A legend's key: the short horizontal line drawn just before a text, in its colour, ending
// where the text begins. Its pixels run from `left` to `right` on the rows within
// `thickness / 2` of `y`.
struct TextKey {
    int left = 0;
    int right = 0;
    int y = 0;
    int thickness = 1;
    bool operator==(const TextKey&) const = default;
};

// One outtextxy as drawn: its bytes (code page 866), colour, the box of its pixels and where
// each of its characters begins, and the key drawn for it if any.
struct DrawnText {
    std::string text;
    uint8_t colour = 15;
    graph::PixelBox ink;
    std::vector<int> glyph_x;
    std::optional<TextKey> key;
};

// Keeps the texts of the picture being drawn: a new graphics mode starts a new list, and
// leaving graphics mode ends it. Texts with no pixels on the screen are not kept.
class DrawnTexts final : public graph::Observer {
  public:
    // More than any picture of the program draws; later ones stay pixels.
    static constexpr size_t capacity = 1024;

    void on_call(const graph::Call& call) override;
    const std::vector<DrawnText>& texts() const { return texts_; }
    // The graphics library drew lines or texts since graphics mode began: the picture is line
    // art (a chart) rather than an image loaded from a file.
    bool line_art() const { return line_art_; }
    // Changes whenever the list does.
    uint64_t version() const { return version_; }
    // The lowest horizontal line across at least half the picture: a frame's bottom edge.
    std::optional<int> frame_bottom() const { return frame_bottom_; }

  private:
    std::vector<DrawnText> texts_;
    // The line drawn by the call just before, when it was horizontal, and its colour.
    std::optional<std::pair<TextKey, int>> line_before_;
    bool line_art_ = false;
    std::optional<int> frame_bottom_;
    uint64_t version_ = 0;
};

// Texts whose pixels' middles lie at most this many pixels apart stand at one height: a number
// drawn into a template's gaps, a unit with a descender after its number, and the chart's "DAY"
// beside the day numbers below its end; the chart's rows of day numbers, 12 pixels apart, and
// its legends, 10 apart, do not.
constexpr int same_line_pixels = 5;
bool on_one_line(const graph::PixelBox& a, const graph::PixelBox& b);

}  // namespace host::common

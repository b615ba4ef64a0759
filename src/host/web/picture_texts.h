// The texts of the picture on the screen, learnt from the graphics library's observer, as lines
// to be read: what the page offers in words while a chart is shown.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graph/graph.h"

namespace host {

class PictureTexts final : public graph::Observer {
  public:
    // More than any picture of the program draws; later ones are not kept.
    static constexpr size_t capacity = 1024;

    void on_call(const graph::Call& call) override;
    // Changes whenever the texts do.
    uint64_t version() const { return version_; }

    // The texts from top to bottom, code page 866: those drawn at one height make one line, in
    // order from left to right, with a blank where their letters stand apart (a text drawn
    // into the gaps of another reads as one: "To 29.1.1991 you live").
    std::vector<std::string> lines() const;

  private:
    struct Text {
        std::string text;
        graph::PixelBox ink;
        std::vector<int> glyph_x;
    };
    std::vector<Text> texts_;
    uint64_t version_ = 0;
};

}  // namespace host

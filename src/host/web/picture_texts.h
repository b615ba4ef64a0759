// The texts of the picture on the screen, learnt from the graphics library's observer, as lines
// to be read: what the page offers in words while a chart is shown.
#pragma once

#include <string>
#include <vector>

#include "host/common/chart_texts.h"
#include "platform/graph/graph.h"

namespace host::web {

class PictureTexts final : public graph::Observer {
  public:
    void on_call(const graph::Call& call) override { drawn_.on_call(call); }

    // The texts from top to bottom, code page 866: those drawn at one height make one line, in
    // order from left to right, with a blank where their letters stand apart (a text drawn
    // into the gaps of another reads as one: "To 29.1.1991 you live").
    std::vector<std::string> lines() const;

  private:
    common::DrawnTexts drawn_;
};

}  // namespace host::web

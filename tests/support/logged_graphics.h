// The graphics library with a call log attached, for tests that check what was drawn and how.
#pragma once

#include <vector>

#include "platform/graph/graph.h"

namespace test_support {

class LoggedGraphics : public graph::Graphics {
  public:
    explicit LoggedGraphics(pc::Machine& machine) : graph::Graphics(machine) {
        set_observer(&log_);
    }
    LoggedGraphics(const LoggedGraphics&) = delete;
    LoggedGraphics& operator=(const LoggedGraphics&) = delete;

    const std::vector<graph::Call>& calls() const { return log_.calls(); }
    void clear_calls() { log_.clear(); }

  private:
    graph::CallLog log_;
};

}  // namespace test_support

// The host of a report run: no screen and no keyboard. The program's one wait for a key, at
// the chart, is answered at once, and the chart is kept as a picture as it stood then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/host.h"

namespace host::batch {

class BatchHost : public pc::Host {
  public:
    // Its own clock: a pause passes at once.
    int64_t now_ms() override { return clock_ms_; }
    // A timed wait ends at its deadline. The first wait for a key in graphics mode keeps the
    // picture and gives Space; any other wait for a key is a fault (there is nobody to press
    // one), thrown as std::logic_error rather than waiting for ever.
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;

    // The chart as a PNG, empty before the chart waited.
    const std::vector<uint8_t>& chart_png() const { return chart_png_; }

  private:
    int64_t clock_ms_ = 0;
    bool answered_ = false;
    std::vector<uint8_t> chart_png_;
};

struct ReportRequest;

// Whether the chart's file, if one is asked for, can be written: a folder, a pipe or a device
// is said on standard error (and false) before the request is computed.
bool chart_target_fit(const ReportRequest& request);

// Writes what a report run made: the chart's file when one was asked for, then the report on
// standard output, converted for a terminal with --utf8. What fails is said on standard error.
// Returns the exit status: 0, or 1 when a file or standard output could not be written (the
// report is not written when the chart could not be, so a script sees one outcome).
int write_results(const ReportRequest& request, std::string_view report,
                  const std::vector<uint8_t>& chart_png);

}  // namespace host::batch

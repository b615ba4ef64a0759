// The host that shows the Machine on a web page (emscripten): the picture on the page's canvas
// through the shared rasterizer, the page's key and pointer events as the PC's input, and the
// program's waits as asynchronous waits of the page, woken by input or the deadline.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/common/blink_clock.h"
#include "host/common/input_feed.h"
#include "host/common/pointer_meter.h"
#include "host/web/picture_texts.h"
#include "platform/machine/host.h"

namespace host {

class WebHost : public pc::Host {
  public:
    WebHost() = default;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // The page's clock (performance.now), monotonic.
    int64_t now_ms() override;
    // Draws what changed, hands over the page's input, and otherwise yields to the browser
    // until the next input event, the deadline or the next blink change, whichever comes first.
    void wait(const pc::DisplaySource& display, pc::InputSide& input,
              std::optional<int64_t> deadline_ms) override;
    // The program's standard output and error appear on the page (and its console).
    void write_stdout(std::string_view text) override;
    void write_stderr(std::string_view text) override;
    // On the page's status line, while the run goes on.
    void tell_problem(std::string_view text) override;

    // The page learns that a run begins, and that it ended with a status (its result file is
    // closed by then), showing what the monitor shows at the end; then the host waits until
    // the person asks for a new run.
    void run_started();
    void run_ended(const pc::DisplaySource& display, int status);
    void wait_for_new_run();
    // Told of the graphics library's calls: the texts of the picture shown, which the page
    // offers in words.
    graph::Observer* graphics_observer() { return &picture_texts_; }

  private:
    void present(const pc::DisplaySource& display, int64_t now);
    void take_page_events(pc::InputSide& input);
    // What the screen says, for the page's text mirror: the text screen's cells, or the
    // picture's texts.
    void mirror(const pc::Display& display);

    common::InputFeed feed_;
    common::PointerMeter pointer_;
    PictureTexts picture_texts_;
    common::BlinkClock shown_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> rgba_;
};

}  // namespace host

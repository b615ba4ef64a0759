// The report run's host and the writing of its results.
#include "host/batch/batch_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/batch/command_line.h"
#include "host/common/picture_file.h"
#include "host/common/text.h"
#include "i18n/messages.h"
#include "platform/machine/keyboard.h"

namespace host::batch {

namespace {

// What a report run says when it cannot write its results.
constexpr const char* no_chart_picture = i18n::marked("biorhythm: the chart was not drawn\n");
constexpr const char* cannot_write_chart = i18n::marked("biorhythm: cannot write %s: %s\n");
constexpr const char* cannot_write_report =
    i18n::marked("biorhythm: cannot write the report: %s\n");

}  // namespace

void BatchHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                     std::optional<int64_t> deadline_ms) {
    if (deadline_ms) {
        if (*deadline_ms > clock_ms_) clock_ms_ = *deadline_ms;
        return;
    }
    const pc::Display shown = display.display();
    if (answered_ || !shown.graphics) {
        throw std::logic_error("the program waits for a key, and there is no screen or keyboard");
    }
    // Runs of bytes: the chart's lines run across and down, and a script may make thousands.
    if (keep_chart_) chart_png_ = common::display_png(shown, true, common::run_compression);
    answered_ = true;
    // Space, as a person leaving the chart would press.
    if (const auto space = pc::keyboard::character_entry(pc::keyboard::characters::space)) {
        input.push_key(*space);
    }
}

int write_results(const ReportRequest& request, std::string_view report,
                  const std::vector<uint8_t>& chart_png) {
    if (request.chart_path) {
        if (chart_png.empty()) {
            std::fputs(i18n::tr(no_chart_picture), stderr);
            return 1;
        }
        const common::WrittenFile file = common::write_file(*request.chart_path, chart_png);
        if (!file.error.empty()) {
            std::fprintf(stderr, i18n::tr(cannot_write_chart), request.chart_path->c_str(),
                         file.error.c_str());
            return 1;
        }
    }
    const std::string text = request.utf8 ? common::utf8_of_dos_text(report) : std::string(report);
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || written != text.size()) {
        std::fprintf(stderr, i18n::tr(cannot_write_report), std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace host::batch

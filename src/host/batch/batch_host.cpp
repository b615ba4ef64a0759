// The report run's host and the writing of its results.
#include "host/batch/batch_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/batch/command_line.h"
#include "host/common/picture_file.h"
#include "host/common/text.h"
#include "host/common/whole_write.h"
#include "i18n/messages.h"
#include "i18n/problem.h"
#include "platform/machine/keyboard.h"

namespace host::batch {

namespace {

// What a report run says when it cannot write its results.
constexpr const char* no_chart_picture = i18n::marked("the chart was not drawn");
constexpr const char* cannot_write_chart = i18n::marked("cannot write %s: %s");
constexpr const char* cannot_write_report = i18n::marked("cannot write the report: %s");

// Several report runs at once (`xargs -P`) share one standard output. A report written in
// pieces would have another's bytes between them, so it goes out in one write, under a lock on
// standard output that only one process at a time holds: a write longer than a pipe's 4 kB
// atomic size may otherwise still be split. Where there is no locking the write goes out
// unlocked. Returns 0, or the errno of the write that failed.
int write_locked(int fd, std::string_view bytes) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int locked;
    while ((locked = ::fcntl(fd, F_SETLKW, &lock)) != 0 && errno == EINTR) {
    }
    const int error = common::write_whole(fd, bytes);
    if (locked == 0) {
        lock.l_type = F_UNLCK;
        ::fcntl(fd, F_SETLK, &lock);
    }
    return error;
}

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
    chart_png_ = common::display_png(shown, true, common::run_compression);
    answered_ = true;
    // Space, as a person leaving the chart would press.
    if (const auto space = pc::keyboard::character_entry(pc::keyboard::characters::space)) {
        input.push_key(*space);
    }
}

bool chart_target_fit(const ReportRequest& request) {
    if (!request.chart_path) return true;
    const std::optional<std::string> unfit = common::unfit_target(*request.chart_path);
    if (!unfit) return true;
    i18n::tell(i18n::format(cannot_write_chart, i18n::outside(*request.chart_path).c_str(),
                            unfit->c_str()));
    return false;
}

int write_results(const ReportRequest& request, std::string_view report,
                  const std::vector<uint8_t>& chart_png) {
    if (request.chart_path) {
        if (chart_png.empty()) {
            i18n::tell(i18n::tr(no_chart_picture));
            return i18n::exit_status::failed;
        }
        const common::WrittenFile file = common::write_file(*request.chart_path, chart_png);
        if (!file.error.empty()) {
            i18n::tell(i18n::format(cannot_write_chart, i18n::outside(*request.chart_path).c_str(),
                                    file.error.c_str()));
            return i18n::exit_status::failed;
        }
    }
    const std::string text = request.utf8 ? common::utf8_of_dos_text(report) : std::string(report);
    if (const int error = write_locked(STDOUT_FILENO, text); error != 0) {
        i18n::tell(i18n::format(cannot_write_report, std::strerror(error)));
        return i18n::exit_status::failed;
    }
    return i18n::exit_status::done;
}

}  // namespace host::batch

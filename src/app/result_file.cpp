// The result file's reports kept whole, and its problems in words.
#include "app/result_file.h"

#include <cstring>

#include "i18n/messages.h"
#include "i18n/problem.h"

namespace app {

namespace {

// What the person is told the moment a report cannot be written whole, with the system's
// reason after it; the file keeps the whole reports before it. %s is the file's name (and then
// the reason).
constexpr const char* report_not_written =
    i18n::marked("This report could not be written to \"%s\" whole: %s");
constexpr const char* unnamed_problem =
    i18n::marked("\"%s\" was deleted while the program ran: its reports are lost");
constexpr const char* unread_problem =
    i18n::marked("the run ended before \"%s\" took every report (nothing was reading it)");
constexpr const char* unwritten_problem = i18n::marked("could not write all reports to \"%s\": %s");

std::string reason_of(int error) {
    return error != 0 ? std::strerror(error) : i18n::tr("write error");
}

}  // namespace

void ResultFile::end_report() {
    const int error = file_.end_piece();
    // A run that is ending says it at its end; nobody would see it now.
    if (error != 0 && !machine_.ending_status()) {
        machine_.tell_problem(file_problem(report_not_written, error));
    }
}

std::string ResultFile::close() {
    check_name();
    if (file_.close() && !unnamed_) return {};
    std::string text;
    if (unnamed_) {
        text += i18n::format(unnamed_problem, name);
    } else if (file_.interrupted_by()) {
        text += i18n::format(unread_problem, name);
    } else {
        text += file_problem(unwritten_problem, file_.error());
    }
    return i18n::problem_line(text);
}

std::string ResultFile::file_problem(const char* what, int error) {
    return i18n::format(what, name, reason_of(error).c_str());
}

}  // namespace app

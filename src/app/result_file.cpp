// The result file's reports kept whole, and its problems in words.
#include "app/result_file.h"

#include <cstring>

namespace app {

namespace {

// What the person is told the moment a report cannot be written whole, with the system's
// reason after it; the file keeps the whole reports before it.
constexpr const char* report_not_written =
    "This report could not be written to \"bio.tab\" whole: ";
constexpr const char* unnamed_problem =
    "\"bio.tab\" was deleted while the program ran: its reports are lost";
constexpr const char* unread_problem =
    "the run ended before \"bio.tab\" took every report (nothing was reading it)";
constexpr const char* unwritten_problem = "could not write all reports to";

std::string reason_of(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

void ResultFile::end_report() {
    const int error = file_.end_piece();
    // A run that is ending says it at its end; nobody would see it now.
    if (error != 0 && !machine_.ending_status()) {
        machine_.tell_problem(std::string(report_not_written).append(reason_of(error)));
    }
}

std::string ResultFile::close() {
    check_name();
    if (file_.close() && !unnamed_) return {};
    std::string text = "biorhythm: ";
    if (unnamed_) {
        text += unnamed_problem;
    } else if (file_.interrupted_by()) {
        text += unread_problem;
    } else {
        text += file_problem(unwritten_problem, file_.error());
    }
    return text + "\n";
}

// Joined by append: GCC 12 warns falsely (-Wrestrict) of a literal plus a temporary.
std::string ResultFile::file_problem(const char* what, int error) {
    return std::string(what).append(" \"").append(name).append("\": ").append(reason_of(error));
}

}  // namespace app

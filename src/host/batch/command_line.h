// The command line of a report run: `--report NAME BIRTH FROM TO [--chart FILE.png] [--utf8]`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/messages.h"

namespace host::batch {

// A date as D.M.YYYY gave it; the ranges are the form's to check.
struct DateArgument {
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;
};

struct ReportRequest {
    std::string name;      // the form's 24 characters in code page 866, blanks after the name
    std::string left_out;  // characters of the name that typing could not give (UTF-8)
    DateArgument birth;
    DateArgument start;
    DateArgument end;
    std::optional<std::string> chart_path;
    bool utf8 = false;
};

struct CommandLine {
    enum class Kind { interactive, report, malformed };
    Kind kind = Kind::interactive;
    ReportRequest request;  // for a report
    std::string problem;    // for a malformed one: what is wrong, one line without its end
};

// The arguments after the program's name. Interactive when none of them asks for a report
// (the other options are the interactive program's); malformed when a report's arguments do
// not make one.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments);

// D.M.YYYY, digits only, leading zeros allowed; a number beyond 16 bits keeps the largest
// value, which no range holds. Nothing when the text is not three numbers between two points.
std::optional<DateArgument> parse_date(std::string_view text);

// The lines of --help and of the usage message that are the report's.
constexpr const char* report_usage =
    "       biorhythm --report NAME BIRTH FROM TO [--chart FILE.png] [--utf8]\n";
constexpr const char* report_help = i18n::marked(
    "  --report NAME BIRTH FROM TO\n"
    "             compute one request with no screen (dates as D.M.YYYY, a period\n"
    "             of at most 366 days) and write its report to standard output as\n"
    "             bio.tab takes it (code page 866, CR LF); bio.tab is not touched.\n"
    "             A request the form refuses is refused with its reason, status 1.\n"
    "  --chart FILE.png\n"
    "             with --report: write the chart too, as a 640x350 PNG\n"
    "  --utf8     with --report: the report in UTF-8 with LF line ends\n");

}  // namespace host::batch

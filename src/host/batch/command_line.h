// The program's command line: how a run is asked for (a host, a report, the help, the version),
// the report's request with its name as the form holds it and its dates, and the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/messages.h"

namespace host::batch {

// A date as D.M.YYYY gave it; the ranges are the form's to check. A number too large for any
// int32 keeps the largest int32, which no range holds.
struct DateArgument {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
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
    enum class Kind { interactive, report, help, version, malformed };
    // Where an interactive run is shown: chosen by the program (none), or asked for.
    enum class Host { chosen, window, terminal, desktop_run };
    Kind kind = Kind::interactive;
    Host host = Host::chosen;
    ReportRequest request;  // for a report
    std::string problem;    // for a malformed one: what is wrong, one line without its end
};

// The arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments);

// D.M.YYYY, digits only, leading zeros allowed. Nothing when the text is not three numbers
// between two points.
std::optional<DateArgument> parse_date(std::string_view text);

// The usage lines: the start of --help, and said after what is wrong with a malformed line.
constexpr const char* usage = i18n::marked(
    "Usage: biorhythm [--window | --terminal | --desktop-run]\n"
    "       biorhythm --report NAME BIRTH FROM TO [--chart FILE.png] [--utf8]\n"
    "       biorhythm --help | --version\n");

// The rest of --help, after the usage lines: what the program does, then each option.
constexpr const char* help_about = i18n::marked(
    "Computes biorhythms: type a name, a date of birth and a period of up to 366\n"
    "days, and the chart of that period is shown. The result file bio.tab in the\n"
    "current folder is created (or emptied) at start; the report of each accepted\n"
    "request is appended to it. F1 shows help, Esc leaves.\n"
    "Runs in the terminal it is started from (at least 80x24 characters), or in a\n"
    "window on the desktop when started without one; the mouse moves between the\n"
    "fields and its left button acts as Enter.\n"
    "\n"
    "  --window   show it in a desktop window (F11 or Alt+Enter: full screen;\n"
    "             Ctrl+F5 saves a screenshot in the current folder; Ctrl+V and\n"
    "             Shift+Insert type the clipboard's first line)\n"
    "  --terminal run it in this terminal\n"
    "  --desktop-run  as the desktop's launcher starts it: a window, working in a\n"
    "             new folder under ~/.local/share/biorhythm/runs, so that the\n"
    "             reports of earlier runs are kept\n");
constexpr const char* report_help = i18n::marked(
    "  --report NAME BIRTH FROM TO\n"
    "             compute one request with no screen (dates as D.M.YYYY, a period\n"
    "             of at most 366 days) and write its report to standard output as\n"
    "             bio.tab takes it (code page 866, CR LF); bio.tab is not touched.\n"
    "             A request the form refuses is refused with its reason, status 1.\n"
    "  --chart FILE.png\n"
    "             with --report: write the chart too, as a 640x350 PNG\n"
    "  --utf8     with --report: the report in UTF-8 with LF line ends\n");
constexpr const char* help_end = i18n::marked(
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done; 1 a request refused or a file that could not be written;\n"
    "2 a malformed command line; 128 + the signal that ended a run.\n");

}  // namespace host::batch

// biorhythm: chooses a host, builds the emulated PC and runs the program on it.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/program.h"
#include "app/single_request.h"
#include "calendar/calendar.h"
#include "host/batch/batch_host.h"
#include "host/batch/command_line.h"
#include "host/terminal/terminal_check.h"
#include "host/terminal/terminal_host.h"
#include "i18n/messages.h"
#include "platform/machine/machine.h"

#ifndef BIORHYTHM_VERSION
#define BIORHYTHM_VERSION "unknown"
#endif

namespace {

using i18n::tr;

constexpr const char* usage =
    i18n::marked("Usage: biorhythm [--window | --terminal | --desktop-run | --help | --version]\n");

// ---- the report from the command line, with no screen

calendar::Date date_of(const host::batch::DateArgument& d) {
    return calendar::Date{d.day, d.month, d.year};
}

// One request computed by the program's own code on a PC with no screen: refused as the form
// refuses it, or its report and chart exactly as the first request of a run makes them.
int run_report(const host::batch::ReportRequest& request) {
    const calendar::Date birth = date_of(request.birth);
    const calendar::Date start = date_of(request.start);
    const calendar::Date end = date_of(request.end);
    if (!request.left_out.empty()) {
        std::fprintf(stderr, tr("biorhythm: the form cannot hold \"%s\" of the name: left out\n"),
                     request.left_out.c_str());
    }
    if (const std::string refusal = app::refusal_of(birth, start, end); !refusal.empty()) {
        std::fprintf(stderr, "biorhythm: %s\n", refusal.c_str());
        return 1;
    }
    // A report made from the command line has no screen and no pointer to read.
    pc::Machine machine(pc::Machine::Options{.mouse_driver = false});
    host::batch::BatchHost host(request.chart_path.has_value());
    machine.set_host(&host);
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    if (!stream) {
        std::fprintf(stderr, "biorhythm: %s\n", std::strerror(errno));
        return 70;
    }
    int status = 0;
    try {
        app::make_single_report(machine, nullptr, request.name.c_str(), birth, start, end, stream);
    } catch (const pc::ProgramExit& exit) {
        status = exit.status;
    }
    std::fclose(stream);
    const std::string report(bytes, size);
    std::free(bytes);
    machine.set_host(nullptr);
    if (status != 0) return status;
    return host::batch::write_results(request, report, host.chart_png());
}

int run_in_terminal() {
    pc::Machine machine;
    const std::string codeset = host::terminal::locale_codeset();
    host::terminal::TerminalHost host(host::terminal::TerminalHost::Options{
        .colorterm = std::getenv("COLORTERM"),
        .term = std::getenv("TERM"),
        .codeset = codeset.c_str(),
        .multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr});
    machine.set_host(&host);
    // The terminal is given back before anything held back is written to it.
    const auto give_back = [&] {
        machine.set_host(nullptr);
        host.restore();
        host.write_held_output();
    };
    std::string error;
    const int status = app::run_to_exit_status(machine, host.graphics_observer(), error);
    give_back();
    std::fputs(error.c_str(), stderr);
    return status;
}

// ---- host choice

enum class HostKind { terminal, window };

std::optional<HostKind> host_option(const char* argument) {
    if (std::strcmp(argument, "--window") == 0) return HostKind::window;
    // The desktop's launcher: a window whose run works in a folder of its own.
    if (std::strcmp(argument, "--desktop-run") == 0) return HostKind::window;
    if (std::strcmp(argument, "--terminal") == 0) return HostKind::terminal;
    return std::nullopt;
}

bool has_environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The host of a run: the one asked for; else the terminal where standard input and output are
// one; else a window where there is a desktop (started from a menu or a file manager).
std::optional<HostKind> choose_host(std::optional<HostKind> asked) {
    if (asked) return asked;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return HostKind::terminal;
    if (has_environment("DISPLAY") || has_environment("WAYLAND_DISPLAY")) return HostKind::window;
    return std::nullopt;
}

// The window host lives in a program of its own, biorhythm-window, beside this one (in the
// build) or in its libexec folder (installed): SDL2 and the desktop libraries it brings (some
// fifty, 4.7 MiB of memory and milliseconds of loading) then cost a terminal run nothing.
int run_in_window(char** argv) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : self.parent_path();
    for (const std::filesystem::path& helper :
         {folder / "biorhythm-window",
          folder / ".." / "libexec" / "biorhythm" / "biorhythm-window"}) {
        if (::access(helper.c_str(), X_OK) == 0) {
            execv(helper.c_str(), argv);
            std::fprintf(stderr, tr("biorhythm: cannot start %s: %s\n"), helper.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    // Packaged, the window program comes apart from this one (and SDL2 with it).
    std::fputs(tr("biorhythm: cannot open a window: the window program is not installed; "
                  "install the package biorhythm-window\n"),
               stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    i18n::set_up(host::terminal::locale_codeset().c_str());
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const host::batch::CommandLine command = host::batch::parse_command_line(arguments);
    if (command.kind == host::batch::CommandLine::Kind::malformed) {
        std::fprintf(stderr, "biorhythm: %s\n%s%s", command.problem.c_str(), tr(usage),
                     host::batch::report_usage);
        return 2;
    }
    if (command.kind == host::batch::CommandLine::Kind::report) {
        try {
            return run_report(command.request);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "biorhythm: %s\n", error.what());
            return 70;
        }
    }
    const std::optional<HostKind> asked = argc == 2 ? host_option(argv[1]) : std::nullopt;
    if (argc > 1 && !asked) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::printf(
                tr("Usage: biorhythm [--window | --terminal | --desktop-run]\n"
                   "%s"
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
                   "             reports of earlier runs are kept\n"
                   "%s"
                   "  --help     show this help and exit\n"
                   "  --version  show the version and exit\n"
                   "\n"
                   "Exit status: 0 done; 1 a request refused or a file that could not be written;\n"
                   "2 a malformed command line; 128 + the signal that ended a run.\n"),
                host::batch::report_usage, tr(host::batch::report_help));
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("biorhythm %s\n", BIORHYTHM_VERSION);
            return 0;
        }
        std::fprintf(stderr, "%s%s", tr(usage), host::batch::report_usage);
        return 2;
    }
    const std::optional<HostKind> host = choose_host(asked);
    if (host == HostKind::window) return run_in_window(argv);
    if (!host) {
        std::fputs(
            tr("biorhythm: needs a terminal (standard input and output must be a tty) or a desktop "
               "to open its window on (DISPLAY or WAYLAND_DISPLAY)\n"),
            stderr);
        return 1;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs(tr("biorhythm: needs a terminal (standard input and output must be a tty)\n"),
                   stderr);
        return 1;
    }
    if (const auto problem = host::terminal::unusable_terminal(std::getenv("TERM"))) {
        std::fprintf(stderr, "biorhythm: %s\n", problem->c_str());
        return 1;
    }
    try {
        return run_in_terminal();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "biorhythm: %s\n", error.what());
        return 70;
    }
}

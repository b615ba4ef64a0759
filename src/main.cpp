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
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/single_request.h"
#include "calendar/calendar.h"
#include "host/batch/batch_host.h"
#include "host/batch/command_line.h"
#include "host/terminal/terminal_host.h"
#include "host/vt/terminal_check.h"
#include "i18n/messages.h"
#include "i18n/problem.h"
#include "platform/machine/machine.h"

#ifndef BIORHYTHM_VERSION
#error "BIORHYTHM_VERSION is defined by the build (the project's version)"
#endif

namespace {

using i18n::tr;
namespace exit_status = i18n::exit_status;

// ---- the report from the command line, with no screen

app::GivenDate given(const host::batch::DateArgument& d) {
    return app::GivenDate{d.day, d.month, d.year};
}

// One request computed by the program's own code on a PC with no screen: refused as the form
// refuses it, or its report and chart exactly as the first request of a run makes them.
int run_report(const host::batch::ReportRequest& request) {
    if (!request.left_out.empty()) {
        i18n::tell(i18n::format("the form cannot hold \"%s\" of the name: left out",
                                i18n::outside(request.left_out).c_str()));
    }
    const app::GivenDate given_birth = given(request.birth);
    const app::GivenDate given_start = given(request.start);
    const app::GivenDate given_end = given(request.end);
    if (const std::string refusal = app::refusal_of_given(given_birth, given_start, given_end);
        !refusal.empty()) {
        i18n::tell(refusal);
        return exit_status::failed;
    }
    const calendar::Date birth = app::held(given_birth);
    const calendar::Date start = app::held(given_start);
    const calendar::Date end = app::held(given_end);
    if (!host::batch::chart_target_fit(request)) return exit_status::failed;
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    if (!stream) {
        i18n::tell(std::strerror(errno));
        return exit_status::internal;
    }
    int status = exit_status::done;
    std::vector<uint8_t> chart_png;
    if (!request.chart_path) {
        // Nobody sees a chart that is not kept: the report alone, with no PC to draw it on.
        app::write_single_report(request.name.c_str(), birth, start, end, stream);
    } else {
        // A report made from the command line has no screen and no pointer to read.
        pc::Machine machine(pc::Machine::Options{.mouse_driver = false});
        host::batch::BatchHost host;
        machine.set_host(&host);
        try {
            app::make_single_report(machine, nullptr, request.name.c_str(), birth, start, end,
                                    stream);
        } catch (const pc::ProgramExit& exit) {
            status = exit.status;
        }
        machine.set_host(nullptr);
        chart_png = host.chart_png();
    }
    std::fclose(stream);
    const std::string report(bytes, size);
    std::free(bytes);
    if (status != exit_status::done) return status;
    return host::batch::write_results(request, report, chart_png);
}

int run_in_terminal() {
    pc::Machine machine;
    const std::string codeset = host::vt::locale_codeset();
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

// What --help and --version write, and whether it could be written: one that cannot says so.
int write_out(const std::string& text, const char* what) {
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || written != text.size() || std::ferror(stdout)) {
        i18n::tell(i18n::format("cannot write %s: %s", what, std::strerror(errno)));
        return exit_status::failed;
    }
    return exit_status::done;
}

// ---- host choice

enum class HostKind { terminal, window };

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
            i18n::tell(i18n::format("cannot start %s: %s", i18n::outside(helper.string()).c_str(),
                                    std::strerror(errno)));
            return exit_status::failed;
        }
    }
    // Packaged, the window program comes apart from this one (and SDL2 with it).
    i18n::tell(
        tr("cannot open a window: the window program is not installed; install the "
           "package biorhythm-window"));
    return exit_status::failed;
}

}  // namespace

int main(int argc, char** argv) {
    i18n::set_up(host::vt::locale_codeset().c_str());
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const host::batch::CommandLine command = host::batch::parse_command_line(arguments);
    using Kind = host::batch::CommandLine::Kind;
    using AskedHost = host::batch::CommandLine::Host;
    switch (command.kind) {
        case Kind::malformed:
            i18n::tell(command.problem);
            std::fputs(tr(host::batch::usage), stderr);
            return exit_status::malformed;
        case Kind::help:
            return write_out(std::string(tr(host::batch::usage)) + tr(host::batch::help_about) +
                                 tr(host::batch::report_help) + tr(host::batch::help_end),
                             tr("the help"));
        case Kind::version:
            return write_out(std::string("biorhythm ") + BIORHYTHM_VERSION + "\n",
                             tr("the version"));
        case Kind::report:
            try {
                return run_report(command.request);
            } catch (const std::exception& error) {
                i18n::tell(error.what());
                return exit_status::internal;
            }
        case Kind::interactive:
            break;
    }
    std::optional<HostKind> asked;
    if (command.host == AskedHost::terminal) asked = HostKind::terminal;
    // The desktop's launcher: a window whose run works in a folder of its own.
    if (command.host == AskedHost::window || command.host == AskedHost::desktop_run) {
        asked = HostKind::window;
    }
    const std::optional<HostKind> host = choose_host(asked);
    if (host == HostKind::window) return run_in_window(argv);
    if (!host) {
        i18n::tell(
            tr("needs a terminal (standard input and output must be a tty) or a desktop to open "
               "its window on (DISPLAY or WAYLAND_DISPLAY)"));
        return exit_status::failed;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        i18n::tell(tr("needs a terminal (standard input and output must be a tty)"));
        return exit_status::failed;
    }
    if (const auto problem = host::vt::unusable_terminal(std::getenv("TERM"))) {
        i18n::tell(*problem);
        return exit_status::failed;
    }
    try {
        return run_in_terminal();
    } catch (const std::exception& error) {
        i18n::tell(error.what());
        return exit_status::internal;
    }
}

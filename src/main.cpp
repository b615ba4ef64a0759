// biorhythm: chooses a host, builds the emulated PC and runs the program on it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/program.h"
#include "host/terminal/terminal_check.h"
#include "host/terminal/terminal_host.h"
#include "platform/machine/machine.h"

#ifndef BIORHYTHM_VERSION
#define BIORHYTHM_VERSION "unknown"
#endif

namespace {

constexpr const char* usage = "Usage: biorhythm [--help | --version]\n";

int run_in_terminal() {
    pc::Machine machine(pc::Machine::Options{.mouse_driver = true, .ega_adapter = true});
    const std::string codeset = host::locale_codeset();
    host::TerminalHost host(host::TerminalHost::Options{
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
    try {
        const int status = app::run_program(machine, host.graphics_observer());
        give_back();
        return status;
    } catch (const pc::ProgramExit& exit) {
        give_back();
        return exit.status;
    } catch (const std::exception& error) {
        give_back();
        std::fprintf(stderr, "biorhythm: %s\n", error.what());
    } catch (...) {
        give_back();
        std::fputs("biorhythm: internal error\n", stderr);
    }
    return 70;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::printf(
                "Usage: biorhythm\n"
                "Computes biorhythms: type a name, a date of birth and a period of up to 366\n"
                "days, and the chart of that period is shown. The result file bio.tab in the\n"
                "current folder is created (or emptied) at start; the report of each accepted\n"
                "request is appended to it. F1 shows help, Esc leaves.\n"
                "Runs in a terminal of at least 80x25 characters; the mouse moves between the\n"
                "fields and its left button acts as Enter.\n"
                "\n"
                "  --help     show this help and exit\n"
                "  --version  show the version and exit\n");
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("biorhythm %s\n", BIORHYTHM_VERSION);
            return 0;
        }
        std::fputs(usage, stderr);
        return 2;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("biorhythm: needs a terminal (standard input and output must be a tty)\n",
                   stderr);
        return 1;
    }
    if (const auto problem = host::unusable_terminal(std::getenv("TERM"))) {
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

// biorhythm-window: the program in a desktop window, started by biorhythm when it chooses the
// window host, so that the terminal program does not load SDL2.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/program.h"
#include "host/window/window_host.h"
#include "i18n/messages.h"
#include "platform/machine/machine.h"

namespace {

int run_in_window() {
    pc::Machine machine(pc::Machine::Options{.mouse_driver = true, .ega_adapter = true});
    std::optional<host::window::WindowHost> host;
    try {
        host.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "biorhythm: %s\n", error.what());
        return 1;
    }
    machine.set_host(&*host);
    std::string error;
    const int status = app::run_to_exit_status(machine, nullptr, error);
    if (!error.empty()) host->write_stderr(error);
    machine.set_host(nullptr);
    // Started from a menu, nobody reads standard error: what went wrong is shown as well.
    host->show_messages();
    return status;
}

}  // namespace

int main() {
    // SDL's title and message boxes take UTF-8, whatever the locale's own code set.
    i18n::set_up("UTF-8");
    return run_in_window();
}

// biorhythm in a web page: the emulated PC on the page's canvas, one run after another.
#include <string>

#include "app/program.h"
#include "host/web/web_host.h"
#include "platform/machine/machine.h"

namespace {

// One run of the program on a fresh PC, from the page's first word about it to the last.
void run_once(host::WebHost& host) {
    pc::Machine machine;
    machine.set_host(&host);
    host.run_started();
    std::string error;
    const int status = app::run_to_exit_status(machine, host.graphics_observer(), error);
    if (!error.empty()) host.write_stderr(error);
    machine.set_host(nullptr);
    host.run_ended(machine, status);
}

}  // namespace

// The page stays open after a run: Esc ends the program, and the page's button starts the next
// run on a new PC, which empties bio.tab again as the program always does.
int main() {
    host::WebHost host;
    for (;;) {
        run_once(host);
        host.wait_for_new_run();
    }
}

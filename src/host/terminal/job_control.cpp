// Job control: is our process group orphaned, as POSIX has it, as far as our ancestors show; and
// the stop of the whole job.
#include "host/terminal/job_control.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace host::terminal {

bool stop_can_be_continued(const ProcessIds& self,
                           const std::function<std::optional<ProcessIds>(pid_t)>& lookup) {
    if (self.pid == self.session) return false;
    ProcessIds member = self;
    // A chain longer than this is a loop in what /proc told us.
    for (int depth = 0; depth < 64; ++depth) {
        if (member.parent <= 0) return false;  // the top of the tree has no shell above it
        const std::optional<ProcessIds> parent = lookup(member.parent);
        if (!parent) return true;
        if (parent->session != self.session) return false;
        if (parent->group != self.group) return true;
        member = *parent;
    }
    return false;
}

std::optional<ProcessIds> process_ids(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return std::nullopt;
    // "pid (command) state ppid pgrp session ...": the command may hold blanks and brackets.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    long parent = 0, group = 0, session = 0;
    if (!(fields >> state >> parent >> group >> session)) return std::nullopt;
    return ProcessIds{pid, static_cast<pid_t>(parent), static_cast<pid_t>(group),
                      static_cast<pid_t>(session)};
}

ProcessIds own_process_ids() { return ProcessIds{getpid(), getppid(), getpgrp(), getsid(0)}; }

void stop_job() {
    // Ourselves with SIGSTOP too, which also works where the kernel drops SIGTSTP (an orphaned
    // process group).
    kill(0, SIGTSTP);
    kill(getpid(), SIGSTOP);
    // Running again. The SIGTSTP we sent ourselves and the SIGCONT that woke us are pending
    // (blocked, for the signal descriptor); they are answered by the redraw that follows.
    sigset_t answered;
    sigemptyset(&answered);
    sigaddset(&answered, SIGTSTP);
    sigaddset(&answered, SIGCONT);
    const struct timespec no_wait {};
    while (sigtimedwait(&answered, nullptr, &no_wait) > 0) {
    }
}

}  // namespace host::terminal

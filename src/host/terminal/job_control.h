// Job control: whether a stopped program could be continued (a shell with job control must be
// there to do it), and the stop itself.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

namespace host::terminal {

struct ProcessIds {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
};

// A stop can be undone only when some process of our group has its parent in another group of
// our session (the group is not orphaned): that parent, a shell, is told of the stop and can
// continue it. A session leader's group never has one. The ancestors are walked while they are
// in our group (make, a shell script); siblings are not looked at. An ancestor that cannot be
// looked up is taken to be such a shell, so that the doubt keeps Ctrl+Z working.
bool stop_can_be_continued(const ProcessIds& self,
                           const std::function<std::optional<ProcessIds>(pid_t)>& lookup);

// The ids of a running process from /proc, or nothing when they cannot be read.
std::optional<ProcessIds> process_ids(pid_t pid);
// Ours, from the system calls.
ProcessIds own_process_ids();

// Stops the whole job as the tty's own Ctrl+Z would, so that a shell or make waiting on us stops
// too and the prompt comes back; returns once continued, with the stop's signals taken.
void stop_job();

}  // namespace host::terminal

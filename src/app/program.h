// The program's entry function, run on an emulated PC whose host is already attached.
#pragma once

#include <string>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"

namespace app {

// Runs the whole program: opening picture, entry form, requests, until Esc. Returns the exit
// status. A pc::ProgramExit thrown from below (the graphics library's fatal error, or a host
// ending the run on a signal) is caught here after the result file has been closed, and its
// status is returned. `observer`, when given, is told of every call of the graphics library
// (a host learns from it which texts a picture holds); it is not owned.
int run_program(pc::Machine& machine, graph::Observer* observer = nullptr);

// run_program, with every way it can end turned into the process's exit status: its own, the
// status a pc::ProgramExit that escapes the closing of the result file carries, or 70 after an
// error, whose message ("biorhythm: ...", a line) is put in `error` for the host to show.
int run_to_exit_status(pc::Machine& machine, graph::Observer* observer, std::string& error);

}  // namespace app

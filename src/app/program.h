// The program's entry function, run on an emulated PC whose host is already attached.
#pragma once

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"

namespace app {

// Runs the whole program: opening picture, entry form, requests, until Esc. Returns the exit
// status. A pc::ProgramExit thrown from below (the graphics library's fatal error, or a host
// ending the run on a signal) is caught here after the result file has been closed, and its
// status is returned. `observer`, when given, is told of every call of the graphics library
// (a host learns from it which texts a picture holds); it is not owned.
int run_program(pc::Machine& machine, graph::Observer* observer = nullptr);

}  // namespace app

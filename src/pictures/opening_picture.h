// The opening picture: "first.ecr" shown for four seconds at start.
#pragma once

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/pcx/pcx.h"

namespace pictures {

void show_opening_picture(pc::Machine& machine, graph::Graphics& bgi, pcx::DisplayKit& kit);

}  // namespace pictures

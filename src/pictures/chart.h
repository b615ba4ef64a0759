// The biorhythm chart: the four curves of one request on the EGA graphics screen.
#pragma once

#include "calendar/calendar.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "report/series.h"

namespace pictures {

// Enters graphics mode, draws, waits for one key, and returns to text mode. The series is
// converted in place into screen coordinates, so the report must have been written first.
void draw_chart(pc::Machine& machine, graph::Graphics& bgi, const char* name,
                const calendar::Date& start, report::BioSeries& series,
                const report::MonthLengths& month_lengths);

}  // namespace pictures

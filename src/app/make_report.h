// One accepted request turned into its report in the result file and its chart on the screen.
#pragma once

#include <cstdio>

#include "app/result_file.h"
#include "calendar/calendar.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "report/series.h"

namespace app {

// Computes the series and appends its report to `stream`: the report of make_report, before any
// chart. Returns the series as the report gave it.
report::BioSeries write_series_report(report::MonthLengths& month_lengths, const char* name,
                                      calendar::Date birth, calendar::Date start,
                                      calendar::Date end, std::FILE* stream);

// Computes the series, appends its report to `stream` and hands it to the system, then shows
// the chart from the same series (the chart rescales it in place, so the report comes first).
// Returns in text mode once the chart has been left. The dates must have passed the form's checks.
void make_report(pc::Machine& machine, graph::Graphics& bgi, report::MonthLengths& month_lengths,
                 const char* name, calendar::Date birth, calendar::Date start, calendar::Date end,
                 std::FILE* stream);
// The same into the run's result file, which keeps whole reports only: one that does not reach
// it whole is taken out again and the person told at once.
void make_report(pc::Machine& machine, graph::Graphics& bgi, report::MonthLengths& month_lengths,
                 const char* name, calendar::Date birth, calendar::Date start, calendar::Date end,
                 ResultFile& stream);

}  // namespace app

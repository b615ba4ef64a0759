// The text report of one request, appended to the open result stream ("bio.tab").
#pragma once

#include <cstdio>
#include <string>

#include "calendar/calendar.h"
#include "report/series.h"

namespace report {

// Five characters: "+" before positive values, right-aligned.
std::string format_cell(int16_t value);
// Lines end in CR LF written here: the stream is binary on Linux. Nothing is flushed,
// rewound or closed; the caller owns the stream.
void write_report(std::FILE* stream, const char* name, const calendar::Date& birth,
                  const calendar::Date& start, const BioSeries& series);

}  // namespace report

// One request given whole instead of typed into the form: the form's own checks, then the
// report and the chart of make_report, as the first request of a run makes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "calendar/calendar.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"

namespace app {

// Why the form would not take the request, or an empty text when it would: a date part outside
// its field's range (the form keeps the focus in such a field and says nothing, so these words
// are ours), else the message of its error dialog. Any name is taken.
std::string refusal_of(const calendar::Date& birth, const calendar::Date& start,
                       const calendar::Date& end);

// A date given from outside (the command line): its parts as given, before a field of the form
// holds them in 16 bits.
struct GivenDate {
    int32_t day;
    int32_t month;
    int32_t year;
};
// refusal_of for dates given from outside: a part out of its range is named as it was given.
std::string refusal_of_given(const GivenDate& birth, const GivenDate& start, const GivenDate& end);
// A given date that refusal_of_given took, as the form holds it.
calendar::Date held(const GivenDate& d);

// Writes the report of a request that refusal_of takes to `stream`, and draws its chart on the
// Machine's EGA screen, exactly as the first request of a run does; the chart waits for one key,
// which the Machine's host gives. `name` is the form's 24 characters. `observer`, when given,
// is told of every call of the graphics library.
void make_single_report(pc::Machine& machine, graph::Observer* observer, const char* name,
                        const calendar::Date& birth, const calendar::Date& start,
                        const calendar::Date& end, std::FILE* stream);

// The report of make_single_report alone, with no PC and no chart: the same bytes, because the
// report is written before its chart is drawn and nothing of the chart reaches it. For a report
// whose chart nobody keeps, where drawing it was most of the run's time.
void write_single_report(const char* name, const calendar::Date& birth, const calendar::Date& start,
                         const calendar::Date& end, std::FILE* stream);

}  // namespace app

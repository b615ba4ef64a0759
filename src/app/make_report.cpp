// make_report: the series of one request, its report, then its chart.
#include "app/make_report.h"

#include "pictures/chart.h"
#include "report/report_file.h"

namespace app {

namespace {

// `hand_over` puts the written report in the file before its chart is shown, whatever becomes
// of the run then.
template <typename HandOver>
void report_then_chart(pc::Machine& machine, graph::Graphics& bgi,
                       report::MonthLengths& month_lengths, const char* name, calendar::Date birth,
                       calendar::Date start, calendar::Date end, std::FILE* stream,
                       HandOver hand_over) {
    report::BioSeries series = write_series_report(month_lengths, name, birth, start, end, stream);
    // A pc::ProgramExit thrown while the chart waits would skip anything placed after draw_chart,
    // so the hand-over cannot move below it.
    hand_over();
    pictures::draw_chart(machine, bgi, name, start, series, month_lengths);
}

}  // namespace

// Needs no Machine or Graphics, which lets write_single_report produce a report with no chart.
report::BioSeries write_series_report(report::MonthLengths& month_lengths, const char* name,
                                      calendar::Date birth, calendar::Date start,
                                      calendar::Date end, std::FILE* stream) {
    // Only this call receives `end`; the report and the chart get no last day, so the extent of
    // the period has to reach them through `series`. `month_lengths` goes by reference, and run()
    // passes one table for all its requests, so a change made to it here would still be there for
    // the next request.
    report::BioSeries series = report::compute_series(birth, start, end, month_lengths);
    report::write_report(stream, name, birth, start, series);
    return series;
}

void make_report(pc::Machine& machine, graph::Graphics& bgi, report::MonthLengths& month_lengths,
                 const char* name, calendar::Date birth, calendar::Date start, calendar::Date end,
                 std::FILE* stream) {
    report_then_chart(machine, bgi, month_lengths, name, birth, start, end, stream,
                      [stream] { std::fflush(stream); });
}

void make_report(pc::Machine& machine, graph::Graphics& bgi, report::MonthLengths& month_lengths,
                 const char* name, calendar::Date birth, calendar::Date start, calendar::Date end,
                 ResultFile& stream) {
    // end_report tells of a failed write and returns normally, so the chart is still drawn.
    report_then_chart(machine, bgi, month_lengths, name, birth, start, end, stream.stream(),
                      [&stream] { stream.end_report(); });
}

}  // namespace app

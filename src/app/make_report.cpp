// make_report: the series of one request, its report, then its chart.
#include "app/make_report.h"

#include "pictures/chart.h"
#include "report/report_file.h"

namespace app {

void make_report(pc::Machine& machine, graph::Graphics& bgi, report::MonthLengths& month_lengths,
                 const char* name, calendar::Date birth, calendar::Date start, calendar::Date end,
                 std::FILE* stream) {
    report::BioSeries series = report::compute_series(birth, start, end, month_lengths);
    report::write_report(stream, name, birth, start, series);
    // The report is in the file before its chart is shown, whatever becomes of the run then.
    std::fflush(stream);
    pictures::draw_chart(machine, bgi, name, start, series, month_lengths);
}

}  // namespace app

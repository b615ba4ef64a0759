// A request from outside the form: checked as the form checks it, reported as the form reports it.
#include "app/single_request.h"

#include <cstdio>

#include "app/entry_form.h"
#include "app/make_report.h"
#include "i18n/messages.h"
#include "report/series.h"

namespace app {

namespace {

// The words of a date part the form would keep its focus on, %s the date and %d its value.
constexpr const char* date_names[] = {i18n::marked("the birth date"), i18n::marked("the first day"),
                                      i18n::marked("the last day")};
constexpr const char* day_out_of_range = i18n::marked("%s: the day %d is not one of 1 to 31");
constexpr const char* month_out_of_range = i18n::marked("%s: the month %d is not one of 1 to 12");
constexpr const char* year_out_of_range =
    i18n::marked("%s: the year %d is not one of 1900 to 3000");

std::string out_of_range(const char* text, const char* date, int32_t value) {
    return i18n::format(text, i18n::tr(date), static_cast<int>(value));
}

std::string range_problem(const GivenDate& d, const char* date) {
    namespace limits = calendar::date_limits;
    if (d.day < limits::min_day || d.day > limits::max_day) {
        return out_of_range(day_out_of_range, date, d.day);
    }
    if (d.month < limits::min_month || d.month > limits::max_month) {
        return out_of_range(month_out_of_range, date, d.month);
    }
    if (d.year < limits::min_year || d.year > limits::max_year) {
        return out_of_range(year_out_of_range, date, d.year);
    }
    return {};
}

GivenDate given(const calendar::Date& d) { return GivenDate{d.day, d.month, d.year}; }

}  // namespace

std::string refusal_of(const calendar::Date& birth, const calendar::Date& start,
                       const calendar::Date& end) {
    return refusal_of_given(given(birth), given(start), given(end));
}

std::string refusal_of_given(const GivenDate& birth, const GivenDate& start, const GivenDate& end) {
    // The form edits the dates in this order; a request reaches its checks only when every
    // part is in range.
    const GivenDate* dates[] = {&birth, &start, &end};
    for (int i = 0; i < 3; ++i) {
        if (std::string problem = range_problem(*dates[i], date_names[i]); !problem.empty()) {
            return problem;
        }
    }
    const char* refused = error_message(check_request(held(birth), held(start), held(end)));
    return *refused ? i18n::tr(refused) : "";
}

// In range, every part fits the form's 16 bits.
calendar::Date held(const GivenDate& d) {
    return calendar::Date{static_cast<int16_t>(d.day), static_cast<int16_t>(d.month),
                          static_cast<int16_t>(d.year)};
}

void make_single_report(pc::Machine& machine, graph::Observer* observer, const char* name,
                        const calendar::Date& birth, const calendar::Date& start,
                        const calendar::Date& end, std::FILE* stream) {
    graph::Graphics bgi(machine);
    bgi.set_observer(observer);
    report::MonthLengths month_lengths;  // the table a run starts with
    make_report(machine, bgi, month_lengths, name, birth, start, end, stream);
}

void write_single_report(const char* name, const calendar::Date& birth, const calendar::Date& start,
                         const calendar::Date& end, std::FILE* stream) {
    report::MonthLengths month_lengths;  // the table a run starts with
    write_series_report(month_lengths, name, birth, start, end, stream);
}

}  // namespace app

// Cycle values, tonus and the calendar walk of one request, in the program's 16- and 32-bit steps.
#include "report/series.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace report {

namespace {

constexpr int16_t intellectual_period = 33;
constexpr int16_t emotional_period = 28;
constexpr int16_t physical_period = 23;

bool is_gregorian_leap(int16_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Only the last days of one year to 1 January two years later can be more than a year apart
// within the accepted length; such a period is cut back to a year's step.
calendar::Date apply_end_year_rule(const calendar::Date& start, calendar::Date end) {
    if (end.year - start.year > 1) {
        end.year = end.month > start.month ? start.year : static_cast<int16_t>(start.year + 1);
    }
    return end;
}

constexpr int16_t longest_period = intellectual_period;

// A cycle's value depends on its phase alone, and the walk only meets phases 0..P: one sine per
// phase instead of one per day. The sine is what a request costs, so this is what makes it cheap.
class Cycle {
  public:
    explicit Cycle(int16_t period) : period_(period) {
        for (int16_t p = 0; p <= period_; ++p)
            values_[static_cast<size_t>(p)] = cycle_value(p, period_);
    }
    // Today's value, then the step to tomorrow's phase. After the first day the phase never
    // returns to 0: P stands in its place, and both give 0.
    int16_t next_value(int16_t& phase) const {
        // A start before the birth (never accepted) begins below 0: computed, not looked up.
        const int16_t value = phase >= 0 && phase <= period_ ? values_[static_cast<size_t>(phase)]
                                                             : cycle_value(phase, period_);
        if (phase >= period_) phase = 0;
        return value;
    }

  private:
    int16_t period_;
    std::array<int16_t, longest_period + 1> values_{};
};

}  // namespace

int16_t weekday_of(int32_t day_number) {
    int32_t r = day_number % 7 - 3;
    if (r < 0) r += 7;
    return static_cast<int16_t>(r);
}

int16_t cycle_value(int16_t phase, int16_t period) {
    // Left to right, with the program's own short value of pi: no value reaches +-100.
    const double x = phase * 2.0 * 3.1415926 / period;
    return static_cast<int16_t>(100.0 * std::sin(x));
}

BioSeries compute_series(const calendar::Date& birth, const calendar::Date& start,
                         const calendar::Date& end, MonthLengths& month_lengths) {
    BioSeries s;
    s.birth_number = calendar::day_number(birth);
    s.start_number = calendar::day_number(start);
    s.end_number = calendar::day_number(apply_end_year_rule(start, end));
    s.days_lived = s.start_number - s.birth_number;
    s.last_index = static_cast<int16_t>(s.end_number - s.start_number);

    auto p33 = static_cast<int16_t>(s.days_lived % intellectual_period);
    auto p28 = static_cast<int16_t>(s.days_lived % emotional_period);
    auto p23 = static_cast<int16_t>(s.days_lived % physical_period);

    s.birth_weekday = weekday_of(s.birth_number);
    s.start_weekday = weekday_of(s.start_number);

    int16_t d = start.day;
    // The form only passes months 1..12; the clamp keeps any other value inside the table.
    int m = std::clamp(start.month - 1, 0, 11);
    int16_t y = start.year;
    s.month_ends = 0;

    // The arrays hold every day of the longest accepted period; nothing is stored beyond them.
    const int last = std::min<int>(s.last_index, max_days - 1);
    const Cycle intellectual(intellectual_period);
    const Cycle emotional(emotional_period);
    const Cycle physical(physical_period);
    for (int i = 0; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        s.intellectual[k] = intellectual.next_value(p33);
        s.emotional[k] = emotional.next_value(p28);
        s.physical[k] = physical.next_value(p23);
        s.tonus[k] = static_cast<int16_t>(
            static_cast<int16_t>(s.intellectual[k] + s.emotional[k] + s.physical[k]) / 3);
        ++p33;
        ++p28;
        ++p23;

        s.day_of_month[k] = d;
        // Set while standing on the 28th, so the step below goes into March or to the 29th.
        if (m == 1 && d == 28) month_lengths.set_february(is_gregorian_leap(y) ? 29 : 28);
        if (d >= month_lengths[m]) {
            d = 0;
            ++m;
            ++s.month_ends;
            if (m == 12) {
                m = 0;
                ++y;
            }
        }
        ++d;
    }
    s.day_after_end = d;
    return s;
}

}  // namespace report

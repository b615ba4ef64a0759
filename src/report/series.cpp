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

// A cycle's value depends on its phase alone, and the walk only meets phases 0..P, so each
// cycle's values are worked out once for the whole run: the sine is what a request costs.
class Cycle {
  public:
    explicit Cycle(int16_t period) : period_(period) {
        for (int16_t p = 0; p < period_; ++p)
            values_[static_cast<size_t>(p)] = cycle_value(p, period_);
    }

    // The values of days 0..count-1 for a walk whose first phase is `phase`. After the first
    // day the phase never returns to 0: P stands in its place, and both give 0, so from phase 0
    // on the days repeat the period's values and are copied a period at a time.
    void fill(int16_t phase, int16_t* out, int count) const {
        int i = 0;
        // A start before the birth (never accepted) begins below 0: computed, not looked up.
        for (; i < count && phase < 0; ++i, ++phase) out[i] = cycle_value(phase, period_);
        while (i < count) {
            const int n = std::min(count - i, period_ - phase);
            std::copy_n(values_.begin() + phase, n, out + i);
            i += n;
            phase = 0;
        }
    }

  private:
    int16_t period_;
    std::array<int16_t, longest_period> values_{};
};

// The run's three cycles, made on the first request.
const Cycle& cycle_of(int16_t period) {
    static const Cycle intellectual(intellectual_period);
    static const Cycle emotional(emotional_period);
    static const Cycle physical(physical_period);
    return period == intellectual_period ? intellectual
           : period == emotional_period  ? emotional
                                         : physical;
}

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
    const int days = std::max(last + 1, 0);
    cycle_of(intellectual_period).fill(p33, s.intellectual.data(), days);
    cycle_of(emotional_period).fill(p28, s.emotional.data(), days);
    cycle_of(physical_period).fill(p23, s.physical.data(), days);
    // A loop of its own, so the compiler can work out several days' tonus at once.
#pragma omp simd
    for (size_t k = 0; k < static_cast<size_t>(days); ++k) {
        s.tonus[k] = static_cast<int16_t>(
            static_cast<int16_t>(s.intellectual[k] + s.emotional[k] + s.physical[k]) / 3);
    }

    // The calendar walk a month at a time: from day d the days run on up to the month's length
    // (or stop at once when d is already there), then the next month starts at 1.
    for (int i = 0; i < days;) {
        // Set on standing on 28 February, so the length read for February is the year's own.
        if (m == 1 && d <= 28 && i + (28 - d) < days) {
            month_lengths.set_february(is_gregorian_leap(y) ? 29 : 28);
        }
        const int month_end = std::max<int>(d, month_lengths[m]);
        const int count = std::min(month_end - d + 1, days - i);
#pragma omp simd
        for (int j = 0; j < count; ++j)
            s.day_of_month[static_cast<size_t>(i + j)] = static_cast<int16_t>(d + j);
        i += count;
        if (d + count > month_end) {
            d = 1;
            ++m;
            ++s.month_ends;
            if (m == 12) {
                m = 0;
                ++y;
            }
        } else {
            d = static_cast<int16_t>(d + count);
        }
    }
    s.day_after_end = d;
    return s;
}

}  // namespace report

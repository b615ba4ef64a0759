// The biorhythm series of one request: cycle values, tonus, counts and weekdays of its days.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "calendar/calendar.h"

namespace report {

// Room for every day of the longest accepted period: the end may lie 366 days after the
// start, which makes 367 days counting both ends.
constexpr int max_days = 367;

struct BioSeries {
    int32_t birth_number = 0;
    int32_t start_number = 0;
    int32_t end_number = 0;
    int32_t days_lived = 0;
    int16_t last_index = 0;
    int16_t birth_weekday = 0;
    int16_t start_weekday = 0;
    std::array<int16_t, max_days> day_of_month{};
    std::array<int16_t, max_days> intellectual{};
    std::array<int16_t, max_days> emotional{};
    std::array<int16_t, max_days> physical{};
    std::array<int16_t, max_days> tonus{};
    int16_t month_ends = 0;
    int16_t day_after_end = 0;
};

// The run's table of month lengths, January first. The series walk rewrites its February
// entry on every 28 February it passes and nothing resets it, so it carries over from one
// request to the next; the chart reads it after the walk.
class MonthLengths {
  public:
    int16_t operator[](int month_index) const {
        return lengths_[static_cast<std::size_t>(month_index)];
    }
    void set_february(int16_t days) { lengths_[1] = days; }

  private:
    std::array<int16_t, 12> lengths_ = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
};

// 0 is Sunday.
int16_t weekday_of(int32_t day_number);
// 100 x sin(p x 2 x 3.1415926 / P), truncated toward zero.
int16_t cycle_value(int16_t phase, int16_t period);
BioSeries compute_series(const calendar::Date& birth, const calendar::Date& start,
                         const calendar::Date& end, MonthLengths& month_lengths);

}  // namespace report

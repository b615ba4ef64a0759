// Calendar of the program: dates, the serial day number, the month-length check, the names.
#pragma once

#include <cstdint>

namespace calendar {

// A calendar date as the form holds it; month 1 is January.
struct Date {
    int16_t day = 1;
    int16_t month = 1;
    int16_t year = 1900;
};

namespace date_limits {
constexpr int16_t min_day = 1, max_day = 31;
constexpr int16_t min_month = 1, max_month = 12;
constexpr int16_t min_year = 1900, max_year = 3000;
}  // namespace date_limits

// Serial day count. The leap day is added by year mod 4 alone while the century rules enter
// through quotients that change on 1 January, so around a year divisible by 100 and not by
// 400, 31 December and 1 January share a number and 28 February to 1 March steps by 2.
int32_t day_number(int16_t day, int16_t month, int16_t year);
inline int32_t day_number(const Date& d) { return day_number(d.day, d.month, d.year); }

// 1 when the day lies beyond the end of its month in that year, else 0; no lower bound.
int16_t month_overflow(int16_t day, int16_t month, int16_t year);
inline int16_t month_overflow(const Date& d) { return month_overflow(d.day, d.month, d.year); }

// Nine characters each, January first, centred as the report's month blocks and the chart's
// month labels show them.
extern const char* const month_names[12];
// Sunday first, as the weekday of a day number counts.
extern const char* const weekday_names[7];

}  // namespace calendar

// Day numbers and month overflow against worked values and the century anomalies.
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using calendar::day_number;
using calendar::month_overflow;

struct DayCase {
    int16_t day, month, year;
    // Day numbers in this range are near 700000 and above, so they need 32 bits although each date
    // part fits in 16.
    int32_t expected;
};

// Shown as the date it is, so a case's name stays the same from one build to the next (printed
// as raw bytes it would include the struct's padding).
void PrintTo(const DayCase& c, std::ostream* os) {
    *os << c.day << "." << c.month << "." << c.year;
}

class DayNumberWorked : public testing::TestWithParam<DayCase> {};

TEST_P(DayNumberWorked, MatchesTheWorkedValue) {
    const DayCase& c = GetParam();
    EXPECT_EQ(day_number(c.day, c.month, c.year), c.expected)
        << c.day << "." << c.month << "." << c.year;
}

// The rows sit in pairs on either side of a month or year boundary. In 2100 the last day of 2099
// and 1 January share 767011, and 28 February to 1 March jumps from 767069 to 767071. In 2000,
// divisible by 400, the same places step by one.
INSTANTIATE_TEST_SUITE_P(Table, DayNumberWorked,
                         testing::Values(DayCase{1, 1, 1900, 693962}, DayCase{28, 2, 1900, 694020},
                                         DayCase{1, 3, 1900, 694022}, DayCase{1, 1, 1990, 726835},
                                         DayCase{28, 2, 1990, 726893}, DayCase{1, 3, 1990, 726894},
                                         DayCase{31, 3, 1990, 726924}, DayCase{1, 4, 1990, 726925},
                                         DayCase{29, 2, 1992, 727624}, DayCase{1, 3, 1992, 727625},
                                         DayCase{31, 12, 1999, 730486}, DayCase{1, 1, 2000, 730487},
                                         DayCase{29, 2, 2000, 730546}, DayCase{1, 3, 2000, 730547},
                                         DayCase{31, 12, 2099, 767011}, DayCase{1, 1, 2100, 767011},
                                         DayCase{28, 2, 2100, 767069}, DayCase{1, 3, 2100, 767071},
                                         DayCase{31, 12, 3000, 1096094},
                                         DayCase{1, 1, 1960, 715877}, DayCase{1, 1, 1991, 727200}));

// The closed form that the double-precision steps must equal on the whole domain.
int32_t closed_form(int day, int month, int year) {
    static const int offsets[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int r = year % 4;
    // In a year divisible by 4, year / 4 has already gone up on 1 January, before the leap day has
    // come, so the constant is 1 instead of 2. For 1.1.1900: 693500 + 475 + 4 - 19 + 1 = 693961,
    // and the day makes it 693962.
    int32_t base = 365 * year + year / 4 + year / 400 - year / 100 + (r == 0 ? 1 : 2);
    // The leap day is tested by r alone, so 1900 and 2100 get one too. That is where their extra
    // step at 1 March comes from.
    int offset = offsets[month - 1] + (month > 2 && r == 0 ? 1 : 0);
    return base + day + offset;
}

TEST(DayNumber, EqualsTheClosedFormOverTheFormsRange) {
    // Day 31 is tried in every month, February included: both sides must agree even on dates that
    // don't exist.
    for (int year = 1900; year <= 3000; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day : {1, 15, 28, 31})
                ASSERT_EQ(day_number(static_cast<int16_t>(day), static_cast<int16_t>(month),
                                     static_cast<int16_t>(year)),
                          closed_form(day, month, year))
                    << day << "." << month << "." << year;
}

// Walks every real calendar day and checks that consecutive days differ by one, except for
// the two known places around each year divisible by 100 and not by 400.
TEST(DayNumber, ConsecutiveDaysDifferByOneButForTheCenturyAnomalies) {
    const auto is_leap = [](int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); };
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The walk starts one day before the range, so that 1.1.1900, itself an anomaly, has a
    // predecessor to be compared with.
    int32_t previous = day_number(31, 12, 1899);
    for (int year = 1900; year <= 3000; ++year) {
        const bool anomalous = year % 100 == 0 && year % 400 != 0;
        for (int month = 1; month <= 12; ++month) {
            const int length = month == 2 && is_leap(year) ? 29 : lengths[month - 1];
            for (int day = 1; day <= length; ++day) {
                const int32_t n = day_number(static_cast<int16_t>(day), static_cast<int16_t>(month),
                                             static_cast<int16_t>(year));
                int expected_step = 1;
                // year / 100 goes up here and takes away a day, so 1 January repeats the number of
                // 31 December. The 2 at 1 March makes up for it, and later dates are in step
                // again.
                if (anomalous && month == 1 && day == 1) expected_step = 0;
                if (anomalous && month == 3 && day == 1) expected_step = 2;
                ASSERT_EQ(n - previous, expected_step) << day << "." << month << "." << year;
                previous = n;
            }
        }
    }
}

struct OverflowCase {
    int16_t day, month, year;
    int16_t expected;
};

TEST(MonthOverflow, Table) {
    // February follows the full century rule here: 29.2.1900 overflows although day_number leaves
    // room for that day. Months of 31 days give 0 even for day 32, as do days of zero or below and
    // months outside 1 to 12.
    const OverflowCase cases[] = {
        {29, 2, 1900, 1},  {29, 2, 2100, 1},  {31, 4, 1991, 1},  {31, 6, 1991, 1}, {31, 9, 1991, 1},
        {31, 11, 1991, 1}, {29, 2, 2000, 0},  {29, 2, 1992, 0},  {30, 2, 1992, 1}, {28, 2, 1991, 0},
        {29, 2, 1991, 1},  {31, 12, 1991, 0}, {32, 1, 1991, 0},  {0, 4, 1991, 0},  {0, 2, 1900, 0},
        {-5, 6, 2000, 0},  {30, 4, 1991, 0},  {40, 13, 1991, 0}, {40, 0, 1991, 0},
    };
    for (const OverflowCase& c : cases)
        EXPECT_EQ(month_overflow(c.day, c.month, c.year), c.expected)
            << c.day << "." << c.month << "." << c.year;
}

}  // namespace

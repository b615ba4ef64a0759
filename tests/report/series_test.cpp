// Series of one request: phases, cycle values, tonus, the calendar walk and the February entry.
#include "report/series.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using calendar::Date;
using report::BioSeries;
using report::compute_series;
using report::cycle_value;
using report::MonthLengths;
using report::weekday_of;

BioSeries series_of(Date birth, Date start, Date end) {
    MonthLengths month_lengths;
    return compute_series(birth, start, end, month_lengths);
}

std::vector<int16_t> days_of(const BioSeries& s) {
    return {s.day_of_month.begin(), s.day_of_month.begin() + s.last_index + 1};
}

TEST(Series, WorkedExample) {
    const BioSeries s = series_of({1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    EXPECT_EQ(s.birth_number, 715877);
    EXPECT_EQ(s.days_lived, 11351);
    EXPECT_EQ(s.days_lived % 33, 32);
    EXPECT_EQ(s.days_lived % 28, 11);
    EXPECT_EQ(s.days_lived % 23, 12);
    EXPECT_EQ(s.birth_weekday, 5);
    EXPECT_EQ(s.start_weekday, 2);
    EXPECT_EQ(s.last_index, 5);

    EXPECT_EQ(s.intellectual[0], -18);
    EXPECT_EQ(s.emotional[0], 62);
    EXPECT_EQ(s.physical[0], -13);
    EXPECT_EQ(s.tonus[0], 10);
    // Phase 33 on day 1 (not 0), then 1 and 2.
    EXPECT_EQ(s.intellectual[1], 0);
    EXPECT_EQ(s.intellectual[2], 18);
    EXPECT_EQ(s.intellectual[3], 37);
    EXPECT_EQ(s.intellectual[4], 54);
    EXPECT_EQ(s.intellectual[5], 69);
    // 31 January: 18 + 22 - 63 = -23, truncated toward zero to -7 (not -8).
    EXPECT_EQ(s.emotional[2], 22);
    EXPECT_EQ(s.physical[2], -63);
    EXPECT_EQ(s.tonus[2], -7);

    EXPECT_EQ(days_of(s), (std::vector<int16_t>{29, 30, 31, 1, 2, 3}));
    EXPECT_EQ(s.month_ends, 1);
    EXPECT_EQ(s.day_after_end, 4);
}

TEST(Series, StartOnTheBirthDateStartsEveryCycleAtZero) {
    const BioSeries s = series_of({7, 5, 1980}, {7, 5, 1980}, {20, 8, 1980});
    EXPECT_EQ(s.days_lived, 0);
    EXPECT_EQ(s.intellectual[0], 0);
    EXPECT_EQ(s.emotional[0], 0);
    EXPECT_EQ(s.physical[0], 0);
    EXPECT_EQ(s.tonus[0], 0);
    // Each cycle is back at zero after its period (phase P stands in for 0).
    EXPECT_EQ(s.intellectual[33], 0);
    EXPECT_EQ(s.emotional[28], 0);
    EXPECT_EQ(s.physical[23], 0);
    EXPECT_EQ(s.emotional[7], 99);
    EXPECT_EQ(s.emotional[21], -99);
    EXPECT_EQ(s.birth_weekday, s.start_weekday);
}

TEST(Series, ValuesRepeatWithTheirPeriodAndTonusIsTheTruncatedMean) {
    const BioSeries s = series_of({1, 1, 1960}, {15, 3, 1991}, {15, 3, 1992});
    ASSERT_EQ(s.last_index, 366);
    for (int i = 0; i <= s.last_index; ++i) {
        const auto k = static_cast<size_t>(i);
        if (i >= 33) {
            EXPECT_EQ(s.intellectual[k], s.intellectual[k - 33]) << i;
        }
        if (i >= 28) {
            EXPECT_EQ(s.emotional[k], s.emotional[k - 28]) << i;
        }
        if (i >= 23) {
            EXPECT_EQ(s.physical[k], s.physical[k - 23]) << i;
        }
        const int sum = s.intellectual[k] + s.emotional[k] + s.physical[k];
        EXPECT_EQ(s.tonus[k], sum / 3) << i;
        EXPECT_EQ(s.intellectual[k],
                  cycle_value(static_cast<int16_t>((s.days_lived + i) % 33), 33));
    }
}

// Each cycle's phase walks s, s + 1, ..., P, 1, 2, ...; every day's value is cycle_value of that
// phase, also when the start lies before the birth (never accepted) and the phases begin below 0.
TEST(Series, EveryDayIsTheCycleValueOfItsPhase) {
    const struct {
        Date birth, start, end;
    } cases[] = {
        {{1, 1, 1960}, {15, 3, 1991}, {15, 3, 1992}},
        {{29, 1, 1991}, {29, 1, 1991}, {30, 1, 1992}},
        {{12, 7, 1999}, {1, 1, 1991}, {31, 3, 1991}},  // start 8 years before the birth
        {{2, 1, 1991}, {1, 1, 1991}, {5, 2, 1991}},    // a day before
    };
    for (const auto& c : cases) {
        const BioSeries s = series_of(c.birth, c.start, c.end);
        const int16_t periods[3] = {33, 28, 23};
        const std::array<int16_t, report::max_days>* values[3] = {&s.intellectual, &s.emotional,
                                                                  &s.physical};
        for (int k = 0; k < 3; ++k) {
            auto phase = static_cast<int16_t>(s.days_lived % periods[k]);
            for (int i = 0; i <= s.last_index; ++i) {
                ASSERT_EQ((*values[k])[static_cast<size_t>(i)], cycle_value(phase, periods[k]))
                    << "day " << i << " of cycle " << periods[k] << ", lived " << s.days_lived;
                if (phase >= periods[k]) phase = 0;
                ++phase;
            }
        }
    }
}

TEST(CycleValue, StaysWithinNinetyNineAndHitsTheKnownPoints) {
    for (int16_t period : {int16_t{23}, int16_t{28}, int16_t{33}}) {
        EXPECT_EQ(cycle_value(0, period), 0);
        EXPECT_EQ(cycle_value(period, period), 0);
        for (int16_t p = 0; p <= period; ++p) {
            EXPECT_GE(cycle_value(p, period), -99) << p << "/" << period;
            EXPECT_LE(cycle_value(p, period), 99) << p << "/" << period;
        }
    }
    EXPECT_EQ(cycle_value(7, 28), 99);
    EXPECT_EQ(cycle_value(21, 28), -99);
    EXPECT_EQ(cycle_value(14, 28), 0);
    // Truncation toward zero on both sides: 100 sin(2 pi 32/33) = -18.9..., 100 sin(2 pi/33)
    // = 18.9...
    EXPECT_EQ(cycle_value(32, 33), -18);
    EXPECT_EQ(cycle_value(1, 33), 18);
}

TEST(WeekdayOf, CountsFromSunday) {
    EXPECT_EQ(weekday_of(727200), 2);  // 1 January 1991, Tuesday
    EXPECT_EQ(weekday_of(715877), 5);  // 1 January 1960, Friday
    for (int32_t n = 727200; n < 727200 + 21; ++n) {
        EXPECT_EQ(weekday_of(n), (2 + (n - 727200)) % 7) << n;
    }
}

struct WalkCase {
    const char* what;
    Date start, end;
    int16_t february_before;
    std::vector<int16_t> days;
    int16_t month_ends, day_after_end, february_after;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class CalendarWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(CalendarWalk, StepsThroughTheMonths) {
    const WalkCase& c = GetParam();
    MonthLengths month_lengths;
    month_lengths.set_february(c.february_before);
    const BioSeries s = compute_series({1, 1, 1900}, c.start, c.end, month_lengths);
    EXPECT_EQ(days_of(s), c.days);
    EXPECT_EQ(s.month_ends, c.month_ends);
    EXPECT_EQ(s.day_after_end, c.day_after_end);
    EXPECT_EQ(month_lengths[1], c.february_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalendarWalk,
    testing::Values(
        // 1900 is no leap year; its day numbers also jump by 2 over 1 March, so the walk
        // covers one day more than the calendar distance.
        WalkCase{"Feb1900", {27, 2, 1900}, {2, 3, 1900}, 29, {27, 28, 1, 2, 3}, 1, 4, 28},
        WalkCase{"Feb1992", {27, 2, 1992}, {2, 3, 1992}, 28, {27, 28, 29, 1, 2}, 1, 3, 29},
        WalkCase{"Feb2000", {27, 2, 2000}, {2, 3, 2000}, 28, {27, 28, 29, 1, 2}, 1, 3, 29},
        WalkCase{
            "Feb1991AfterALeapYear", {27, 2, 1991}, {2, 3, 1991}, 29, {27, 28, 1, 2}, 1, 3, 28},
        // A start on the 29th ends February whatever the entry holds, and leaves it alone.
        WalkCase{"From29thWith28", {29, 2, 1996}, {2, 3, 1996}, 28, {29, 1, 2}, 1, 3, 28},
        WalkCase{"From29thWith29", {29, 2, 1996}, {2, 3, 1996}, 29, {29, 1, 2}, 1, 3, 29},
        // A walk that passes no 28 February keeps the entry it found.
        WalkCase{"NoFebruaryKeepsIt", {1, 4, 1993}, {5, 4, 1993}, 29, {1, 2, 3, 4, 5}, 0, 6, 29},
        WalkCase{"EndsOnTheLastDay", {28, 3, 1991}, {31, 3, 1991}, 28, {28, 29, 30, 31}, 1, 1, 28},
        WalkCase{"ThirtyDaysOfAThirtyOneDayMonth",
                 {1, 1, 1991},
                 {30, 1, 1991},
                 28,
                 {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
                 0,
                 31,
                 28},
        WalkCase{"NewYear", {30, 12, 1991}, {2, 1, 1992}, 28, {30, 31, 1, 2}, 1, 3, 28},
        // The end-year rule cuts this accepted period to two days.
        WalkCase{"EndYearRule", {31, 12, 1990}, {1, 1, 1992}, 28, {31, 1}, 1, 2, 28}),
    [](const testing::TestParamInfo<WalkCase>& case_info) {
        return std::string(case_info.param.what);
    });

// After 31 December the year grows, so the next 28 February is judged by 1992.
TEST(CalendarWalk, NewYearThenFebruaryOfALeapYear) {
    MonthLengths month_lengths;
    const BioSeries s = compute_series({1, 1, 1960}, {20, 12, 1991}, {5, 3, 1992}, month_lengths);
    EXPECT_EQ(month_lengths[1], 29);
    // 20..31 December (12 days), 31 of January, then 1..29 February and 1..5 March.
    ASSERT_EQ(s.last_index, 12 + 31 + 29 + 5 - 1);
    EXPECT_EQ(s.day_of_month[12 + 31 + 28], 29);
    EXPECT_EQ(s.day_of_month[12 + 31 + 29], 1);
    EXPECT_EQ(s.month_ends, 3);
    EXPECT_EQ(s.day_after_end, 6);
}

struct EndYearCase {
    const char* what;
    Date start, end;
    Date computed_end;
    int16_t last_index;
};

void PrintTo(const EndYearCase& c, std::ostream* os) { *os << c.what; }

class EndYearRule : public testing::TestWithParam<EndYearCase> {};

TEST_P(EndYearRule, ReplacesTheEndYear) {
    const EndYearCase& c = GetParam();
    const BioSeries s = series_of({1, 1, 1900}, c.start, c.end);
    EXPECT_EQ(s.end_number, calendar::day_number(c.computed_end));
    EXPECT_EQ(s.last_index, c.last_index);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndYearRule,
    testing::Values(
        EndYearCase{"TwoYearsLater", {31, 12, 1990}, {1, 1, 1992}, {1, 1, 1991}, 1},
        // 1 January 2100 shares its day number with 31 December 2099, so this 367-day span
        // is accepted and then cut back to 1 January 2099.
        EndYearCase{"Before2100", {30, 12, 2098}, {1, 1, 2100}, {1, 1, 2099}, 2},
        // A later end month takes the start year itself.
        EndYearCase{"LaterEndMonth", {1, 1, 1990}, {1, 2, 1992}, {1, 2, 1990}, 31},
        EndYearCase{"NextYearIsKept", {31, 12, 1990}, {31, 12, 1991}, {31, 12, 1991}, 365},
        EndYearCase{"SameYearIsKept", {1, 1, 1992}, {31, 12, 1992}, {31, 12, 1992}, 365}),
    [](const testing::TestParamInfo<EndYearCase>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(Series, TheLongestPeriodHoldsAll367Days) {
    const BioSeries s = series_of({29, 2, 1960}, {15, 3, 1991}, {15, 3, 1992});
    ASSERT_EQ(s.last_index, 366);
    EXPECT_EQ(s.day_of_month[0], 15);
    EXPECT_EQ(s.day_of_month[366], 15);
    EXPECT_EQ(s.day_of_month[365], 14);
    EXPECT_EQ(s.month_ends, 12);
    EXPECT_EQ(s.day_after_end, 16);
    EXPECT_EQ(s.intellectual[366],
              cycle_value(static_cast<int16_t>((s.days_lived + 366) % 33), 33));
}

TEST(Series, TheFebruaryEntryCarriesOverBetweenRequests) {
    MonthLengths run;
    compute_series({1, 1, 1960}, {20, 2, 1992}, {5, 3, 1992}, run);
    EXPECT_EQ(run[1], 29);
    // The second request passes no 28 February: the entry stays as the first one left it,
    // though 1993 has a 28-day February; the series itself does not depend on it.
    const BioSeries second = compute_series({1, 1, 1960}, {1, 4, 1993}, {30, 4, 1993}, run);
    EXPECT_EQ(run[1], 29);
    MonthLengths fresh;
    const BioSeries alone = compute_series({1, 1, 1960}, {1, 4, 1993}, {30, 4, 1993}, fresh);
    EXPECT_EQ(fresh[1], 28);
    EXPECT_EQ(days_of(second), days_of(alone));
    EXPECT_EQ(second.intellectual, alone.intellectual);
    // Every other month keeps its length.
    const int16_t expected[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < 12; ++m) EXPECT_EQ(run[m], expected[m]) << m;
}

TEST(Series, OutOfRangeRequestsStayInsideTheArrays) {
    // Never accepted by the form; the series must still not write past its arrays.
    const BioSeries longer = series_of({1, 1, 1960}, {1, 1, 1991}, {31, 12, 1992});
    EXPECT_GT(longer.last_index, 366);
    const BioSeries backwards = series_of({1, 1, 1960}, {1, 6, 1991}, {1, 1, 1991});
    EXPECT_LT(backwards.last_index, 0);
    const BioSeries no_month = series_of({1, 1, 1960}, {1, 0, 1991}, {1, 2, 1991});
    EXPECT_GE(no_month.last_index, 0);
}

}  // namespace

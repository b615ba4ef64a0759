// One request with no screen: the form's refusals in its words, and the report and chart
// exactly as an interactive run's first request makes them (the goldens that run is held to).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "app/single_request.h"
#include "calendar/calendar.h"
#include "golden.h"
#include "host/batch/batch_host.h"
#include "png.h"

namespace {

using calendar::Date;
using test_support::Golden;

std::string field(const std::string& cp866) { return cp866 + std::string(24 - cp866.size(), ' '); }

struct Made {
    std::string report;
    std::vector<uint8_t> chart_png;
};

// What the command line does with an accepted request, the chart kept as with --chart.
Made make(const std::string& name, const Date& birth, const Date& start, const Date& end) {
    pc::Machine machine(pc::Machine::Options{.mouse_driver = false, .ega_adapter = true});
    host::batch::BatchHost host;
    machine.set_host(&host);
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    app::make_single_report(machine, nullptr, name.c_str(), birth, start, end, stream);
    std::fclose(stream);
    Made made{std::string(bytes, size), host.chart_png()};
    std::free(bytes);
    machine.set_host(nullptr);
    return made;
}

// What the command line does with an accepted request whose chart is not kept.
std::string report_alone(const std::string& name, const Date& birth, const Date& start,
                         const Date& end) {
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    app::write_single_report(name.c_str(), birth, start, end, stream);
    std::fclose(stream);
    std::string report(bytes, size);
    std::free(bytes);
    return report;
}

struct GoldenCase {
    const char* stem;
    std::string name;
    Date birth, start, end;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.stem; }

class ReportGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(ReportGolden, IsTheFirstRequestOfAnInteractiveRun) {
    const GoldenCase& c = GetParam();
    ASSERT_EQ(app::refusal_of(c.birth, c.start, c.end), "");
    const Made made = make(c.name, c.birth, c.start, c.end);
    const std::string golden = test_support::golden_path("report", std::string(c.stem) + ".tab");
    EXPECT_EQ(test_support::compare_with_golden(golden, made.report, Golden::theirs), "");
    // With no chart kept, the report alone is the same to the byte.
    EXPECT_EQ(test_support::compare_with_golden(
                  golden, report_alone(c.name, c.birth, c.start, c.end), Golden::theirs),
              "");
    // Every report's chart was drawn and kept.
    const auto chart = test_support::decode_png(made.chart_png);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->width, 640);
    EXPECT_EQ(chart->height, 350);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportGolden,
    testing::Values(
        GoldenCase{
            "worked_example", field("John Smith"), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}},
        GoldenCase{
            "within_one_month", field("Anna Berg"), {15, 6, 1975}, {10, 3, 1991}, {20, 3, 1991}},
        GoldenCase{"year_1992", field("John Smith"), {1, 1, 1960}, {1, 1, 1992}, {31, 12, 1992}},
        GoldenCase{"new_year", field("Maria Lopez"), {3, 9, 1982}, {20, 12, 1991}, {10, 1, 1992}},
        GoldenCase{
            "end_year_rule", field("John Smith"), {1, 1, 1960}, {31, 12, 1990}, {1, 1, 1992}},
        GoldenCase{"days_367", field("Leap Born"), {29, 2, 1960}, {15, 3, 1991}, {15, 3, 1992}},
        GoldenCase{
            "spring_2024", field("Olga Smirnova"), {12, 5, 1975}, {20, 3, 2024}, {10, 4, 2024}}),
    [](const testing::TestParamInfo<GoldenCase>& c) { return std::string(c.param.stem); });

TEST(SingleReport, ChartIsTheMonitorsPictureOfTheInteractiveRun) {
    const Made made = make(field("John Smith"), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    const auto chart = test_support::decode_png(made.chart_png);
    ASSERT_TRUE(chart);
    EXPECT_EQ(test_support::compare_with_golden(
                  test_support::golden_path("display", "chart_29jan_3feb_1991.png"), *chart,
                  Golden::theirs),
              "");
    // Sixteen colours at most: a palette of the EGA's, 4 bits a pixel.
    ASSERT_GT(made.chart_png.size(), 26u);
    EXPECT_EQ(made.chart_png[24], 4);
    EXPECT_EQ(made.chart_png[25], 3);
}

TEST(SingleReport, ChartOfThreeWeeksShowsAllFourCurves) {
    const Made made = make(field("Olga Smirnova"), {12, 5, 1975}, {20, 3, 2024}, {10, 4, 2024});
    const auto chart = test_support::decode_png(made.chart_png);
    ASSERT_TRUE(chart);
    std::map<uint32_t, int> count;
    // Inside the curves' area, between the value axis and the day axis's arrow.
    for (int y = 50; y <= 290; ++y) {
        for (int x = 12; x < 580; ++x) ++count[chart->at(x, y)];
    }
    for (const uint32_t curve : {0xFF55FFu, 0x55FF55u, 0xFFFF55u, 0xFF5555u}) {
        EXPECT_GT(count[curve], 200) << std::hex << curve;
    }
}

TEST(SingleReport, RefusedAsTheFormRefuses) {
    struct Case {
        Date birth, start, end;
        const char* refusal;
    };
    const Case cases[] = {
        {{1, 1, 1960}, {3, 2, 1991}, {29, 1, 1991}, "You want calculate negative time period"},
        {{1, 1, 1960}, {3, 2, 1991}, {3, 2, 1991}, "You want calculate negative time period"},
        {{1, 1, 1992},
         {3, 2, 1991},
         {9, 2, 1991},
         "You want calculate time period before birthday"},
        {{29, 2, 1900}, {3, 2, 1991}, {9, 2, 1991}, "This month hasn't so many days"},
        {{1, 1, 1960}, {31, 4, 1991}, {9, 5, 1991}, "This month hasn't so many days"},
        {{1, 1, 1960}, {1, 2, 1991}, {30, 2, 1991}, "This month hasn't so many days"},
        {{1, 1, 1960},
         {1, 1, 1991},
         {3, 1, 1992},
         "You want calculate time period more that one year"},
        // The last failing test decides, as in the dialog.
        {{1, 1, 1960}, {3, 5, 1991}, {31, 4, 1991}, "This month hasn't so many days"},
        // Parts the form keeps its focus on, in its editing order.
        {{32, 1, 1960},
         {1, 1, 1991},
         {3, 1, 1991},
         "the birth date: the day 32 is not one of 1 to 31"},
        {{1, 0, 1960},
         {1, 1, 1991},
         {3, 1, 1991},
         "the birth date: the month 0 is not one of 1 to 12"},
        {{1, 1, 1960},
         {1, 1, 1899},
         {3, 1, 1991},
         "the first day: the year 1899 is not one of 1900 to 3000"},
        {{1, 1, 1960},
         {1, 1, 1991},
         {3, 13, 3001},
         "the last day: the month 13 is not one of 1 to 12"},
        {{1, 1, 1960},
         {1, 1, 1991},
         {3, 1, 32767},
         "the last day: the year 32767 is not one of 1900 to 3000"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::refusal_of(c.birth, c.start, c.end), c.refusal);
    // The bounds themselves are taken.
    EXPECT_EQ(app::refusal_of({1, 1, 1900}, {1, 1, 1900}, {2, 1, 1900}), "");
    EXPECT_EQ(app::refusal_of({31, 12, 2999}, {1, 1, 3000}, {31, 12, 3000}), "");
    EXPECT_EQ(app::refusal_of({1, 1, 1960}, {1, 1, 1991}, {2, 1, 1992}), "");  // 366 days
}

// The host has nobody to press a key: only the chart's one wait is answered.
TEST(SingleReport, AWaitForAKeyElsewhereIsAFaultNotAHang) {
    pc::Machine machine;
    host::batch::BatchHost host;
    machine.set_host(&host);
    EXPECT_THROW(machine.get_key(), std::logic_error);  // in text mode
    machine.sleep_seconds(4);                           // a pause passes at once
    EXPECT_EQ(host.now_ms(), 4000);
    machine.set_host(nullptr);
}

}  // namespace

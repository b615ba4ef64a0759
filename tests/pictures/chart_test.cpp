// Tests of the biorhythm chart: what it draws (call log) and how it looks (pixels, golden).
#include "pictures/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "golden.h"
#include "host/scripted/scripted_host.h"
#include "logged_graphics.h"
#include "report/series.h"

namespace {

using calendar::Date;
using graph::Call;

constexpr char name_24[] = "John Smith              ";
const Date birth{1, 1, 1960};

struct Text {
    int x;
    int y;
    std::string text;
    int colour;
    bool operator==(const Text&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Text& t) {
    return os << "(" << t.x << ", " << t.y << ", \"" << t.text << "\", colour " << t.colour << ")";
}

struct Line {
    int x1, y1, x2, y2;
    bool operator==(const Line&) const = default;
};

bool is_month_name(const std::string& s) {
    return std::any_of(std::begin(calendar::month_names), std::end(calendar::month_names),
                       [&](const char* n) { return s == n; });
}

class ChartTest : public ::testing::Test {
  protected:
    void SetUp() override { machine.set_host(&host); }

    // Computes the series of the request and draws its chart, answering the key with Space.
    void chart(const Date& start, const Date& end, const char* name = name_24) {
        series = report::compute_series(birth, start, end, lengths);
        if (host.script_done()) host.key(' ');
        pictures::draw_chart(machine, bgi, name, start, series, lengths);
    }

    std::vector<const Call*> calls_named(graph::Operation operation) const {
        std::vector<const Call*> out;
        for (const Call& c : bgi.calls())
            if (c.operation == operation) out.push_back(&c);
        return out;
    }
    std::vector<Text> texts() const {
        std::vector<Text> out;
        for (const Call* c : calls_named(graph::Operation::outtextxy))
            out.push_back({c->arguments[0], c->arguments[1], c->text, c->colour});
        return out;
    }
    std::vector<Text> month_name_texts() const {
        std::vector<Text> out;
        for (const Text& t : texts())
            if (is_month_name(t.text)) out.push_back(t);
        return out;
    }
    // The lines drawn in a colour and thickness, in order.
    std::vector<Line> lines(int colour, int thickness) const {
        std::vector<Line> out;
        for (const Call* c : calls_named(graph::Operation::line))
            if (c->colour == colour && c->thickness == thickness)
                out.push_back({c->arguments[0], c->arguments[1], c->arguments[2], c->arguments[3]});
        return out;
    }
    // Day ticks: the short vertical lines through the axis.
    std::vector<int> tick_xs() const {
        std::vector<int> out;
        for (const Call* c : calls_named(graph::Operation::line))
            if (c->arguments[1] == 171 && c->arguments[3] == 168 &&
                c->arguments[0] == c->arguments[2])
                out.push_back(c->arguments[0]);
        return out;
    }
    int frame_right() const {
        for (const Call* c : calls_named(graph::Operation::line))
            if (c->arguments[0] == 0 && c->arguments[1] == 340 && c->arguments[3] == 340)
                return c->arguments[2];
        return -1;
    }
    // The picture as the user saw it while the chart waited for the key.
    const host::scripted::ShownScreen& shown() const { return host.last_shown(); }
    int pixel(int x, int y) const { return shown().pixels[static_cast<size_t>(y * 640 + x)]; }
    int count_in(int colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pixel(x, y) == colour ? 1 : 0;
        return n;
    }

    host::scripted::ScriptedHost host;
    pc::Machine machine;
    test_support::LoggedGraphics bgi{machine};
    report::MonthLengths lengths;
    report::BioSeries series;
};

TEST_F(ChartTest, FiveDaysFromTheTwentyNinthOfJanuary1991) {
    chart({29, 1, 1991}, {3, 2, 1991});
    ASSERT_EQ(series.last_index, 5);

    // Every call, in order, is in the call log golden below; what it cannot show is how the
    // series' values became the curve's points.
    EXPECT_EQ(series.intellectual[5], 88) << "day 5 gets no segment but is converted";
    EXPECT_EQ(series.tonus[0], 157) << "the mean of 191, 96 and 185, not the converted tonus 158";
    EXPECT_FALSE(machine.in_graphics_mode());
    EXPECT_TRUE(host.script_done());

    // On the screen.
    ASSERT_TRUE(shown().graphics);
    EXPECT_EQ(pixel(300, 170), 15);                  // day axis
    EXPECT_EQ(pixel(625, 200), 15);                  // frame, right side
    EXPECT_EQ(pixel(10, 191), 13);                   // intellectual day 0
    EXPECT_EQ(pixel(470, 106), 13);                  // intellectual day 4
    EXPECT_EQ(pixel(471, 105), 0);                   // and nothing beyond it towards day 5
    EXPECT_EQ(pixel(10, 157), 12);                   // tonus start
    EXPECT_GT(count_in(12, 580, 172, 595, 182), 5);  // red "3"
    EXPECT_GT(count_in(15, 465, 160, 480, 170), 5);  // white "2"
    EXPECT_EQ(count_in(12, 465, 160, 480, 169), 0);
}

TEST_F(ChartTest, TheToLineLeavesRoomForItsNumbers) {
    bgi.initgraph(3, 1, " ");
    bgi.settextstyle(graph::fonts::small, 0, 1);
    const auto w = [&](const char* s) { return bgi.textwidth(s); };
    const int number_x[] = {65, 90, 115};
    const char* widest[] = {"28", "12", "3000"};
    const char* before[] = {"To   ", "To   .  ", "To   .  .     "};
    const char* up_to_gap[] = {"To", "To   .", "To   .  ."};
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(40 + w(up_to_gap[i]), number_x[i]) << i;
        EXPECT_LE(number_x[i] + w(widest[i]), 40 + w(before[i])) << i;
    }
    EXPECT_LE(40 + w("To   .  .     you live"), 230);
    EXPECT_LE(230 + w("400000"), 270 + w(" "));
}

TEST_F(ChartTest, MonthNamesOfLongerPeriods) {
    struct Case {
        Date start;
        Date end;
        int width;
        std::vector<Text> names;
    };
    const Case cases[] = {
        {{15, 1, 1991},
         {20, 4, 1991},
         584,
         {{26, 190, " January ", 15},
          {158, 150, " February", 15},
          {336, 190, "  March  ", 15},
          {488, 150, "  April  ", 15}}},
        // January keeps its row but is too short to be named.
        {{25, 1, 1991},
         {20, 4, 1991},
         584,
         {{112, 150, " February", 15}, {311, 190, "  March  ", 15}, {481, 150, "  April  ", 15}}},
        // Ending on the last day of a month: the step for the month after it writes nothing.
        {{15, 1, 1991},
         {31, 3, 1991},
         584,
         {{39, 190, " January ", 15}, {207, 150, " February", 15}, {432, 190, "  March  ", 15}}},
    };
    for (const Case& c : cases) {
        bgi.clear_calls();
        chart(c.start, c.end);
        EXPECT_EQ(frame_right(), c.width + 40);
        EXPECT_EQ(month_name_texts(), c.names);
    }
}

TEST_F(ChartTest, DayScaleAndMarksAcrossPeriodLengths) {
    struct Case {
        Date start;
        Date end;
        int n;
        int width;
        std::vector<int> marked_days;  // empty: every day
    };
    std::vector<int> every_11th;
    for (int d = 1; d <= 364; d += 11) every_11th.push_back(d);
    every_11th.push_back(366);
    std::vector<int> every_3rd;
    for (int d = 1; d <= 94; d += 3) every_3rd.push_back(d);
    every_3rd.push_back(95);
    const Case cases[] = {
        {{1, 1, 1991}, {2, 1, 1991}, 1, 585, {}},
        {{1, 1, 1991}, {31, 1, 1991}, 30, 584, {}},
        {{1, 1, 1991}, {1, 2, 1991}, 31, 585, {}},
        {{15, 1, 1991}, {20, 4, 1991}, 95, 584, every_3rd},
        {{1, 1, 1991}, {2, 1, 1992}, 366, 584, every_11th},
    };
    for (const Case& c : cases) {
        bgi.clear_calls();
        chart(c.start, c.end);
        ASSERT_EQ(series.last_index, c.n);
        const float s = static_cast<float>(575.0 / c.n);
        EXPECT_EQ(frame_right(), c.width + 40) << "n " << c.n;
        std::vector<int> days = c.marked_days;
        if (days.empty())
            for (int d = 1; d <= c.n; ++d) days.push_back(d);
        std::vector<int> xs;
        for (int d : days) xs.push_back(static_cast<int>(static_cast<double>(s) * d) + 10);
        EXPECT_EQ(tick_xs(), xs) << "n " << c.n;
        EXPECT_EQ(tick_xs().back(), c.width) << "the last day lies at W";
        // Each curve: a legend line and n - 1 segments.
        for (int colour : {13, 10, 14})
            EXPECT_EQ(lines(colour, 1).size(), static_cast<size_t>(c.n)) << c.n;
    }
}

TEST_F(ChartTest, PeriodsWithinOneOrTwoMonthsNameEachMonthOnceInsideTheChart) {
    struct Case {
        Date start;
        Date end;
        std::vector<Text> names;
    };
    const Case cases[] = {
        // One month: centred over the whole day axis.
        {{1, 1, 1991}, {2, 1, 1991}, {{265, 190, " January ", 15}}},
        {{5, 3, 1991}, {25, 3, 1991}, {{265, 190, "  March  ", 15}}},
        // Ends on the last day of its month: the month after has no days here.
        {{1, 1, 1991}, {31, 1, 1991}, {{265, 190, " January ", 15}}},
        // Two months, each over its own days: 11 of January, 10 of February.
        {{20, 1, 1991}, {10, 2, 1991}, {{128, 190, " January ", 15}, {415, 150, " February", 15}}},
        // A long first part leaves February one day; its name stays inside the day axis.
        {{3, 1, 1991}, {1, 2, 1991}, {{255, 190, " January ", 15}, {531, 150, " February", 15}}},
    };
    for (const Case& c : cases) {
        bgi.clear_calls();
        chart(c.start, c.end);
        ASSERT_LE(series.month_ends, 1);
        EXPECT_EQ(month_name_texts(), c.names) << c.start.day << "." << c.start.month;
        for (const Text& t : month_name_texts()) {
            EXPECT_GE(t.x, 10);
            EXPECT_LE(t.x + 64, frame_right() - 30);
        }
    }
}

TEST_F(ChartTest, WithoutAGraphicsAdapterTheProgramEndsWithTheLibraryMessage) {
    pc::Machine plain(pc::Machine::Options{.mouse_driver = true, .ega_adapter = false});
    host::scripted::ScriptedHost plain_host;
    plain_host.key(' ');
    plain.set_host(&plain_host);
    test_support::LoggedGraphics plain_bgi(plain);
    report::BioSeries s = report::compute_series(birth, {29, 1, 1991}, {3, 2, 1991}, lengths);
    try {
        pictures::draw_chart(plain, plain_bgi, name_24, {29, 1, 1991}, s, lengths);
        FAIL() << "draw_chart returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.status, 255);
    }
    EXPECT_EQ(plain_host.written_stdout(),
              "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
    ASSERT_EQ(plain_bgi.calls().size(), 2u);
    EXPECT_EQ(plain_bgi.calls()[1].operation, graph::Operation::setbkcolor);
    EXPECT_FALSE(plain_host.script_done()) << "no key was read";
    EXPECT_EQ(plain.video_mode(), pc::video_modes::text_80x25_colour);
}

TEST_F(ChartTest, AnExtendedKeyEndsTheChartWithItsScanCode) {
    host.extended(59).type("n");
    chart({29, 1, 1991}, {3, 2, 1991});
    EXPECT_FALSE(machine.in_graphics_mode());
    EXPECT_EQ(machine.keys_buffered(), 0u);
    EXPECT_EQ(machine.get_key(), 'n') << "the scan code must not be left for the next read";
}

// The whole call log of the worked example, in order: every operation, argument, text,
// colour, style and thickness. The golden was checked line by line against the chart's
// drawing order by hand; a mismatch writes the actual log beside it.
TEST_F(ChartTest, CallLogOfTheWorkedExampleInDrawingOrder) {
    chart({29, 1, 1991}, {3, 2, 1991});
    std::string log;
    for (const Call& c : bgi.calls()) {
        log += std::string(graph::operation_name(c.operation)) + "(";
        for (int a : c.arguments) log += std::to_string(a) + ",";
        log += ") \"" + c.text + "\" col" + std::to_string(c.colour) + " st" +
               std::to_string(c.linestyle) + " th" + std::to_string(c.thickness) + "\n";
    }
    const std::string golden =
        std::string(BIORHYTHM_SOURCE_DIR) + "/tests/golden/chart/calls_29jan_3feb_1991.txt";
    const auto expected = test_support::read_file(golden);
    ASSERT_TRUE(expected.has_value()) << golden;
    if (std::string(expected->begin(), expected->end()) != log) {
        const std::string actual = golden.substr(0, golden.size() - 4) + ".actual.txt";
        test_support::write_file(actual, std::vector<uint8_t>(log.begin(), log.end()));
        ADD_FAILURE() << "call log differs from " << golden << "; actual written to " << actual
                      << " (copy it over the golden to accept it)";
    }
}

TEST_F(ChartTest, GoldenPictureOfFifteenthOfJanuaryToTwentiethOfApril1991) {
    chart({15, 1, 1991}, {20, 4, 1991}, "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2  John Smith   ");
    ASSERT_TRUE(shown().graphics);
    uint8_t palette[16];
    std::copy(shown().palette.begin(), shown().palette.end(), palette);
    const test_support::RgbImage image = test_support::ega_image(shown().pixels, palette, 640, 350);
    const std::string problem = test_support::compare_with_golden(
        test_support::golden_path("chart", "chart_15jan_20apr_1991.png"), image);
    EXPECT_TRUE(problem.empty()) << problem;
}

}  // namespace

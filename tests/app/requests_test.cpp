// Requests: values held in their field, blank fields, the six checks and their dialog, accepted
// requests with report and chart, and the ways a run ends.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include "app/program.h"
#include "golden.h"
#include "platform/machine/hardware.h"
#include "platform/machine/rasterizer.h"
#include "scenario.h"

namespace {

using namespace scenario;
using calendar::Date;

std::string cells_text(const host::ShownScreen& s, int row, int column, int n) {
    return s.row_text(row).substr(static_cast<size_t>(column), static_cast<size_t>(n));
}

bool is_form(const host::ShownScreen& s) {
    return !s.graphics && cells_text(s, 11, 5, 10) == "Your name:" && s.attr_at(5, 12) != 0xCD &&
           s.attr_at(4, 15) != 0x21;
}

using Requests = Run;

// The screen drawn by the rasterizer, compared with tests/golden/display/<name>.
void expect_picture(const std::string& name, const host::ShownScreen& screen) {
    test_support::RgbImage image{pc::ega::width, pc::ega::height, {}};
    pc::rasterize(screen.display(), true, image.pixels);
    const std::string problem =
        test_support::compare_with_golden(test_support::golden_path("display", name), image);
    EXPECT_TRUE(problem.empty()) << problem;
}

// ---- values outside their range

struct HeldCase {
    int rights;  // fields passed from the name line, each given the value 1
    const char* value;
    Cell field;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.value << " at " << c.field; }

class Held : public Run, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(Held, ArrowsF1AndEnterOnlyRestartTheField) {
    const HeldCase& c = GetParam();
    for (int i = 1; i < c.rights; ++i) ext(scan::right).type("1");
    ext(scan::right).type(c.value);
    std::vector<int> marks;
    for (uint8_t key : {scan::down, scan::up, scan::left, scan::right, scan::f1}) {
        ext(key);
        marks.push_back(mark());
    }
    enter();
    marks.push_back(mark());
    motion(0, 41);
    marks.push_back(mark());
    presses(1);
    marks.push_back(mark());
    esc();  // from the field that still holds the value
    EXPECT_EQ(run(), 0);
    for (int k : marks) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(is_form(at(k)));
        EXPECT_EQ(cursor(at(k)), c.field);
        EXPECT_EQ(cells_text(at(k), c.field.row, c.field.column, static_cast<int>(strlen(c.value))),
                  c.value);
    }
    EXPECT_EQ(m->display_start_cell(), 0);
    EXPECT_EQ(result_file(), "");
}

INSTANTIATE_TEST_SUITE_P(Values, Held,
                         ::testing::Values(HeldCase{1, "0", {14, 12}}, HeldCase{1, "32", {14, 12}},
                                           HeldCase{1, "-1", {14, 12}}, HeldCase{2, "13", {14, 21}},
                                           HeldCase{2, "0", {14, 21}}, HeldCase{2, "-5", {14, 21}},
                                           HeldCase{3, "1899", {14, 29}},
                                           HeldCase{3, "3001", {14, 29}},
                                           HeldCase{3, "-999", {14, 29}}));

TEST_F(Requests, ScanCodeOfARefusedKeyIsNotTakenAsTheNextKey) {
    ext(scan::right).type("0");
    ext(scan::down);  // refused: the day 0 is held
    ext(0x1B);        // Alt+]: its scan code is the code of Esc
    type("5");
    ext(scan::right);
    const int moved = mark();
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(cursor(at(moved)), (Cell{14, 21}));
}

TEST_F(Requests, ABlankFieldTakesTheValueLastParsed) {
    type("Blank Month");
    ext(scan::right).type("5");
    ext(scan::right);  // the month is left blank: it takes the 5 of the day
    ext(scan::right);
    const int on_year = mark();
    type("1960");
    ext(scan::right);  // the day of the start is left blank: it takes 1960 and is refused
    const int held = mark();
    ext(scan::right);
    const int still_held = mark();
    type("29");
    ext(scan::right).type("1");
    ext(scan::right).type("1991");
    ext(scan::right).type("3");
    ext(scan::right).type("2");
    ext(scan::right).type("1991");
    enter();
    type(" ");  // leaves the chart
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(cursor(at(on_year)), (Cell{14, 29}));
    EXPECT_EQ(cells_text(at(on_year), 14, 21, 2), "  ");
    EXPECT_EQ(cursor(at(held)), (Cell{17, 12}));
    EXPECT_EQ(cursor(at(still_held)), (Cell{17, 12}));
    EXPECT_NE(result_file().find("Blank Month" + std::string(13, ' ') + " - You was born at "),
              std::string::npos);
    EXPECT_NE(result_file().find(" 5.5.1960 or "), std::string::npos);
}

// ---- the six checks

struct CheckCase {
    const char* what;
    Date birth, start, end;
    int code;          // 0 accepted
    Cell focus_after;  // where the editor opens once the dialog is closed
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

const char* message_of(int code) {
    switch (code) {
        case 1:
            return "You want calculate negative time period";
        case 2:
            return "You want calculate time period before birthday";
        case 6:
            return "You want calculate time period more that one year";
        default:
            return "This month hasn't so many days";
    }
}

int column_of(int code) {
    switch (code) {
        case 1:
            return 19;
        case 2:
            return 16;
        case 6:
            return 17;
        default:
            return 21;
    }
}

class Check : public Run, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Check, RefusedWithItsMessageUntilSpace) {
    const CheckCase& c = GetParam();
    request("Checked", c.birth, c.start, c.end);
    const int before = mark();
    presses(3);  // several presses between two polls are one Enter
    const int dialog = mark();
    type("x\r");
    ext(scan::f1);
    const int still = mark();
    type(" ");
    const int after = mark();
    esc();
    EXPECT_EQ(run(), 0);

    for (int k : {dialog, still}) {
        const host::ShownScreen& s = at(k);
        SCOPED_TRACE(k);
        const std::string message = message_of(c.code);
        EXPECT_EQ(cells_text(s, 5, column_of(c.code), static_cast<int>(message.size())), message);
        EXPECT_EQ(cells_text(s, 5, column_of(c.code) - 1, 1), " ");
        EXPECT_EQ(cells_text(s, 7, 22, 26), " To continue press <SPASE>");
        for (int r = 4; r <= 6; ++r) {
            EXPECT_EQ(s.attr_at(r, 12), 0xCD);
            EXPECT_EQ(s.attr_at(r, 66), 0xCD);
            EXPECT_NE(s.attr_at(r, 67), 0xCD);
        }
        EXPECT_EQ(cells_text(s, 14, 8, 4), "Day:");  // the form around the box
    }
    EXPECT_TRUE(is_form(at(after)));
    EXPECT_EQ(cursor(at(after)), c.focus_after);
    // The form's texts are back as they were when Enter was pressed.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(at(after).row_text(r), at(before).row_text(r)) << r;
    EXPECT_EQ(result_file(), "");
}

constexpr Cell end_year{19, 29};

INSTANTIATE_TEST_SUITE_P(
    Codes, Check,
    ::testing::Values(
        CheckCase{"start equal to end", {1, 1, 1960}, {29, 1, 1991}, {29, 1, 1991}, 1, end_year},
        CheckCase{"start after end", {1, 1, 1960}, {3, 2, 1991}, {29, 1, 1991}, 1, end_year},
        CheckCase{"birth after start", {1, 2, 1991}, {29, 1, 1991}, {3, 2, 1991}, 2, end_year},
        CheckCase{"29 February 1900 born", {29, 2, 1900}, {29, 1, 1991}, {3, 2, 1991}, 3, {14, 12}},
        CheckCase{"31 April as start", {1, 1, 1960}, {31, 4, 1991}, {3, 5, 1991}, 4, {17, 12}},
        CheckCase{"start after an end of 31 April",
                  {1, 1, 1960},
                  {5, 5, 1991},
                  {31, 4, 1991},
                  5,
                  {19, 12}},
        CheckCase{"367 days", {1, 1, 1960}, {1, 1, 1991}, {3, 1, 1992}, 6, end_year},
        CheckCase{"birth after start and 367 days",
                  {1, 1, 1995},
                  {1, 1, 1991},
                  {3, 1, 1992},
                  6,
                  end_year},
        CheckCase{"31 June born, start after end",
                  {31, 6, 1960},
                  {5, 5, 1991},
                  {1, 5, 1991},
                  3,
                  {14, 12}}));

TEST_F(Requests, AfterAMonthErrorTheDayOpensAndTheDatePartStillCounts) {
    request("Month Error", {1, 1, 1960}, {5, 5, 1991}, {31, 4, 1991});
    enter();
    type(" ");
    const int on_day = mark();
    ext(scan::right);  // the date part is still the year's: Right goes on to the name line
    const int moved = mark();
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(cursor(at(on_day)), (Cell{19, 12}));
    EXPECT_EQ(cursor(at(moved)), (Cell{11, 15}));
}

// ---- accepted requests

struct Accepted : Run {
    // The chart waits for its key with the graphics screen shown.
    void expect_chart(const host::ShownScreen& s) {
        ASSERT_TRUE(s.graphics);
        size_t drawn = 0;
        for (uint8_t p : s.pixels) drawn += p != 0 ? 1 : 0;
        EXPECT_GT(drawn, 1000u);
    }
};

TEST_F(Accepted, WorkedExampleWritesItsReportShowsTheChartAndBringsTheFormBack) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    const int before = mark();
    enter();
    const int chart = mark();
    type(" ");
    const int back = mark();
    esc();
    EXPECT_EQ(run(), 0);

    expect_chart(at(chart));
    // The intellectual curve starts at (10, 191); day 1 lies at x 125 on the day axis.
    EXPECT_NE(at(chart).pixels[191 * 640 + 10], 0);
    const host::ShownScreen& form = at(back);
    EXPECT_TRUE(is_form(form));
    EXPECT_EQ(cursor(form), end_year);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(form.row_text(r), at(before).row_text(r)) << r;
        for (int c = 0; c < 80; ++c) {
            if (r == 19 && c >= 29 && c <= 32) continue;  // the editor opens at the field's start
            EXPECT_EQ(form.attr_at(r, c), at(before).attr_at(r, c)) << r << "," << c;
        }
    }
    expect_golden(golden_path("report", "worked_example.tab"), result_file(),
                  test_support::Golden::theirs);
    // The monitor's pictures of both, as the window and the browser show them.
    expect_picture("form_worked_example.png", form);
    expect_picture("chart_29jan_3feb_1991.png", at(chart));
}

TEST_F(Accepted, TwoRequestsFollowEachOtherInTheFile) {
    const std::string ivan = "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2";
    request(ivan, {12, 4, 1961}, {20, 2, 1992}, {5, 3, 1992});
    enter();
    // An extended key ends the chart with its scan code; the form comes back untouched.
    ext(scan::f1);
    const int back = mark();
    ext(scan::right);  // from the year of the end to the name line
    request("", {1, 1, 1900}, {29, 2, 1996}, {31, 3, 1996});
    enter();
    type("q");
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(is_form(at(back)));
    EXPECT_EQ(cursor(at(back)), end_year);
    expect_golden(golden_path("report", "two_requests.tab"), result_file(),
                  test_support::Golden::theirs);
}

// Leaving the chart with an extended key must not leave its scan code for the form: Right
// would type "M" over the name, and Alt+] (scan code 27) would read as Esc and end the run.
TEST_F(Accepted, AnExtendedKeyLeavingTheChartReachesNothingElse) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    ext(scan::right);  // to the name line
    enter();
    ext(scan::right);
    const int back = mark();
    enter();
    ext(27);
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(h.script_done()) << "the run ended before the last Esc";
    EXPECT_EQ(at(back).row_text(11).substr(15, 24), "John Smith              ");
    const std::string file = result_file();
    size_t reports = 0;
    for (size_t at = file.find("You was born"); at != std::string::npos;
         at = file.find("You was born", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u);
}

TEST_F(Accepted, BoundaryRequestsAreAccepted) {
    const CheckCase cases[] = {
        {"birth on the start day", {29, 1, 1991}, {29, 1, 1991}, {3, 2, 1991}, 0, end_year},
        {"366 days", {1, 1, 1960}, {1, 1, 1991}, {2, 1, 1992}, 0, end_year},
        {"29 February 2000 born", {29, 2, 2000}, {1, 3, 2000}, {2, 3, 2000}, 0, end_year},
    };
    int reports = 0;
    std::vector<int> charts;
    for (const CheckCase& c : cases) {
        request(c.what, c.birth, c.start, c.end);
        enter();
        charts.push_back(mark());
        type(" ");
        ext(scan::right);
        ++reports;
    }
    esc();
    EXPECT_EQ(run(), 0);
    for (int k : charts) EXPECT_TRUE(at(k).graphics) << k;
    const std::string file = result_file();
    const std::string dashes(179, '-');
    size_t count = 0;
    for (size_t at_ = file.find(dashes + "\r\n"); at_ != std::string::npos;
         at_ = file.find(dashes + "\r\n", at_ + 1))
        ++count;
    EXPECT_EQ(count, 2u * reports);  // each report begins and ends with its line of dashes
    EXPECT_NE(file.find("TO 29.1.1991 YOU LIVE 0 DAYS;"), std::string::npos);
}

// ---- how a run ends

TEST_F(Requests, ResultFileThatCannotBeCreatedStopsBeforeTheForm) {
    std::filesystem::create_directory(dir() / "bio.tab");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(h.err.find("\"bio.tab\""), std::string::npos) << h.err;
    EXPECT_NE(h.err.find("Is a directory"), std::string::npos) << h.err;
    for (const host::ShownScreen& s : h.shown()) EXPECT_FALSE(is_form(s));
}

TEST_F(Requests, ResultFileMissingDirectoryIsReported) {
    // The working directory is gone: nothing can be created in it.
    const auto gone = dir() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    EXPECT_EQ(run(), 1);
    EXPECT_NE(h.err.find("cannot create \"bio.tab\": No such file or directory"), std::string::npos)
        << h.err;
}

TEST_F(Requests, ReportThatDoesNotReachTheDiskEndsWithStatusOne) {
    std::filesystem::create_symlink("/dev/full", dir() / "bio.tab");
    request("Disk Full", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    enter();
    type(" ");
    enter();
    type(" ");
    esc();
    EXPECT_EQ(run(), 1);
    EXPECT_NE(h.err.find("\"bio.tab\": No space left on device"), std::string::npos) << h.err;
    // Each report that did not reach the disk is told at once, with the system's reason.
    ASSERT_EQ(h.told().size(), 2u);
    for (const std::string& told : h.told()) {
        EXPECT_NE(told.find("\"bio.tab\""), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with(": No space left on device")) << told;
    }
}

// A file that stops taking bytes partway through a report, as a disk filling up does (the
// file size limit stands in for the disk: the same short write, then a failing one).
struct FullDiskCase {
    const char* name;
    // The room in the file before each request, in reports (-1: as much as it needs).
    std::vector<double> room;
    size_t whole_reports;               // what the file holds at the end
    std::vector<size_t> told_by_chart;  // problems told by the time each chart is shown
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public Run, public ::testing::WithParamInterface<FullDiskCase> {
  protected:
    void SetUp() override {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the limit a write fails with EFBIG instead of the process being killed.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    void set_room(double reports, size_t report_size) {
        rlimit limit = saved_;
        if (reports >= 0) limit.rlim_cur = static_cast<rlim_t>(reports * report_size);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    rlimit saved_{};
};

TEST_P(FullDisk, KeepsOnlyWholeReportsTellsAtOnceAndEndsWithStatusOne) {
    const FullDiskCase& c = GetParam();
    const std::string report = read_bytes(golden_path("report", "worked_example.tab"));
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    for (size_t i = 0; i < c.room.size(); ++i) enter().type(" ");
    esc();
    // Graphics screens: the opening picture, then one chart a request. The room for the next
    // request is made while a chart is shown.
    int pictures = 0;
    bool was_graphics = false;
    std::vector<size_t> told_by_chart;
    h.on_wait = [&](const pc::DisplaySource& display, std::optional<int64_t>) {
        const bool graphics = display.display().graphics;
        if (graphics && !was_graphics && ++pictures > 1) {
            const size_t chart = static_cast<size_t>(pictures - 2);
            told_by_chart.push_back(h.told().size());
            if (chart + 1 < c.room.size()) set_room(c.room[chart + 1], report.size());
        }
        was_graphics = graphics;
    };
    set_room(c.room[0], report.size());
    const int status = run();
    set_room(-1, report.size());

    EXPECT_EQ(status, 1);
    EXPECT_NE(h.err.find("could not write all reports to \"bio.tab\": File too large"),
              std::string::npos)
        << h.err;
    EXPECT_EQ(told_by_chart, c.told_by_chart);
    for (const std::string& told : h.told()) {
        EXPECT_NE(told.find("\"bio.tab\""), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with(": File too large")) << told;
    }
    // Every byte in the file belongs to a whole report.
    std::string whole;
    for (size_t i = 0; i < c.whole_reports; ++i) whole += report;
    const std::string file = result_file();
    EXPECT_EQ(file.size(), whole.size());
    EXPECT_TRUE(file == whole) << "bytes that belong to no whole report";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    ::testing::Values(
        // The last of three requests is cut: nothing was said, and the run ended with 0.
        FullDiskCase{"LastOfThreeCut", {-1, -1, 2.5}, 2, {0, 0, 1}},
        // Room again after the cut one: the later reports are written.
        FullDiskCase{"RoomAgainAfterTheCutOne", {-1, 1.5, -1, -1}, 3, {0, 1, 1, 1}},
        // Cut in its first bytes, or at the very end of the report.
        FullDiskCase{"NoRoomFromTheStart", {0.01, 0.01}, 0, {1, 2}},
        FullDiskCase{"LastByteMissing", {0.9999}, 0, {1}}),
    [](const ::testing::TestParamInfo<FullDiskCase>& param) {
        return std::string(param.param.name);
    });

// A report is on disk while its chart is shown, not only when the file is closed: whatever
// ends the run meanwhile (a kill, a power cut) cannot take it.
TEST_F(Requests, ReportIsInTheFileWhileItsChartIsShown) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    enter();
    type(" ");
    esc();
    std::optional<std::string> during_chart;
    h.on_wait = [&](const pc::DisplaySource& display, std::optional<int64_t> deadline) {
        if (!deadline && !during_chart && display.display().graphics) {
            during_chart = result_file();
        }
    };
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(during_chart);
    expect_golden(golden_path("report", "worked_example.tab"), *during_chart,
                  test_support::Golden::theirs);
}

// The working folder deleted while the program runs takes bio.tab and every report with it:
// that is said, and the run does not end as if all went well.
TEST_F(Requests, ResultFileDeletedDuringTheRunIsSaidAndEndsWithStatusOne) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    enter();
    type(" ");
    esc();
    bool deleted = false;
    h.on_wait = [&](const pc::DisplaySource& display, std::optional<int64_t> deadline) {
        if (!deadline && !deleted && display.display().graphics) {
            std::filesystem::remove(dir() / "bio.tab");
            deleted = true;
        }
    };
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(deleted);
    EXPECT_NE(h.err.find("\"bio.tab\" was deleted while the program ran"), std::string::npos)
        << h.err;
}

// bio.tab a FIFO that nobody reads: the reports that fit are kept whole, the write that waits
// for room waits as any wait does, and ending the run there ends it with the status given.
TEST_F(Requests, ResultFifoNobodyReadsWaitsUntilTheRunIsEnded) {
    alarm(60);  // a write that blocks the process fails the test rather than hanging it
    const std::filesystem::path fifo = dir() / "bio.tab";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Holding a reader that never reads keeps what was written for the test to look at.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Twelve reports of the worked example are more than the pipe's 64 KiB.
    for (int i = 0; i < 12; ++i) {
        if (i == 0) {
            request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
        }
        enter();
        type(" ");
    }
    int retries = 0;
    h.on_wait = [&](const pc::DisplaySource&, std::optional<int64_t> deadline) {
        if (deadline && ++retries == 40) throw pc::ProgramExit{143};
    };
    m = std::make_unique<pc::Machine>();
    m->set_host(&h);
    EXPECT_EQ(app::run_program(*m), 143);
    alarm(0);
    EXPECT_NE(h.err.find("the run ended before \"bio.tab\" took every report"), std::string::npos)
        << h.err;
    std::string held;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
        held.append(buffer, static_cast<size_t>(n));
    }
    ::close(reader);
    const std::string report = read_bytes(golden_path("report", "worked_example.tab"));
    const size_t whole = held.size() / report.size();
    EXPECT_GE(whole, 3u) << "the pipe holds about 64 KiB";
    EXPECT_LT(whole, 12u);
    EXPECT_TRUE(report.starts_with(held.substr(whole * report.size())));
    for (size_t k = 0; k < whole; ++k) {
        EXPECT_EQ(held.substr(k * report.size(), report.size()), report) << "report " << k;
    }
}

TEST_F(Requests, EscWithNothingWrittenIsStatusZeroAndSilent) {
    esc();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(h.err, "");
}

TEST_F(Requests, GraphicsFailureEndsWith255AndKeepsTheReport) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    enter();
    EXPECT_EQ(run(pc::Machine::Options{.ega_adapter = false}), 255);
    EXPECT_EQ(h.out, "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
    expect_golden(golden_path("report", "worked_example.tab"), result_file(),
                  test_support::Golden::theirs);
}

TEST_F(Requests, HostEndingTheRunClosesTheFileWithItsReports) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    enter();
    type(" ");
    const int waits_before_signal = mark();
    type("More typing");  // never delivered: the run ends first
    h.exit_after = {{waits_before_signal + 1, 130}};
    m = std::make_unique<pc::Machine>();
    m->set_host(&h);
    // Not through run(): the script is not used up on purpose.
    EXPECT_EQ(app::run_program(*m), 130);
    expect_golden(golden_path("report", "worked_example.tab"), result_file(),
                  test_support::Golden::theirs);
}

}  // namespace

// The result file: cells, every line of a report, reports in one stream, and the golden files.
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "report/series.h"

namespace {

using calendar::Date;
using report::BioSeries;
using report::compute_series;
using report::format_cell;
using report::MonthLengths;
using report::write_report;

// ---------------------------------------------------------------------------------------------
// Cells

TEST(FormatCell, SignsAndWidths) {
    // Each expected text is five characters, the width of one day column. Zero carries no sign,
    // and the last two rows go past three digits: 1000 is expected as +999 and -1000 as -999, so
    // an oversized value cannot widen its cell and shift the columns after it.
    const struct {
        int16_t value;
        const char* text;
    } cases[] = {{0, "    0"},    {1, "   +1"},    {9, "   +9"},    {10, "  +10"},
                 {18, "  +18"},   {99, "  +99"},   {100, " +100"},  {-1, "   -1"},
                 {-7, "   -7"},   {-42, "  -42"},  {-99, "  -99"},  {-100, " -100"},
                 {-999, " -999"}, {1000, " +999"}, {-1000, " -999"}};
    for (const auto& c : cases) EXPECT_EQ(format_cell(c.value), c.text) << c.value;
}

// Every value a cell can hold, against the printf template of its range.
TEST(FormatCell, EveryValueAsItsTemplateWritesIt) {
    // The counter is an int and is narrowed to int16_t only for the call, so the same v also
    // serves the %d conversions below.
    for (int v = -999; v <= 999; ++v) {
        char expected[16];
        if (v >= 1 && v <= 9) {
            std::snprintf(expected, sizeof expected, "   +%1d", v);
        } else if (v >= 10 && v <= 99) {
            std::snprintf(expected, sizeof expected, "  +%2d", v);
        } else if (v >= 100) {
            std::snprintf(expected, sizeof expected, " +%3d", v);
        } else {
            // Zero and the negatives share this template because %4d pads and writes the minus
            // itself: 0 gives four blanks and a 0 after the leading blank, -42 gives "  -42".
            std::snprintf(expected, sizeof expected, " %4d", v);
        }
        // A fatal assertion ends the loop at the first wrong value; otherwise one systematic error
        // could print up to 1999 failures.
        ASSERT_EQ(format_cell(static_cast<int16_t>(v)), expected) << v;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing requests to a real file

struct Request {
    std::string name;  // as the form passes it: 24 characters, trailing blanks included
    // Brace initialisers give day, month, year. Both start and end are reported: 29.1.1991 to
    // 3.2.1991 fills six day cells, three in January and three in February.
    Date birth, start, end;
};

// Pads to the 24 characters of the form, so "John Smith" gains 14 blanks. The name may not be
// longer than 24: the unsigned subtraction would wrap to a huge count and the string constructor
// would throw.
std::string field(const std::string& name) { return name + std::string(24 - name.size(), ' '); }

// What one run leaves behind. The two vectors run parallel to the requests, entry i belonging to
// request i, while bytes holds the whole stream including any prefix.
struct Written {
    std::string bytes;
    std::vector<BioSeries> series;
    // The February length in the shared month table, noted after each request, which lets a test
    // see what one request hands to the next.
    std::vector<int16_t> february_after;
};

// Works on a stream that was just written: the rewind both returns to the start and flushes
// pending output, which C requires between writing and reading on the same stream. The stream is
// left at its end.
std::string read_all(std::FILE* f) {
    std::string bytes;
    std::rewind(f);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    return bytes;
}

// All requests of one run into one stream on disk, as the program does; then read back.
Written write_run(const std::vector<Request>& requests, const std::string& prefix = "") {
    Written w;
    // One table serves all requests of the run, so a February length changed by one request is
    // still there for the next. Moving this into the loop would hide that carry-over.
    MonthLengths month_lengths;
    // tmpfile opens in binary update mode, so the CR LF pairs reach the disk unchanged and can be
    // read back, and the file disappears when it is closed.
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    // The ASSERT macros need a function returning void, so a failed open is recorded by the EXPECT
    // above and left by hand here, with an empty result.
    if (f == nullptr) return w;
    // Moves the stream position before the first report, so a test can tell appending from writing
    // at offset zero.
    std::fwrite(prefix.data(), 1, prefix.size(), f);
    for (const Request& r : requests) {
        // The series is stored first and then written from the stored copy, so the checks later
        // compare the file with the very values the writer received.
        w.series.push_back(compute_series(r.birth, r.start, r.end, month_lengths));
        write_report(f, r.name.c_str(), r.birth, r.start, w.series.back());
        w.february_after.push_back(month_lengths[1]);
    }
    // Must come before fclose, which deletes the temporary file.
    w.bytes = read_all(f);
    std::fclose(f);
    return w;
}

// ---------------------------------------------------------------------------------------------
// Structure of one report, checked line by line against the layout of the file

const char* const commentary[26] = {
    "  ______________________ ",
    "  Commentary:",
    "   Calculation of biorithms is based on construction of sines with variable periods and "
    "amplitude is equal 100 %. ",
    "   1. Intellectual circle (period is equal 33 days):",
    "      \"+\" days - You are wise and solve any living and working problem very easy. ",
    "      \"-\" days - Quite the reverse. Difficult ptoblems lay aside because errors and "
    "mistakes "
    "are possible. The truth may slip away.",
    "      \"0\" days - Probability that you are called fool increases - therefore you will be "
    "care!",
    "   2. Emotional circle (period is equal 28 days):",
    "      \"+\" days - It is best time for new friends and acquaintainces. It is optimism and "
    "good "
    "attitude.",
    "\t        Emotions swamp you and you may embrace all world but any people don't understand "
    "you!",
    "      \"-\" days - It is pessimism and boredom. Darkness of world depress you.",
    "      \"0\" days - It is possible scandals, quarrels and stresses.",
    "   3. Physical circle (period is equal 23 days):",
    "      \"+\" days - Your wish to lift loads and carry women by hand confirm your physical "
    "state.",
    "      \"-\" days - Want of your power may compensate for intellect work. ",
    "      \"0\" days - It is possible the accidents. ",
    "   If two circles' \"0\"- days are coincide thas increase the negative effect.",
    "   Day when three circles' \"0\"-days are coincide is the darkness day!",
    "   Amalgamation of three circles is whimsical combinations of man's behaviour.",
    "   Based on knowledge of your circles and character you may determine difficulty or easiness "
    "of every day.",
    "   If this task is difficult you may use  \"LIFE'S TONUS\".",
    "   This parameter lay determine accurate arrangement of your power.",
    "   4. Life's tonus:",
    "      \"+\" days - It is good daya to variable work. It is idea flight and keen feelings and "
    "rush of power.",
    "      \"-\" days - This days dan't delete from your life. ",
    "      \"0\" days - You need careful. No plan serious deel at this days!",
};

// Every name is padded to nine characters. With the four characters before it, the divider after
// it and the eight of the row label, the head of a row comes to 22, the offset at which the day
// cells begin.
const char* const month_name[12] = {" January ", " February", "  March  ", "  April  ",
                                    "   May   ", "  June   ", "   July  ", "  August ",
                                    "September", " October ", " November", " December"};

std::string blanks(size_t n) { return std::string(n, ' '); }

// Every line ends in CR LF; no CR or LF stands anywhere else.
std::vector<std::string> split_lines(const std::string& bytes) {
    // Collects the lines without their CR LF. Faults are recorded as test failures but do not stop
    // the split, so later lines can still be compared.
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < bytes.size()) {
        const size_t lf = bytes.find('\n', from);
        if (lf == std::string::npos) {
            ADD_FAILURE() << "bytes after the last line end at offset " << from;
            break;
        }
        // The test lf > from keeps the look-back inside the current line: for an empty line ending
        // in a bare LF, the byte before belongs to the previous line or does not exist.
        EXPECT_TRUE(lf > from && bytes[lf - 1] == '\r') << "LF without CR at offset " << lf;
        // Drops the character before the LF as the CR. For "ab\r\n" at offset 0 the LF is at 3, so
        // two characters are kept; a bare LF at the start of a line gives an empty string.
        std::string line = bytes.substr(from, lf - from - (lf > from ? 1 : 0));
        EXPECT_EQ(line.find('\r'), std::string::npos) << "stray CR in line " << lines.size() + 1;
        lines.push_back(std::move(line));
        from = lf + 1;
    }
    return lines;
}

// The cell text written independently of the library: a sign before positive values.
std::string expected_cell(int v) {
    // to_string already supplies the minus, so just the plus is added, and zero stays bare. The
    // result must fit five characters, as the cell values do: 69 becomes "+69" behind two blanks.
    const std::string digits = v > 0 ? "+" + std::to_string(v) : std::to_string(v);
    return blanks(5 - digits.size()) + digits;
}

// Checks the report that starts at lines[at] and returns the index after it.
size_t check_report(const std::vector<std::string>& lines, size_t at, const Request& r,
                    const BioSeries& s) {
    // Reads relative to the start of this report. Past the end it yields a marker text, so a
    // report cut short shows up as failed comparisons instead of an access out of range. The
    // marker is static because a reference to it is returned.
    const auto line = [&](size_t k) -> const std::string& {
        static const std::string missing = "<missing>";
        return at + k < lines.size() ? lines[at + k] : missing;
    };
    const std::string dashes(179, '-');
    const std::string stars = blanks(22) + std::string(130, '*');
    EXPECT_EQ(line(0), dashes);
    EXPECT_EQ(line(1).substr(0, 48), blanks(47) + "b");
    EXPECT_NE(line(1).back(), ' ');
    EXPECT_EQ(line(2), stars);
    EXPECT_EQ(line(3), blanks(22) + "***" + blanks(4) + "     B I O R I T H M S" + " " +
                           " B i o e n e r g e t i c" + " " + " S t a t e   o f   m e n" +
                           blanks(4) + "***");
    EXPECT_EQ(line(4), stars);
    EXPECT_EQ(line(5), blanks(38) + " IF YOU WANT THAT YOUR LIFE GIVE THE PLEASURE" +
                           " AND FAILURE DOESN'T CATCH BY SURPRISE,");
    EXPECT_EQ(line(6), blanks(48) + " use power natural ally, your BIORITHMS.");
    EXPECT_EQ(line(7), blanks(41) + " Correct your life with our recommendations" +
                           " and your life will more successfully!");
    EXPECT_EQ(line(8), blanks(31) + " This program is based on serious scientific research" +
                           " and doesn't be fantasy and mystic.");
    EXPECT_EQ(line(9), blanks(48) + " USING PROGRAM YOU FELL NATURE's PULSE !!!");
    EXPECT_EQ(line(10), "");
    EXPECT_EQ(line(11), "");
    const char* weekday[7] = {"sunday",   "monday", "tuesday", "wednesday",
                              "thursday", "friday", "saturday"};
    // The weekday index counts from sunday as 0, so friday, the weekday of 1.1.1960, is 5.
    EXPECT_EQ(line(12), blanks(21) + r.name + " - You was born at " + weekday[s.birth_weekday] +
                            " " + std::to_string(r.birth.day) + "." +
                            std::to_string(r.birth.month) + "." + std::to_string(r.birth.year) +
                            " or " + std::to_string(s.birth_number) + " days later Christ");
    EXPECT_EQ(line(13), "");
    // days_lived is the plain difference of the dates, the day of birth counting as 0: from
    // 1.1.1960 to 29.1.1991 it is 11351.
    EXPECT_EQ(line(14), blanks(16) + "TO " + std::to_string(r.start.day) + "." +
                            std::to_string(r.start.month) + "." + std::to_string(r.start.year) +
                            " YOU LIVE " + std::to_string(s.days_lived) + " DAYS;");

    // Builds a horizontal line of the table from its left end, its junction, used twice, and its
    // right end. Two blanks, four such characters and 10 + 7 + 156 bars make 179, the width of the
    // header row.
    const auto rule = [](const char* l, const char* j, const char* rr) {
        std::string t = "  " + std::string(l);
        for (int k = 0; k < 10; ++k) t += "\xCD";
        t += j;
        for (int k = 0; k < 7; ++k) t += "\xCD";
        t += j;
        for (int k = 0; k < 156; ++k) t += "\xCD";
        return t + rr;
    };
    EXPECT_EQ(line(15), rule("\xC9", "\xD1", "\xBB"));
    // The head takes 22 characters, the 31 day numbers five each, and the closing blank and border
    // two: 22 + 155 + 2 = 179.
    std::string header = "  \xBA   Month  \xB3  Day  \xB3";
    for (int d = 1; d <= 31; ++d) {
        char cell[8];
        std::snprintf(cell, sizeof cell, " %3d ", d);
        header += cell;
    }
    header += " \xBA";
    EXPECT_EQ(line(16), header);
    EXPECT_EQ(line(15).size(), 179u);
    EXPECT_EQ(line(16).size(), 179u);

    // Month blocks: the columns of the days come from the walk, the values from the series.
    size_t k = 17;
    // Zero-based to index month_name. The month is counted on from the start date, because the
    // series is only consulted for the day of the month.
    int month = r.start.month - 1;
    int day = 0;
    // The index of the last day, itself included in the walk; it is 5 for a request of six days.
    const int last = s.last_index;
    while (day <= last) {
        // Extends the block until the next day is the first of a month. For 29.1.1991 to 3.2.1991
        // index 3 is 1 February, so the blocks are 0 to 2 and 3 to 5.
        int end = day;
        while (end < last && s.day_of_month[static_cast<size_t>(end + 1)] != 1) ++end;
        EXPECT_EQ(line(k), rule("\xCC", "\xD8", "\xB9")) << "separator of block at day " << day;
        // The month name stands in the second row only. The literal is split before "Emot."
        // because E is a hexadecimal digit and would otherwise be read as part of the \xB3 escape.
        const std::string heads[4] = {
            "  \xBA          \xB3Intel.%\xB3",
            std::string("  \xBA ") + month_name[month] + "\xB3" + "Emot. %\xB3",
            "  \xBA          \xB3Phys. %\xB3",
            "  \xBA          \xB3Tonus,%\xB3",
        };
        const std::array<int16_t, report::max_days>* values[4] = {&s.intellectual, &s.emotional,
                                                                  &s.physical, &s.tonus};
        for (int row = 0; row < 4; ++row) {
            const std::string& got = line(k + 1 + static_cast<size_t>(row));
            // Value rows are one character longer than the rules and the header, since they end in
            // a blank after the border: 22 + 155 + 3 = 180.
            EXPECT_EQ(got.size(), 180u) << "row " << row << " of block at day " << day;
            EXPECT_EQ(got.substr(0, 22), heads[row]);
            EXPECT_EQ(got.substr(177), " \xBA ");
            // All 31 cells start blank and only the days of this block are filled in, so days
            // before the start, after the end or beyond the length of the month are checked to be
            // blank.
            std::vector<std::string> cells(31, blanks(5));
            for (int i = day; i <= end; ++i) {
                const int column = s.day_of_month[static_cast<size_t>(i)];
                // Column 29 goes to cells[28], which is compared at offset 22 + 28 * 5 = 162 of
                // the row.
                cells[static_cast<size_t>(column - 1)] =
                    expected_cell((*values[row])[static_cast<size_t>(i)]);
            }
            // The second condition stops before substr could start past the end of a short row,
            // which would throw.
            for (size_t c = 0; c < 31 && 22 + 5 * c < got.size(); ++c) {
                EXPECT_EQ(got.substr(22 + 5 * c, 5), cells[c])
                    << "column " << c + 1 << " of row " << row << " of block at day " << day;
            }
        }
        // One separator and four value rows.
        k += 5;
        month = (month + 1) % 12;
        day = end + 1;
    }
    EXPECT_EQ(line(k), rule("\xC8", "\xCF", "\xBC"));
    // The 26 lines of commentary occupy k + 1 to k + 26, which puts the closing dashes at k + 27
    // and the next report at k + 28.
    for (size_t c = 0; c < 26; ++c) EXPECT_EQ(line(k + 1 + c), commentary[c]) << "commentary " << c;
    EXPECT_EQ(line(k + 27), dashes);
    return at + k + 28;
}

// Each report starts where the previous one ended, so a missing or extra line also upsets those
// after it. The bytes must begin with a report: a run written with a prefix does not fit here.
void check_run(const std::vector<Request>& requests, const Written& w) {
    const std::vector<std::string> lines = split_lines(w.bytes);
    size_t at = 0;
    for (size_t i = 0; i < requests.size(); ++i)
        at = check_report(lines, at, requests[i], w.series[i]);
    EXPECT_EQ(at, lines.size()) << "lines after the last report";
}

// ---------------------------------------------------------------------------------------------
// Golden files

void expect_golden(const std::string& stem, const std::string& actual) {
    // An empty text means that the report matches; anything else describes the difference and
    // becomes the failure message.
    const std::string problem = test_support::compare_with_golden(
        test_support::golden_path("report", stem + ".tab"), actual);
    EXPECT_TRUE(problem.empty()) << problem
                                 << " Check a new report with tests/report/check_golden.py first.";
}

// The stem names both the golden file and the test instance, so it has to be unique and limited to
// letters, digits and underscores, as GoogleTest demands of test names.
struct GoldenCase {
    const char* stem;
    std::vector<Request> requests;
};

// Cyrillic in code page 866: Ivan Petrov.
const std::string cyrillic_name = field(
    "\x88\xA2\xA0\xAD"
    " "
    "\x8F\xA5\xE2\xE0\xAE\xA2");

// Order matters twice: cyrillic_name must be defined above, since objects in one source file are
// initialised in order, and TwoRequestsCarryTheFebruaryEntry picks its case by position.
const GoldenCase golden_cases[] = {
    {"worked_example", {{field("John Smith"), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}}}},
    {"within_one_month", {{field("Anna Berg"), {15, 6, 1975}, {10, 3, 1991}, {20, 3, 1991}}}},
    {"year_1992", {{field("John Smith"), {1, 1, 1960}, {1, 1, 1992}, {31, 12, 1992}}}},
    {"new_year", {{field("Maria Lopez"), {3, 9, 1982}, {20, 12, 1991}, {10, 1, 1992}}}},
    {"end_year_rule", {{field("John Smith"), {1, 1, 1960}, {31, 12, 1990}, {1, 1, 1992}}}},
    {"days_367", {{field("Leap Born"), {29, 2, 1960}, {15, 3, 1991}, {15, 3, 1992}}}},
    {"two_requests",
     {{cyrillic_name, {12, 4, 1961}, {20, 2, 1992}, {5, 3, 1992}},
      {field(""), {1, 1, 1900}, {29, 2, 1996}, {31, 3, 1996}}}},
    {"spring_2024", {{field("Olga Smirnova"), {12, 5, 1975}, {20, 3, 2024}, {10, 4, 2024}}}},
};

// GoogleTest finds this overload through the namespace of the type and prints the stem in place of
// a raw dump of the object's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.stem; }

class Golden : public testing::TestWithParam<GoldenCase> {};

// The two checks complement each other: the layout check takes its values from the computed series
// and would accept a series that is wrong throughout, while the golden bytes also pin the values.
TEST_P(Golden, MatchesTheFileOnDiskAndItsLayout) {
    const GoldenCase& c = GetParam();
    const Written w = write_run(c.requests);
    check_run(c.requests, w);
    expect_golden(c.stem, w.bytes);
}

INSTANTIATE_TEST_SUITE_P(Reports, Golden, testing::ValuesIn(golden_cases),
                         [](const testing::TestParamInfo<GoldenCase>& case_info) {
                             return std::string(case_info.param.stem);
                         });

// ---------------------------------------------------------------------------------------------
// Specific lines and cells

const std::vector<Request> worked = {
    {field("John Smith"), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}}};

TEST(Report, WorkedExampleCellsAndLines) {
    const Written w = write_run(worked);
    const std::vector<std::string> lines = split_lines(w.bytes);
    // Seventeen lines precede the first block; the closing rule, 26 lines of commentary and the
    // dashes follow the last, 45 in all, plus five for each month. It is fatal because the lines
    // are indexed below.
    ASSERT_EQ(lines.size(), 45u + 2 * 5);
    EXPECT_EQ(lines[12], blanks(21) + field("John Smith") +
                             " - You was born at friday 1.1.1960 or 715877 days later Christ");
    EXPECT_EQ(lines[14], blanks(16) + "TO 29.1.1991 YOU LIVE 11351 DAYS;");
    const std::string& january_intel = lines[18];
    EXPECT_EQ(january_intel.substr(22, 28 * 5), blanks(28 * 5));
    // 11351 is 343 * 33 + 32, so 29 January falls one day before a full 33-day period, the 30th on
    // it and the 31st one day after: the sine passes from -18 through 0 to +18.
    EXPECT_EQ(january_intel.substr(22 + 28 * 5, 15), "  -18    0  +18");
    EXPECT_EQ(lines[19].substr(0, 22),
              "  \xBA  January \xB3"
              "Emot. %\xB3");
    const std::string& february_intel = lines[23];
    EXPECT_EQ(february_intel.substr(22, 15), "  +37  +54  +69");
    // Three filled cells end at 22 + 15 = 37; the other 28 columns include 29 to 31, which
    // February 1991 does not have.
    EXPECT_EQ(february_intel.substr(37, 28 * 5), blanks(28 * 5));
    EXPECT_EQ(lines[24].substr(0, 22),
              "  \xBA  February\xB3"
              "Emot. %\xB3");
    // 31 January's tonus, -23 / 3.
    EXPECT_EQ(lines[21].substr(22 + 30 * 5, 5), "   -7");
}

TEST(Report, FebruaryOf1992EndsInTwoBlankCells) {
    const Written w = write_run({{field("x"), {1, 1, 1960}, {1, 1, 1992}, {31, 12, 1992}}});
    const std::vector<std::string> lines = split_lines(w.bytes);
    ASSERT_EQ(lines.size(), 45u + 12 * 5);
    // Block 1 starts after the 17 opening lines and the five of January; one more step passes its
    // separator.
    const std::string& february_intel = lines[17 + 5 + 1];
    // Column 29 must be filled because 1992 is a leap year, which leaves just columns 30 and 31
    // blank.
    EXPECT_NE(february_intel.substr(22 + 28 * 5, 5), blanks(5));
    EXPECT_EQ(february_intel.substr(22 + 29 * 5, 10), blanks(10));
    EXPECT_EQ(lines[17 + 11 * 5 + 2].substr(0, 22),
              "  \xBA  December\xB3"
              "Emot. %\xB3");
}

TEST(Report, WithinOneMonthPadsBothEnds) {
    const Written w = write_run({{field("x"), {15, 6, 1975}, {10, 3, 1991}, {20, 3, 1991}}});
    const std::vector<std::string> lines = split_lines(w.bytes);
    ASSERT_EQ(lines.size(), 45u + 5);
    // From the 10th to the 20th there are 9 blank cells, 11 filled and 11 blank, the same in all
    // four rows. The first and last filled cells are checked to catch a shift by one.
    for (size_t row = 18; row < 22; ++row) {
        EXPECT_EQ(lines[row].substr(22, 9 * 5), blanks(9 * 5));
        EXPECT_EQ(lines[row].substr(22 + 20 * 5, 11 * 5), blanks(11 * 5));
        EXPECT_NE(lines[row].substr(22 + 9 * 5, 5), blanks(5));
        EXPECT_NE(lines[row].substr(22 + 19 * 5, 5), blanks(5));
    }
}

TEST(Report, BlankNameKeepsAllItsBlanks) {
    const Written w = write_run({{field(""), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}}});
    const std::vector<std::string> lines = split_lines(w.bytes);
    ASSERT_GT(lines.size(), 12u);
    // 21 blanks of indentation and the 24 of the empty name make 45; trimming the name would move
    // the text that follows.
    EXPECT_EQ(lines[12].substr(0, 45 + 18), blanks(45) + " - You was born at");
}

TEST(Report, AppendsAtTheStreamsPositionAndReportsFollowEachOther) {
    const std::vector<Request> two = {{field("One"), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}},
                                      {field("Two"), {2, 2, 1962}, {20, 12, 1991}, {10, 1, 1992}}};
    // The joint run shares one month table while each single run starts with a fresh one, so
    // equality also requires that the first request leaves nothing behind that alters the second.
    const Written both = write_run(two, "earlier\r\n");
    const Written first = write_run({two[0]});
    const Written second = write_run({two[1]});
    EXPECT_EQ(both.bytes, "earlier\r\n" + first.bytes + second.bytes);
    // The second report's opening dashes follow the first one's closing dashes directly.
    const std::string dashes_line = std::string(179, '-') + "\r\n";
    EXPECT_NE(both.bytes.find(dashes_line + dashes_line), std::string::npos);
}

TEST(Report, TwoRequestsCarryTheFebruaryEntry) {
    // Entry 6 is the two_requests case; a case inserted before it would shift the index.
    const Written w = write_run(golden_cases[6].requests);
    ASSERT_EQ(w.february_after.size(), 2u);
    // The first request runs from 20 February to 5 March 1992, through the end of a leap February.
    EXPECT_EQ(w.february_after[0], 29);
    // The second walk starts on 29 February and passes no 28th: the entry stays.
    EXPECT_EQ(w.february_after[1], 29);
    // The second request starts on 29 February 1996, so index 1 being the first of a month shows
    // that February ended on that day.
    EXPECT_EQ(w.series[1].day_of_month[1], 1);
}

TEST(Report, NameLongerThanTheWritersBufferIsWrittenWhole) {
    // The report is built in a buffer of some kilobytes; a name far longer goes out in pieces.
    std::string name;
    // The running numbers make each piece of the name different, so a piece lost, repeated or
    // swapped changes the text. The name bypasses field(), which takes 24 characters at most.
    for (int i = 0; name.size() < 20000; ++i) name += "name" + std::to_string(i) + " ";
    const Written w = write_run({{name, {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}}});
    const Written short_name = write_run({{field("x"), {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991}}});
    const std::vector<std::string> lines = split_lines(w.bytes);
    const std::vector<std::string> expected = split_lines(short_name.bytes);
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[12],
              blanks(21) + name + " - You was born at friday 1.1.1960 or 715877 days later Christ");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 12) {
            EXPECT_EQ(lines[i], expected[i]) << i;
        }
    }
}

TEST(Report, The367thDayIsWritten) {
    const Written w = write_run({{field("x"), {29, 2, 1960}, {15, 3, 1991}, {15, 3, 1992}}});
    const std::vector<std::string> lines = split_lines(w.bytes);
    // March 1991 to March 1992 touches 13 calendar months, though the first and the last are only
    // partly filled.
    ASSERT_EQ(lines.size(), 45u + 13 * 5);
    const BioSeries& s = w.series[0];
    // Last block (March 1992): day 15 holds day 366's value, 16 onwards is blank.
    const std::string& intel = lines[17 + 12 * 5 + 1];
    // The index runs from 0, so the 367th day is 366. The 15th is column 15, at offset 22 + 14 *
    // 5.
    EXPECT_EQ(intel.substr(22 + 14 * 5, 5), format_cell(s.intellectual[366]));
    EXPECT_EQ(intel.substr(22 + 15 * 5, 16 * 5), blanks(16 * 5));
    // First block (March 1991): 14 blank cells, then day 0 on the 15th.
    EXPECT_EQ(lines[18].substr(22, 14 * 5), blanks(14 * 5));
    EXPECT_EQ(lines[18].substr(22 + 14 * 5, 5), format_cell(s.intellectual[0]));
}

}  // namespace

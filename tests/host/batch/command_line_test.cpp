// The report's command line: what makes a report, what is malformed, what stays interactive.
#include "host/batch/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::batch::CommandLine;
using Kind = CommandLine::Kind;

// Each test here gives argument lists, without the program's name, to parse_command_line and
// compares the CommandLine that comes back. Well-formed reports are checked through every part of
// the request, malformed lines through the exact text of the problem, and interactive lines
// through their kind and host. Names are typed in UTF-8 but expected as code page 866 bytes padded
// to the form's field. The tests share no state, so a new case is just another row in the table it
// belongs to.
CommandLine parse(const std::vector<std::string>& words) {
    // The views borrow their characters from words and copy nothing, so words has to live until
    // the parse is done.
    std::vector<std::string_view> views(words.begin(), words.end());
    return host::batch::parse_command_line(views);
}

// Pads to the field's 24 bytes, one byte to a character in code page 866: the 13 of "Olga
// Smirnova" get 11 blanks. Text longer than 24 makes the unsigned subtraction wrap, and
// std::string throws for the impossible length.
std::string field(const std::string& cp866) { return cp866 + std::string(24 - cp866.size(), ' '); }

TEST(ReportCommandLine, ARequestWithItsOptionsInAnyOrder) {
    struct Case {
        std::vector<std::string> words;
        std::string name;
        // Each date is day, month, year, the order in which the loop below indexes it.
        int birth[3], start[3], end[3];
        // Null means that the row gives no --chart, so the request must hold no path at all.
        const char* chart;
        bool utf8;
    };
    // Leading zeros are read as decimal, so "01.01.1960" gives 1, 1, 1960. The name of 24 Cyrillic
    // letters is 48 bytes of UTF-8, which fits only because the limit counts characters and not
    // bytes. Its expected bytes are not one run: ё is F1, and the letters from р on start at E0.
    const Case cases[] = {
        {{"--report", "Olga Smirnova", "12.5.1975", "20.3.2024", "10.4.2024"},
         field("Olga Smirnova"),
         {12, 5, 1975},
         {20, 3, 2024},
         {10, 4, 2024},
         nullptr,
         false},
        {{"--utf8", "--report", "John Smith", "01.01.1960", "29.01.1991", "3.2.1991", "--chart",
          "c.png"},
         field("John Smith"),
         {1, 1, 1960},
         {29, 1, 1991},
         {3, 2, 1991},
         "c.png",
         true},
        // Cyrillic as code page 866; a value like an option that is none of ours.
        {{"--chart", "-x.png", "--report", "Иван Петров", "12.4.1961", "20.2.1992", "5.3.1992"},
         field("\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2"),
         {12, 4, 1961},
         {20, 2, 1992},
         {5, 3, 1992},
         "-x.png",
         false},
        {{"--report", "-x", "1.1.1960", "1.2.1960", "3.2.1960"},
         field("-x"),
         {1, 1, 1960},
         {1, 2, 1960},
         {3, 2, 1960},
         nullptr,
         false},
        // A blank name is the form's 24 blanks; numbers out of range are the form's to refuse,
        // kept as they were given (saturating at the largest int32).
        {{"--report", "", "0.13.99999", "32.0.1899", "1.1.99999999999"},
         field(""),
         {0, 13, 99999},
         {32, 0, 1899},
         {1, 1, 2147483647},
         nullptr,
         false},
        // Exactly the 24 characters the field holds.
        {{"--report", "Абвгдеёжзийклмнопрстуфхц", "1.1.1960", "1.2.1990", "3.2.1990"},
         "\x80\xA1\xA2\xA3\xA4\xA5\xF1\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xE0\xE1\xE2\xE3"
         "\xE4\xE5\xE6",
         {1, 1, 1960},
         {1, 2, 1990},
         {3, 2, 1990},
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.words);
        // A row that is not taken as a report ends the test here, since its request would have
        // nothing worth comparing; the parser's own problem is printed to tell why.
        ASSERT_EQ(line.kind, Kind::report) << c.words[0] << " " << line.problem;
        EXPECT_EQ(line.request.name, c.name);
        // Holds the width by itself, whatever field() built for the comparison above.
        EXPECT_EQ(line.request.name.size(), 24u);
        // Listed in the same order as want, so that index d is the same date in both: 0 birth, 1
        // first day, 2 last day.
        const host::batch::DateArgument* dates[] = {&line.request.birth, &line.request.start,
                                                    &line.request.end};
        const int* want[] = {c.birth, c.start, c.end};
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(dates[d]->day, want[d][0]) << d;
            EXPECT_EQ(dates[d]->month, want[d][1]) << d;
            EXPECT_EQ(dates[d]->year, want[d][2]) << d;
        }
        // Compared for every row, so a path that turns up without --chart fails as well as one
        // that is lost.
        EXPECT_EQ(line.request.chart_path.has_value(), c.chart != nullptr);
        if (c.chart) {
            EXPECT_EQ(*line.request.chart_path, c.chart);
        }
        EXPECT_EQ(line.request.utf8, c.utf8);
        // Every name in this table can be written in code page 866, so nothing may be reported as
        // dropped.
        EXPECT_EQ(line.request.left_out, "");
    }
}

// Dropping characters does not make the line malformed: the kind stays report and the rest of the
// name closes up, "José Nuñez" becoming "Jos Nuez" with 16 blanks after it. The tab is dropped
// too, although it is plain ASCII.
TEST(ReportCommandLine, CharactersTheFormCannotHoldAreLeftOutAndNamed) {
    const CommandLine line =
        parse({"--report", "José Nuñez\t€", "1.1.1960", "1.2.1990", "3.2.1990"});
    ASSERT_EQ(line.kind, Kind::report) << line.problem;
    EXPECT_EQ(line.request.name, field("Jos Nuez"));
    // The dropped characters are kept in UTF-8, in the order they stood in the name. The tab is
    // still a raw byte here; the escaping seen on standard error happens later.
    EXPECT_EQ(line.request.left_out, "éñ\t€");
}

TEST(ReportCommandLine, MalformedOnesSayWhat) {
    // One character more than the field holds, none of which code page 866 has. Dropping them all
    // would leave a blank name, which by itself is accepted, so this row shows that the length is
    // judged with the dropped characters counted.
    std::string twenty_five_euros;
    for (int i = 0; i < 25; ++i) twenty_five_euros += "€";
    struct Case {
        std::vector<std::string> words;
        std::string problem;
    };
    // Of two interactive options the later one is named against the earlier, but against --report
    // the interactive option is named first wherever it stands. In the long date the final x is
    // what makes it malformed, since digits alone would saturate; its quotation keeps 200
    // characters, "1.1." and 196 nines, before the dots. Escaping goes byte by byte, so the
    // control character C2 9B is escaped although it is valid UTF-8.
    const Case cases[] = {
        {{"--report"}, "--report needs four arguments: NAME BIRTH FROM TO"},
        {{"--report", "A", "1.1.1960", "1.2.1990"},
         "--report needs four arguments: NAME BIRTH FROM TO"},
        {{"--report", "A", "1960-01-01", "1.2.1990", "3.2.1990"},
         "\"1960-01-01\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "A", "1.1.1960", "1.2", "3.2.1990"},
         "\"1.2\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "A", "1.1.1960", "1.2.1990.", "3.2.1990"},
         "\"1.2.1990.\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "A", "1.1.1960", "1.-2.1990", "3.2.1990"},
         "\"1.-2.1990\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "A", "1.1.1960", "1..1990", "3.2.1990"},
         "\"1..1990\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "A", "1.1.1960", " 1.2.1990", "3.2.1990"},
         "\" 1.2.1990\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "Abcdefghijklmnopqrstuvwxy", "1.1.1960", "1.2.1990", "3.2.1990"},
         "the name is longer than the 24 characters the form holds"},
        {{"--report", "Ol\xFFga", "1.1.1960", "1.2.1990", "3.2.1990"},
         "the name is not UTF-8 text"},
        {{"--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "--chart"},
         "--chart needs the name of a PNG file to write"},
        {{"--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "--chart", ""},
         "--chart needs the name of a PNG file to write"},
        {{"--chart", "a.png", "--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "--chart",
          "b.png"},
         "--chart is given twice"},
        {{"--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "--report", "B", "1.1.1960",
          "1.2.1990", "3.2.1990"},
         "--report is given twice"},
        {{"--utf8", "--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "--utf8"},
         "--utf8 is given twice"},
        {{"--chart", "c.png"}, "--chart and --utf8 go with --report"},
        {{"--window", "--utf8"}, "--chart and --utf8 go with --report"},
        {{"--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "--window"},
         "--window does not go with --report"},
        {{"--report", "A", "1.1.1960", "1.2.1990", "3.2.1990", "extra"},
         "\"extra\" is not an option"},
        // An option is never another option's value.
        {{"--chart", "--utf8", "--report", "A", "1.1.1960", "1.2.1990", "3.2.1990"},
         "--chart needs the name of a PNG file to write"},
        {{"--chart", "--report", "A", "1.1.1960", "1.2.1990", "3.2.1990"},
         "--chart needs the name of a PNG file to write"},
        {{"--report", "--chart", "1.1.1960", "1.2.1960", "3.2.1960"},
         "--report needs four arguments: NAME BIRTH FROM TO"},
        {{"--report", "A", "1.1.1960", "1.2.1990", "--utf8", "3.2.1990"},
         "--report needs four arguments: NAME BIRTH FROM TO"},
        // The interactive program's options: one at most, alone; anything else is named.
        {{"--bogus"}, "\"--bogus\" is not an option"},
        {{"-h"}, "\"-h\" is not an option"},
        {{"-V"}, "\"-V\" is not an option"},
        {{"word"}, "\"word\" is not an option"},
        {{"--version", "--help"}, "--help does not go with --version"},
        {{"--window", "--terminal"}, "--terminal does not go with --window"},
        {{"--window", "--window"}, "--window is given twice"},
        {{"--help", "--report", "A", "1.1.1960", "1.2.1990", "3.2.1990"},
         "--help does not go with --report"},
        // What is quoted from outside is escaped and cut short.
        {{"--report", "A", "1.1.1960", "\x1b]0;PWNED\a\x1b[2J", "3.2.1990"},
         "\"\\x1B]0;PWNED\\x07\\x1B[2J\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"--report", "A", "1.1.1960", "1.1." + std::string(131000, '9') + "x", "3.2.1990"},
         "\"1.1." + std::string(196, '9') +
             "...\" is not a date as D.M.YYYY (for example 12.5.1975)"},
        {{"a\r\nb\xC2\x9B"}, "\"a\\x0D\\x0Ab\\xC2\\x9B\" is not an option"},
        // More characters left out than the field holds is no name the form could be given.
        {{"--report", twenty_five_euros, "1.1.1960", "1.2.1990", "3.2.1990"},
         "the name is longer than the 24 characters the form holds"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.words);
        // EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(line.kind, Kind::malformed) << c.problem;
        // The whole text is compared, quoting, escapes and cut included. It has no program name in
        // front and no line end; those appear only in the program's output.
        EXPECT_EQ(line.problem, c.problem);
    }
}

// Host::chosen is what the parser gives when no option names a host, so it is expected for the
// empty line and also for --help and --version.
TEST(ReportCommandLine, TheInteractiveProgramsOptions) {
    struct Case {
        std::vector<std::string> words;
        Kind kind;
        CommandLine::Host host;
    };
    using Host = CommandLine::Host;
    const Case cases[] = {
        {{}, Kind::interactive, Host::chosen},
        {{"--window"}, Kind::interactive, Host::window},
        {{"--terminal"}, Kind::interactive, Host::terminal},
        {{"--desktop-run"}, Kind::interactive, Host::desktop_run},
        {{"--help"}, Kind::help, Host::chosen},
        {{"--version"}, Kind::version, Host::chosen},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.words);
        // The row without arguments has no first word to print, hence the test for empty before
        // words[0].
        EXPECT_EQ(line.kind, c.kind) << (c.words.empty() ? "" : c.words[0]) << line.problem;
        EXPECT_EQ(line.host, c.host) << (c.words.empty() ? "" : c.words[0]);
    }
}

}  // namespace

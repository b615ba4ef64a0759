// The built biorhythm asked for a report on its command line: what reaches standard output and
// standard error, the exit status, the chart's file, and the files it leaves alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "golden.h"
#include "png.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;

// Runs the real executable in a child process and gathers its exit status and output as an
// Outcome, which the tests compare with golden files and exact messages. The fixture gives each
// test its own folder holding an older bio.tab; run makes that folder the child's working
// directory, so relative chart names land there. Later runs in one test overwrite the captured
// output of earlier ones, but each Outcome keeps its own copy. The test of simultaneous reports
// starts its children itself, because they must share one pipe.
struct Outcome {
    // The program's exit status, or 1000 plus the signal number if a signal ended it.
    int status = -1;
    std::string out;
    std::string err;
};

// The program in `dir` with these arguments, no terminal and no desktop, its output in files.
Outcome run(const fs::path& dir, const std::vector<std::string>& arguments,
            const char* stdout_path = nullptr) {
    const fs::path out = dir / "stdout.bin";
    const fs::path err = dir / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        // The output files are opened after this change of folder, so dir has to be absolute. The
        // status 126 keeps a failure here apart from the program's own 1 and 2.
        if (chdir(dir.c_str()) != 0) _exit(126);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const int in = open("/dev/null", O_RDONLY);
        // O_TRUNC clears what an earlier run in the same folder wrote. With stdout_path given,
        // stdout.bin is not written, so the Outcome's out says nothing about that run.
        const int o =
            open(stdout_path ? stdout_path : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        // execv wants the program's name first and a null pointer last. The pointers borrow from
        // arguments, which the child has in its own copy of the memory.
        std::vector<char*> argv{const_cast<char*>("biorhythm")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BIORHYTHM_EXE, argv.data());
        // Reached only when execv fails. _exit leaves without flushing the buffers or running the
        // exit handlers copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome r;
    // An exit status is at most 255, so a death by signal cannot pass for one: signal 11 gives
    // 1011.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    r.out = read_bytes(out);
    r.err = read_bytes(err);
    return r;
}

std::string golden(const std::string& stem) {
    return read_bytes(test_support::golden_path("report", stem + ".tab"));
}

// iconv's code page 866, a converter that is not ours, and LF line ends.
std::string utf8_by_iconv(const std::string& cp866) {
    iconv_t cd = iconv_open("UTF-8", "CP866");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = cp866;
    // No character takes more than 4 bytes in UTF-8, so the result of one-byte characters is sure
    // to fit.
    std::string out(in.size() * 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    // iconv has lowered room to the bytes left unused, so the difference is the length written.
    out.resize(out.size() - room);
    std::string lf;
    for (size_t i = 0; i < out.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone one would stay and show up in the
        // comparison.
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
        lf += out[i];
    }
    return lf;
}

class ReportCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // A run's files from before, which a report run must not touch.
        std::ofstream(dir / "bio.tab") << "earlier reports\r\n";
    }
    test_support::TempFolder folder{"biorhythm-report"};
    // Declared after folder because it is initialised from it, and members are initialised in the
    // order of declaration.
    const fs::path dir = folder.path();
};

TEST_F(ReportCommand, PrintsTheGoldenBytesAndWritesTheChartLeavingBioTabAlone) {
    const Outcome r = run(dir, {"--report", "Olga Smirnova", "12.5.1975", "20.3.2024", "10.4.2024",
                                "--chart", "c.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, golden("spring_2024"));
    EXPECT_EQ(read_bytes(dir / "bio.tab"), "earlier reports\r\n");
    const auto bytes = test_support::read_file((dir / "c.png").string());
    ASSERT_TRUE(bytes);
    const auto chart = test_support::decode_png(*bytes);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->width, 640);
    EXPECT_EQ(chart->height, 350);
    // Counts the pixels of each colour. A curve's colour that is missing from the chart reads as 0
    // and fails the check below.
    std::map<uint32_t, int> count;
    for (const uint32_t p : chart->pixels) ++count[p];
    for (const uint32_t curve : {0xFF55FFu, 0x55FF55u, 0xFFFF55u, 0xFF5555u}) {
        EXPECT_GT(count[curve], 200) << std::hex << curve;
    }
}

// The options come in the other order and the dates have leading zeros, yet the report must equal
// the same golden bytes.
TEST_F(ReportCommand, TheWorkedExamplesChartIsTheWindowsPicture) {
    const Outcome r = run(dir, {"--chart", "chart.png", "--report", "John Smith", "01.01.1960",
                                "29.01.1991", "03.02.1991"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, golden("worked_example"));
    const auto bytes = test_support::read_file((dir / "chart.png").string());
    ASSERT_TRUE(bytes);
    const auto chart = test_support::decode_png(*bytes);
    ASSERT_TRUE(chart);
    // compare_with_golden returns the difference as text, so an empty string means that the
    // pictures agree.
    EXPECT_EQ(test_support::compare_with_golden(
                  test_support::golden_path("display", "chart_29jan_3feb_1991.png"), *chart,
                  test_support::Golden::theirs),
              "");
}

// Makes the same request with and without --utf8. The plain output is tied to the golden file
// first, and then the --utf8 output must be exactly that text as iconv converts it, with LF line
// ends.
TEST_F(ReportCommand, Utf8ForATerminal) {
    const Outcome r =
        run(dir, {"--report", "Иван Петров", "12.4.1961", "20.2.1992", "5.3.1992", "--utf8"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Outcome exact =
        run(dir, {"--report", "Иван Петров", "12.4.1961", "20.2.1992", "5.3.1992"});
    ASSERT_EQ(exact.status, 0);
    // The first report of the two-request golden is this request's.
    const std::string both = golden("two_requests");
    const std::string dashes = std::string(179, '-') + "\r\n";
    // The search starts one dash line in, 181 bytes with its CR LF, so that a dash line at the
    // very top is not taken for the report's end. Adding the length again keeps the closing line
    // in the part compared.
    const size_t first_end = both.find(dashes, dashes.size()) + dashes.size();
    EXPECT_EQ(exact.out, both.substr(0, first_end));
    EXPECT_EQ(r.out, utf8_by_iconv(exact.out));
    EXPECT_NE(r.out.find("Иван Петров"), std::string::npos);
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

// Status 2 is for a line that cannot be parsed, status 1 for a request that is refused or a chart
// that cannot be written.
TEST_F(ReportCommand, RefusalsAndMalformedLinesWriteNothingButTheirReason) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err_start;
    };
    // Where two dates are wrong, the birth date is named before the first day, as in the row with
    // month 32767 and year 99999. The rows with an unwritable chart hold valid requests, and still
    // no report may reach standard output.
    const Case cases[] = {
        {{"--report", "Olga Smirnova", "12.5.1975", "10.4.2024", "20.3.2024", "--chart", "c.png"},
         1,
         "biorhythm: You want calculate negative time period\n"},
        {{"--report", "A", "1.1.1960", "1.1.1991", "3.1.1992", "--chart", "c.png"},
         1,
         "biorhythm: You want calculate time period more that one year\n"},
        {{"--report", "A", "30.2.1960", "1.1.1991", "3.1.1991", "--chart", "c.png"},
         1,
         "biorhythm: This month hasn't so many days\n"},
        {{"--report", "A", "1.13.1960", "1.1.1991", "3.1.1991", "--chart", "c.png"},
         1,
         "biorhythm: the birth date: the month 13 is not one of 1 to 12\n"},
        {{"--report", "A", "1.1.1960", "1.1.1991", "--chart", "c.png"},
         2,
         "biorhythm: --report needs four arguments: NAME BIRTH FROM TO\nUsage: "},
        {{"--report", "A", "1.1.1960", "1.1.99999", "3.1.1991", "--chart", "c.png"},
         1,
         "biorhythm: the first day: the year 99999 is not one of 1900 to 3000\n"},
        {{"--report", "A", "1.32767.1960", "1.1.99999", "3.1.1991", "--chart", "c.png"},
         1,
         "biorhythm: the birth date: the month 32767 is not one of 1 to 12\n"},
        {{"--report", "A", "1.1.1960", "1.1.1991", "3.1.1991", "--chart", "."},
         1,
         "biorhythm: cannot write .: Is a directory\n"},
        {{"--report", "A", "1/1/1960", "1.1.1991", "3.1.1991"},
         2,
         "biorhythm: \"1/1/1960\" is not a date as D.M.YYYY (for example 12.5.1975)\nUsage: "},
        {{"--chart", "c.png"}, 2, "biorhythm: --chart and --utf8 go with --report\nUsage: "},
        {{"--report", "A", "1.1.1960", "1.1.1991", "3.1.1991", "--window"},
         2,
         "biorhythm: --window does not go with --report\nUsage: "},
        {{"--report", "A", "1.1.1960", "1.1.1991", "3.1.1991", "--chart", "no/such/folder/c.png"},
         1,
         "biorhythm: cannot write no/such/folder/c.png: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir, c.arguments);
        EXPECT_EQ(r.status, c.status) << c.err_start;
        EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
        // After a malformed line the usage follows the reason, so only the start is compared; a
        // refusal must be its one line and nothing more.
        if (c.status == 2) {
            EXPECT_NE(
                r.err.find("biorhythm --report NAME BIRTH FROM TO [--chart FILE.png] [--utf8]"),
                std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(r.err, c.err_start);
        }
        EXPECT_EQ(r.out, "") << c.err_start;
        EXPECT_FALSE(fs::exists(dir / "c.png")) << c.err_start;
        EXPECT_EQ(read_bytes(dir / "bio.tab"), "earlier reports\r\n");
    }
}

TEST_F(ReportCommand, EveryMalformedLineSaysWhatThenTheOneUsageOfHelp) {
    const Outcome help = run(dir, {"--help"});
    ASSERT_EQ(help.status, 0);
    // Takes the help's text up to "Computes" as the usage. Help with no blank line in it gives an
    // empty string here, which the next assertion rejects.
    const std::string usage = help.out.substr(
        0, help.out.find("\n\n") == std::string::npos ? 0 : help.out.find("Computes"));
    ASSERT_TRUE(usage.starts_with("Usage: biorhythm ")) << help.out;
    EXPECT_NE(usage.find("--help | --version"), std::string::npos) << usage;
    EXPECT_NE(help.out.find("80x24"), std::string::npos);
    const std::vector<std::vector<std::string>> lines = {
        {"--bogus"}, {"-h"}, {"-V"}, {"--version", "--help"}, {"stray"}, {"--chart", "--utf8"}};
    for (const auto& arguments : lines) {
        const Outcome r = run(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments[0];
        EXPECT_TRUE(r.err.starts_with("biorhythm: ")) << r.err;
        const size_t reason_end = r.err.find('\n');
        // The prefix is 11 characters long, so a line end at index 11 would mean that no reason
        // was given.
        EXPECT_GT(reason_end, std::string("biorhythm: ").size()) << r.err;
        // Everything after the reason's line must be the usage from --help to the byte, so the two
        // cannot drift apart.
        EXPECT_EQ(r.err.substr(reason_end + 1), usage) << arguments[0];
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ReportCommand, HelpAndVersionThatCannotBeWrittenSaySo) {
    // On Linux every write to /dev/full fails with "No space left on device", which gives a full
    // output without filling a disk.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (const char* option : {"--help", "--version"}) {
        const Outcome r = run(dir, {option}, "/dev/full");
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_TRUE(r.err.starts_with("biorhythm: cannot write the ")) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

// Only the three control characters are dropped and quoted; the printable "]0;PWNED" between them
// stays in the name. The report is still made, so the status is 0.
TEST_F(ReportCommand, OutsideBytesAreEscapedAndAHugeLeftOutNameIsRefused) {
    const Outcome r =
        run(dir, {"--report", "Ivan\x1b]0;PWNED\a\r", "1.1.1960", "29.1.1991", "3.2.1991"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "biorhythm: the form cannot hold \"\\x1B\\x07\\x0D\" of the name: left out\n");
    std::string many;
    // 43000 signs of 3 bytes are 129000 bytes, just under the 131072 that Linux allows one
    // argument. A longer name would make execv fail, and the run would end with 127.
    for (int i = 0; i < 43000; ++i) many += "\xE2\x82\xAC";  // the euro sign, which 866 lacks
    const Outcome huge = run(dir, {"--report", many, "1.1.1960", "29.1.1991", "3.2.1991"});
    EXPECT_EQ(huge.status, 2);
    EXPECT_TRUE(huge.err.starts_with(
        "biorhythm: the name is longer than the 24 characters the form holds\n"))
        << huge.err.substr(0, 200);
    // The message must not repeat the name, or it would be as long as the argument.
    EXPECT_LT(huge.err.size(), 1000u);
}

// A chart that cannot be written whole leaves the file that was there, byte for byte, and no
// part of the new one; a target that is no regular file is refused before anything is done.
TEST_F(ReportCommand, AChartIsWrittenWholeOrNotAtAll) {
    const std::vector<std::string> request = {"--report",  "A",        "1.1.1960",
                                              "29.1.1991", "3.2.1991", "--chart"};
    // Opening a pipe for writing blocks until somebody reads it, so the program has to look at the
    // kind of file before it opens it.
    const fs::path fifo = dir / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> to_fifo = request;
    to_fifo.push_back(fifo.string());
    const Outcome piped = run(dir, to_fifo);  // waits for ever where the pipe is opened
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, "biorhythm: cannot write " + fifo.string() + ": not a regular file\n");
    EXPECT_EQ(piped.out, "");

    // The pipe's checks above have already run by now; only the full file system is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "a small full file system takes root to mount";
    const fs::path small = dir / "small";
    fs::create_directory(small);
    if (std::system(("mount -t tmpfs -o size=16k tmpfs '" + small.string() + "'").c_str()) != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const fs::path chart = small / "chart.png";
    // All four pages of the file system: the new chart (some 3.4 kB) has no room beside it.
    std::string old(14000, '\0');
    // The bytes repeat only every 256, since 7 and 256 share no factor, so overwritten or shifted
    // content would not match.
    for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 7);
    // The temporary stream closes at the end of this statement, so the old chart is fully written
    // before the program runs.
    std::ofstream(chart, std::ios::binary) << old;
    std::vector<std::string> to_full = request;
    to_full.push_back(chart.string());
    const Outcome full = run(dir, to_full);
    // What is left is read before the file system is unmounted, and the checks wait until after
    // that, so a failing one cannot leave it mounted.
    const std::string kept = read_bytes(chart);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(small)) left.push_back(entry.path().string());
    std::system(("umount '" + small.string() + "'").c_str());
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err,
              "biorhythm: cannot write " + chart.string() + ": No space left on device\n");
    EXPECT_TRUE(full.out.empty()) << full.out.size() << " bytes of report";
    // Compared inside EXPECT_TRUE so that a failure prints the size and not 14000 binary bytes.
    EXPECT_TRUE(kept == old) << "the old chart was not kept: " << kept.size() << " bytes";
    // The old chart must be the only entry, so a partial or temporary file left beside it fails
    // the test.
    EXPECT_EQ(left, std::vector<std::string>{chart.string()});
}

TEST_F(ReportCommand, AFullStandardOutputIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const Outcome r = run(dir, {"--report", "A", "1.1.1960", "1.1.1991", "3.1.1991"}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "biorhythm: cannot write the report: No space left on device\n");
}

// Reports made at once (xargs -P) into one pipe that is read slowly, so that it fills and a writer
// waits partway: each report still arrives whole, with no other's bytes inside it.
TEST_F(ReportCommand, ReportsMadeAtOnceIntoOnePipeEachArriveWhole) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    constexpr int runs = 24;
    std::vector<pid_t> children;
    for (int i = 0; i < runs; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            dup2(pipe_ends[1], 1);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            execl(BIORHYTHM_EXE, "biorhythm", "--report", "John Smith", "1.1.1960", "1.1.1992",
                  "31.12.1992", static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(child);
    }
    // While this process holds a writing end, read never reports the end of the data and the loop
    // below would not finish.
    close(pipe_ends[1]);
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
        got.append(chunk, static_cast<size_t>(n));
        // The pause after each chunk lets the pipe fill up, which makes the writers wait in the
        // middle of a report.
        usleep(200);
    }
    close(pipe_ends[0]);
    // The children are waited for only after the pipe is drained; waiting first would hang, with
    // writers blocked on a full pipe.
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string one = golden("year_1992");
    // With the total right, the loop below can step in whole reports, and each slice must equal
    // the golden one.
    ASSERT_EQ(got.size(), one.size() * runs);
    int broken = 0;
    for (size_t at = 0; at < got.size(); at += one.size())
        broken += got.compare(at, one.size(), one) != 0;
    EXPECT_EQ(broken, 0) << "of " << runs << " reports";
}

TEST_F(ReportCommand, CharactersTheFormCannotHoldAreLeftOutWithAWord) {
    const Outcome r = run(dir, {"--report", "José", "1.1.1960", "29.1.1991", "3.2.1991"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "biorhythm: the form cannot hold \"é\" of the name: left out\n");
    // "Jos" and 21 blanks make the field's 24 characters, so the dropped letter leaves no gap and
    // the columns after the name stay in place.
    EXPECT_NE(r.out.find(" Jos" + std::string(21, ' ') + " - You was born at"), std::string::npos);
}

}  // namespace

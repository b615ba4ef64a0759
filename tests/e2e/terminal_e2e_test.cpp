// The built biorhythm in a pseudo-terminal, its screen read back through libvterm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "golden.h"
#include "platform/machine/code_page_866.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;

constexpr int generous_ms = 30000;  // the opening picture alone pauses 4 s

// How the emulated terminal answers the program's device attributes query.
enum class Answer { kitty, sixel, plain, none };

// What else it says about itself when asked (as most terminals do, a UTF-8 one by default).
struct Replies {
    int cursor_column = 2;  // after the two-byte test character: 3 in a single-byte terminal
    std::optional<std::pair<int, int>> cell;  // width and height in pixels
    // The largest sixel image, width and height (XTSMGRAPHICS); unanswered, as by mlterm.
    std::optional<std::pair<int, int>> sixel_limit;
    bool keyboard_protocol = false;
    bool direct_colour_kept = true;  // a 24-bit colour set is answered back as set
    std::string secondary_attributes = "\x1b[>1;10;0c";
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// How the program is started.
struct Launch {
    std::vector<std::string> env;
    // Under a parent that, like a shell, puts it in a process group of its own in the pty's
    // session (so that a stop can be continued); otherwise it leads its own session.
    bool job_control = false;
    // Makes files in the working folder before the start.
    std::function<void(const fs::path&)> prepare;
};

// The program running in a pty whose other end is a libvterm screen.
class Terminal {
  public:
    Terminal(int rows, int columns, Answer answer, std::vector<std::string> env = {})
        : Terminal(rows, columns, answer, Launch{.env = std::move(env)}) {}
    Terminal(int rows, int columns, Answer answer, Launch launch)
        : rows_(rows), columns_(columns), answer_(answer) {
        dir_ = folder_.path();
        if (fs::exists(OPENING_PICTURE)) fs::copy_file(OPENING_PICTURE, dir_ / "first.ecr");
        if (launch.prepare) launch.prepare(dir_);
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        // libvterm's own replies are dropped: this harness answers queries itself.
        vterm_output_set_callback(
            vt_, [](const char*, size_t, void*) {}, nullptr);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            auto* self = static_cast<Terminal*>(user);
            if (prop == VTERM_PROP_ALTSCREEN) self->altscreen_ = value->boolean;
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
            if (prop == VTERM_PROP_MOUSE) self->mouse_ = value->number;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);

        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(columns);
        int pid_pipe[2] = {-1, -1};
        if (pipe(pid_pipe) != 0) ADD_FAILURE() << "pipe";
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            close(pid_pipe[0]);
            if (chdir(dir_.c_str()) != 0) _exit(126);
            // No core files in the test folders from the fatal-signal tests.
            const struct rlimit no_core {};
            setrlimit(RLIMIT_CORE, &no_core);
            if (launch.job_control) be_a_shell(pid_pipe[1], launch.env);
            close(pid_pipe[1]);
            run_program(launch.env);
        }
        close(pid_pipe[1]);
        program_ = pid_;
        if (launch.job_control &&
            ::read(pid_pipe[0], &program_, sizeof program_) != sizeof program_) {
            ADD_FAILURE() << "no program started";
        }
        close(pid_pipe[0]);
    }

    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            if (program_ != pid_) kill(program_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        vterm_free(vt_);
    }

    // Set before the first pump: the program's questions wait in the pty until then.
    Replies replies;

    const fs::path& dir() const { return dir_; }
    // The program's process (under job control, the child of the pretend shell).
    pid_t pid() const { return program_; }
    const std::string& output() const { return output_; }
    bool altscreen() const { return altscreen_; }
    bool cursor_visible() const { return cursor_visible_; }
    int mouse() const { return mouse_; }

    void send(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(vt_, rows, columns);
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
    }

    // Reads what the program wrote for up to `ms` milliseconds; false when nothing came.
    bool pump(int ms) {
        struct pollfd p {
            master_, POLLIN, 0
        };
        if (poll(&p, 1, ms) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        const size_t before = output_.size();
        output_.append(buffer, static_cast<size_t>(n));
        vterm_input_write(vt_, buffer, static_cast<size_t>(n));
        // Answer every round of questions that ended (with the device attributes) in this read.
        const size_t from = before >= 3 ? before - 3 : 0;
        for (size_t at = output_.find("\x1b[c", from); at != std::string::npos;
             at = output_.find("\x1b[c", at + 1)) {
            if (answer_ == Answer::none) continue;
            const std::string round = output_.substr(asked_to_, at - asked_to_);
            asked_to_ = at + 3;
            std::string reply;
            if (round.find("\x1b_G") != std::string::npos) {
                if (answer_ == Answer::kitty) reply += "\x1b_Gi=31;OK\x1b\\";
            } else {
                if (round.find("\x1b[6n") != std::string::npos)
                    reply += "\x1b[1;" + std::to_string(replies.cursor_column) + "R";
                if (round.find("\x1bP$qm") != std::string::npos) {
                    reply += replies.direct_colour_kept ? "\x1bP1$r0;38:2::1:2:3m\x1b\\"
                                                        : "\x1bP1$r0;38;5;16m\x1b\\";
                }
                if (replies.cell && round.find("\x1b[16t") != std::string::npos) {
                    reply += "\x1b[6;" + std::to_string(replies.cell->second) + ";" +
                             std::to_string(replies.cell->first) + "t";
                }
                if (replies.sixel_limit && round.find("\x1b[?2;1;0S") != std::string::npos) {
                    reply += "\x1b[?2;0;" + std::to_string(replies.sixel_limit->first) + ";" +
                             std::to_string(replies.sixel_limit->second) + "S";
                }
                if (replies.keyboard_protocol && round.find("\x1b[?u") != std::string::npos)
                    reply += "\x1b[?0u";
                if (round.find("\x1b[>c") != std::string::npos)
                    reply += replies.secondary_attributes;
            }
            reply += answer_ == Answer::sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c";
            send(reply);
        }
        return true;
    }

    bool wait_for(const std::function<bool()>& done, int timeout_ms = generous_ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pump(50);
        }
        return true;
    }

    bool wait_for_text(int row, const std::string& text, int timeout_ms = generous_ms) {
        return wait_for([&] { return row_text(row).find(text) != std::string::npos; }, timeout_ms);
    }

    // A screen's first rows may come in one read and its last in the next, on a loaded
    // machine: reads on until the program has been quiet for a moment.
    void settle() {
        for (int reads = 0; reads < 100 && pump(150); ++reads) {
        }
    }

    bool form_shown() { return row_text(11).find("Your name:") != std::string::npos; }

    // Waits for the entry form: after the start (the opening picture pauses), or back from a
    // chart or a dialog. A failure shows the screen as it is.
    ::testing::AssertionResult wait_for_form(int timeout_ms = generous_ms) {
        if (wait_for([&] { return form_shown(); }, timeout_ms)) {
            settle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no form on the screen:\n" << screen_text();
    }

    // Exit status, or -1 when the program did not end in time.
    int wait_exit(int timeout_ms = generous_ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            pump(20);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                for (int i = 0; i < 5; ++i) pump(10);  // the last bytes
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 1000 + WTERMSIG(status);
            }
        }
        return -1;
    }

    // True once the program has stopped itself (job control), within the timeout.
    bool wait_stopped(int timeout_ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            pump(20);
            if (stopped()) {
                pump(50);
                return true;
            }
        }
        return false;
    }
    bool stopped() const {
        const std::string stat = read_bytes("/proc/" + std::to_string(program_) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
    }

    // The terminal's modes as the program left them.
    struct termios modes() const {
        struct termios t {};
        tcgetattr(master_, &t);  // a pty's master reports the modes of its other end
        return t;
    }

    std::string row_text(int row) const {
        std::string out;
        for (int c = 0; c < columns_; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
            pc::append_utf8(out, cell.chars[0] ? cell.chars[0] : ' ');
        }
        return out;
    }

    std::string screen_text() const {
        std::string out;
        for (int row = 0; row < rows_; ++row) out += row_text(row) + "\n";
        return out;
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    Rgb foreground(int row, int column) const { return rgb(cell(row, column).fg); }
    Rgb background(int row, int column) const { return rgb(cell(row, column).bg); }

  private:
    [[noreturn]] static void run_program(const std::vector<std::string>& env) {
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        // As in a UTF-8 terminal on its own, whatever terminal runs the tests.
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LANGUAGE");
        unsetenv("LC_MESSAGES");
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("TMUX");
        unsetenv("STY");
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(BIORHYTHM_EXE, "biorhythm", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Runs here as the session leader of the pty, and starts the program as a shell starts a
    // job: in a process group of its own, in the foreground. Reports its pid, then ends as it
    // ends.
    [[noreturn]] static void be_a_shell(int report_fd, const std::vector<std::string>& env) {
        const pid_t job = fork();
        if (job == 0) {
            close(report_fd);
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);  // taking the foreground from the background
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            run_program(env);
        }
        setpgid(job, job);
        if (::write(report_fd, &job, sizeof job) != sizeof job) _exit(125);
        close(report_fd);
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) {
            signal(WTERMSIG(status), SIG_DFL);
            kill(getpid(), WTERMSIG(status));
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }

    Rgb rgb(VTermColor c) const {
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
    }

    test_support::TempFolder folder_{"biorhythm-e2e"};
    fs::path dir_;
    int rows_, columns_;
    Answer answer_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    int master_ = -1;
    pid_t pid_ = -1;
    pid_t program_ = -1;
    bool exited_ = false;
    std::string output_;
    size_t asked_to_ = 0;  // where the next round of questions begins in the output
    bool altscreen_ = false;
    bool cursor_visible_ = true;
    int mouse_ = 0;
};

constexpr Rgb white{255, 255, 255}, blue{0, 0, 170}, light_grey{170, 170, 170},
    light_red{255, 85, 85}, light_blue{85, 85, 255}, black{0, 0, 0}, red{170, 0, 0};

const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", f1 = "\x1bOP";

// The worked example: birth 1.1.1960, period 29.1.1991 to 3.2.1991.
void type_request(Terminal& t, const std::string& name, const std::string& dates) {
    t.send(name);
    std::string keys;
    std::string part;
    for (char c : dates + " ") {
        if (c == ' ') {
            t.send(right);
            t.pump(30);
            t.send(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    t.pump(100);
}

void expect_terminal_given_back(const Terminal& t) {
    EXPECT_FALSE(t.altscreen()) << "alternate screen still on";
    EXPECT_TRUE(t.cursor_visible()) << "cursor still hidden";
    EXPECT_EQ(t.mouse(), 0) << "mouse reporting still on";
    EXPECT_NE(t.output().rfind("\x1b[?1049l"), std::string::npos);
    const struct termios modes = t.modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG})
        << "terminal left raw";
}

const fs::path golden = fs::path(BIORHYTHM_SOURCE_DIR) / "tests/golden/report/worked_example.tab";

TEST(Terminal, FormAsDrawnThenEscLeavesCleanly) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    EXPECT_TRUE(t.altscreen());
    EXPECT_FALSE(t.cursor_visible());
    EXPECT_EQ(t.mouse(), VTERM_PROP_MOUSE_MOVE);
    EXPECT_EQ(t.row_text(0).substr(0, 3), "╔");
    EXPECT_NE(t.row_text(4).find("B I O R I T H M S"), std::string::npos);
    EXPECT_NE(t.row_text(13).find("Result file => \"bio.tab\""), std::string::npos);
    EXPECT_NE(t.row_text(23).find("Help: F1"), std::string::npos);
    // Exact palette colours in 24 bits.
    EXPECT_EQ(t.foreground(4, 30), white);
    EXPECT_EQ(t.background(4, 30), blue);
    EXPECT_EQ(t.foreground(13, 60), light_red);  // the quoted file name
    EXPECT_EQ(t.background(13, 60), light_grey);
    EXPECT_EQ(t.foreground(2, 40), light_blue);
    EXPECT_EQ(t.background(8, 13), black);  // the title box's shadow
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_terminal_given_back(t);
    EXPECT_TRUE(fs::exists(t.dir() / "bio.tab"));
}

// mlterm as it answers: the colour asked back as a palette one, no COLORTERM, its own device
// attributes. It shows 24-bit colours, so the form has the PC's own; and it shows its own
// cursor after a sixel image drawn with scrolling off, unless hidden again after it.
TEST(Terminal, MltermGetsThePcsColoursAndNoCursorOfItsOwn) {
    for (const char* term : {"TERM=mlterm", "TERM=xterm"}) {
        Terminal t(25, 80, Answer::sixel, {term, "COLORTERM="});
        t.replies.direct_colour_kept = false;
        t.replies.secondary_attributes = "\x1b[>24;279;0c";
        t.replies.cell = std::pair{10, 22};
        ASSERT_TRUE(t.wait_for_form());
        EXPECT_EQ(t.background(4, 30), blue) << term;
        EXPECT_EQ(t.background(13, 60), light_grey) << term;
        const size_t image_end = t.output().find("\x1b\\", t.output().rfind("\x1bP0;1;0q"));
        ASSERT_NE(image_end, std::string::npos) << "no opening picture in sixel";
        EXPECT_NE(t.output().find("\x1b[?25l", image_end), std::string::npos)
            << "the cursor is not hidden again after the picture";
        // mlterm drops the parameters of a sequence beyond its tenth.
        const std::string& out = t.output();
        for (size_t at = out.find("\x1b["); at != std::string::npos;
             at = out.find("\x1b[", at + 1)) {
            size_t end = at + 2;
            while (end < out.size() &&
                   (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
                ++end;
            if (end >= out.size() || out[end] != 'm') continue;
            const auto parameters = std::count(out.begin() + at, out.begin() + end, ';') + 1;
            ASSERT_LE(parameters, 10) << out.substr(at, end - at + 1);
        }
        t.send("\x1b");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST(Terminal, CyrillicNameIsShownInTheField) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    t.send("Иван Петров");
    EXPECT_TRUE(t.wait_for_text(11, "Your name:Иван Петров", 5000)) << t.row_text(11);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(Terminal, KeysFasterThanTheKeyboardBufferAreKept) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    t.send("ABCDEFGHIJKLMNOPQRSTUVWX");  // one read, more keys than the BIOS buffer holds
    EXPECT_TRUE(t.wait_for_text(11, "Your name:ABCDEFGHIJKLMNOPQRSTUVWX", 5000)) << t.row_text(11);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A fast drag arrives as a burst of reports in one read. Handed over one poll at a time they
// add up as they would on the PC; summed at once, six rows (96 mickeys) would give a single
// Down and lose the rest.
TEST(Terminal, FastMouseDragMovesTheFocusRowByRow) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    t.send(right);
    t.pump(30);
    t.send("5");  // the day of birth; the blank day below then takes 5 as well
    t.pump(30);
    std::string burst = "\x1b[<35;40;5M";  // the first report only sets the position
    for (int row = 6; row <= 11; ++row) burst += "\x1b[<35;40;" + std::to_string(row) + "M";
    t.send(burst);
    // The field being edited is red but for its cursor cell, the first.
    EXPECT_TRUE(t.wait_for([&] { return t.background(19, 13) == red; }, 5000))
        << "two Downs should take the focus to the day of the period's end";
    EXPECT_NE(t.background(17, 13), red);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A pointer moved over the terminal while the opening picture shows (as alacritty reports it
// once the pointer enters) moves nothing on the form; nor does the first report once the form
// is up, which only says where the pointer is. The name is then typed into the name.
TEST(Terminal, PointerBeforeTheFormMovesNothing) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1003h") != std::string::npos; }));
    for (int row = 2; row <= 24; ++row) {
        t.send("\x1b[<35;" + std::to_string(20 + row) + ";" + std::to_string(row) + "M");
        t.pump(40);
    }
    ASSERT_TRUE(t.wait_for_form());
    t.send("\x1b[<35;70;24M");
    t.pump(200);
    t.send("Ivan");
    EXPECT_TRUE(t.wait_for_text(11, "Ivan", 5000)) << t.screen_text();
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

size_t count_of(const std::string& text, const std::string& part, size_t from = 0) {
    size_t n = 0;
    for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// mlterm stops after one motion report where keys came before the reporting was switched on;
// asked again once the first report has come, it goes on. It is asked once, not every report.
TEST(Terminal, MotionReportingIsAskedForAgainAfterTheFirstReport) {
    Terminal t(25, 80, Answer::plain);
    t.send("ab");  // typed during the start
    ASSERT_TRUE(t.wait_for_form());
    const std::string motion_on = "\x1b[?1003h";
    const size_t before = t.output().size();
    t.send("\x1b[<35;40;5M");
    ASSERT_TRUE(t.wait_for([&] { return count_of(t.output(), motion_on, before) == 1; }, 5000));
    t.send("\x1b[<35;41;5M");
    t.pump(100);
    t.send("\x1b[<35;41;6M");
    t.pump(300);
    EXPECT_EQ(count_of(t.output(), motion_on, before), 1u);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(Terminal, HelpWindowAndErrorDialogBothCloseOnSpace) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    t.send(f1);
    ASSERT_TRUE(t.wait_for_text(6, "control keys <LEFT>,<RIGHT>,<UP>,<DOWN> or mouse.", 5000))
        << t.row_text(6);
    t.send("xZ");  // only Space closes it: these are dropped, not typed into the name
    t.pump(200);
    EXPECT_NE(t.row_text(18).find("To continue press <SPASE>."), std::string::npos);
    t.send(" ");
    ASSERT_TRUE(
        t.wait_for([&] { return t.row_text(6).find("control keys") == std::string::npos; }, 5000));
    EXPECT_EQ(t.row_text(11).find("Your name:Z"), std::string::npos) << t.row_text(11);
    EXPECT_EQ(t.row_text(11).find("Your name:x"), std::string::npos) << t.row_text(11);

    // A period that ends before it starts, submitted with the left mouse button.
    type_request(t, "A", "1 1 1960 3 2 1991 29 1 1991");
    t.send("\x1b[<0;40;12M");
    ASSERT_TRUE(t.wait_for_text(5, "You want calculate negative time period", 5000))
        << t.row_text(5);
    EXPECT_NE(t.row_text(7).find(" To continue press <SPASE>"), std::string::npos);
    EXPECT_TRUE(t.cell(5, 40).attrs.blink) << "the dialog box blinks";
    t.send(" ");
    ASSERT_TRUE(
        t.wait_for([&] { return t.row_text(5).find("negative") == std::string::npos; }, 5000));
    EXPECT_TRUE(t.form_shown());
    EXPECT_NE(t.row_text(17).find("Day:3  Month:2  Year:1991"), std::string::npos)
        << t.row_text(17);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(read_bytes(t.dir() / "bio.tab"), "") << "a refused request writes nothing";
}

TEST(Terminal, AcceptedRequestShowsSixelChartThenFormAndWritesTheReport) {
    Terminal t(25, 80, Answer::sixel);
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    const size_t before = t.output().size();
    t.send("\r");
    // No cell size answered: the text screen's cells taken as 8x16, a band short of the bottom.
    ASSERT_TRUE(t.wait_for([&] {
        return t.output().find("\x1bP0;1;0q\"1;1;640;390", before) != std::string::npos &&
               t.output().find("\x1b\\", t.output().find("\x1bP0;1;0q", before)) !=
                   std::string::npos;
    })) << "no sixel image after Enter";
    t.pump(300);
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    EXPECT_NE(t.row_text(11).find("John Smith"), std::string::npos);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_terminal_given_back(t);
    const std::string actual = read_bytes(t.dir() / "bio.tab");
    if (actual != read_bytes(golden)) {
        std::ofstream(fs::path(golden).replace_extension(".actual.tab"), std::ios::binary)
            << actual;
        ADD_FAILURE() << "bio.tab differs from " << golden
                      << "; the actual file is written beside it as worked_example.actual.tab";
    }
}

TEST(Terminal, ChartAsKittyImageWhereTheTerminalHasKittyGraphics) {
    Terminal t(25, 80, Answer::kitty);
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    const size_t before = t.output().size();
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] {
        return t.output().find("\x1b_Ga=T,f=100", before) != std::string::npos &&
               t.output().find("m=0;", before) != std::string::npos;
    })) << "no kitty image after Enter";
    EXPECT_EQ(t.output().find("\x1bP0;1;0q", before), std::string::npos);
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.output().rfind("\x1b_Ga=d,d=A"), std::string::npos) << "images removed at exit";
}

TEST(Terminal, ChartAsSymbolsWhenTheTerminalDoesNotAnswer) {
    Terminal t(25, 80, Answer::none);
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    const size_t before = t.output().size();
    t.send("\r");
    // Braille lines fill the screen in place of the form, with the chart's texts as text.
    auto symbols_shown = [&] {
        int symbols = 0;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                const uint32_t ch = t.cell(r, c).chars[0];
                if (ch > 0x2800 && ch <= 0x28FF) ++symbols;
            }
        }
        return !t.form_shown() && symbols > 100 &&
               t.row_text(24).find("Press <SPASE> to continue") != std::string::npos;
    };
    ASSERT_TRUE(t.wait_for(symbols_shown)) << t.row_text(24);
    EXPECT_NE(t.row_text(0).find("<< BIORITHMS >>"), std::string::npos) << t.row_text(0);
    EXPECT_NE(t.row_text(1).find("John Smith"), std::string::npos) << t.row_text(1);
    EXPECT_EQ(t.output().find("\x1bP", before), std::string::npos) << "no sixel without the answer";
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(read_bytes(t.dir() / "bio.tab"), read_bytes(golden));
}

// Each legend text has its curve's key beside it in the curve's colour, however the texts are
// moved apart to fit the rows (at 25 and 24 rows two keys share a row of cells), and every
// cell's background is the chart's black, even where a thick curve covers most of a cell.
TEST(Terminal, BrailleChartKeepsEveryLegendKeyOnBlack) {
    struct Key {
        const char* text;
        Rgb colour;
    };
    const Key keys[] = {{"Intellectual", {255, 85, 255}},
                        {"Emotional", {85, 255, 85}},
                        {"Physical", {255, 255, 85}},
                        {"Life's tonus", light_red}};
    for (const auto& size : {std::pair{25, 80}, {24, 80}, {60, 200}}) {
        // Named copies, not a structured binding: clang 14 lambdas cannot capture those.
        const int rows = size.first;
        const int columns = size.second;
        Terminal t(rows, columns, Answer::plain);
        ASSERT_TRUE(t.wait_for_form()) << rows;
        type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
        t.send("\r");
        const auto find = [&](const std::string& text) -> std::optional<std::pair<int, int>> {
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c + static_cast<int>(text.size()) <= columns; ++c) {
                    int k = 0;
                    while (k < static_cast<int>(text.size()) &&
                           t.cell(r, c + k).chars[0] == static_cast<uint8_t>(text[k])) {
                        ++k;
                    }
                    if (k == static_cast<int>(text.size())) return std::pair{r, c};
                }
            }
            return std::nullopt;
        };
        ASSERT_TRUE(t.wait_for([&] { return find("Press <SPASE> to continue").has_value(); }))
            << rows;
        t.pump(200);
        for (const Key& key : keys) {
            const auto at = find(key.text);
            ASSERT_TRUE(at) << key.text << " at " << columns << "x" << rows;
            const auto [row, column] = *at;
            int dots = 0;
            for (int c = std::max(column - 10, 0); c < column; ++c) {
                const uint32_t ch = t.cell(row, c).chars[0];
                dots += ch > 0x2800 && ch <= 0x28FF && t.foreground(row, c) == key.colour;
            }
            EXPECT_GE(dots, 4) << key.text << " at " << columns << "x" << rows << ": "
                               << t.row_text(row);
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                ASSERT_EQ(t.background(r, c), black)
                    << r << "," << c << " at " << columns << "x" << rows << ": " << t.row_text(r);
        t.send(" ");
        ASSERT_TRUE(t.wait_for_form()) << rows;
        t.send("\x1b");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

// The image fills the place of the 80x25 text screen at the terminal's cell size. Where it
// reaches the terminal's last row it is drawn with sixel scrolling off, so that the cursor going
// below it moves nothing, and a band of six rows shorter than the place, whose last band xterm
// would leave out; a taller terminal has room below and scrolling stays on. A larger terminal
// has a larger image, in the cells the symbols would fill; 24 rows one of 80x24 cells.
// The image fills the cells it can, in the text screen's proportions, within the largest image
// the terminal says it shows (1000x1000 where it says nothing, as xterm's default); where it
// reaches the last row, it ends where xterm still shows it: seven rows of pixels or more above
// the bottom, in whole bands of six.
TEST(Terminal, SixelChartFillsTheTextScreensCellsAtEachCellSize) {
    struct Case {
        int cell_width, cell_height, rows, columns;
        std::optional<std::pair<int, int>> limit;
        const char* raster;
        const char* scrolling;
    };
    const std::pair<int, int> large{4096, 4096};
    const Case cases[] = {
        {6, 13, 25, 80, std::nullopt, "\"1;1;480;318", "\x1b[?80h"},
        {6, 13, 24, 80, std::nullopt, "\"1;1;480;300", "\x1b[?80h"},
        {8, 16, 25, 80, std::nullopt, "\"1;1;640;390", "\x1b[?80h"},
        {10, 22, 25, 80, std::nullopt, "\"1;1;800;540", "\x1b[?80h"},
        {8, 16, 30, 80, std::nullopt, "\"1;1;640;400", "\x1b[?80l"},
        {8, 16, 24, 80, std::nullopt, "\"1;1;640;372", "\x1b[?80h"},
        {8, 16, 50, 160, large, "\"1;1;1280;792", "\x1b[?80h"},
        {8, 16, 60, 160, large, "\"1;1;1280;800", "\x1b[?80l"},
        // xterm -ti vt340 at 200x60 with its 6x13 font: 1152x780 cells' worth.
        {6, 13, 60, 200, std::nullopt, "\"1;1;1000;677", "\x1b[?80l"},
        {6, 13, 60, 200, std::pair{800, 480}, "\"1;1;708;480", "\x1b[?80l"},
        {8, 16, 50, 160, std::nullopt, "\"1;1;1000;625", "\x1b[?80l"},
    };
    for (const Case& c : cases) {
        Terminal t(c.rows, c.columns, Answer::sixel);
        t.replies.cell = std::pair{c.cell_width, c.cell_height};
        t.replies.sixel_limit = c.limit;
        ASSERT_TRUE(t.wait_for_form());
        type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
        const size_t before = t.output().size();
        t.send("\r");
        ASSERT_TRUE(t.wait_for([&] {
            const size_t image = t.output().find("\x1bP0;1;0q", before);
            return image != std::string::npos &&
                   t.output().find("\x1b\\", image) != std::string::npos;
        })) << "no sixel image after Enter";
        const size_t image = t.output().find("\x1bP0;1;0q", before);
        EXPECT_EQ(t.output().compare(image + 8, std::strlen(c.raster), c.raster), 0)
            << c.columns << "x" << c.rows << ": " << t.output().substr(image, 24);
        // The last word on sixel scrolling before the image.
        const size_t on = t.output().rfind("\x1b[?80l", image);
        const size_t off = t.output().rfind("\x1b[?80h", image);
        const size_t last = on == std::string::npos    ? off
                            : off == std::string::npos ? on
                                                       : std::max(on, off);
        ASSERT_TRUE(last != std::string::npos && last >= before) << c.rows << " rows";
        EXPECT_EQ(t.output().substr(last, 6), c.scrolling) << c.rows << " rows";
        t.send(" ");
        ASSERT_TRUE(t.wait_for_form());
        t.send("\x1b");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_NE(t.output().rfind("\x1b[?80l"), std::string::npos) << "scrolling given back";
    }
}

// Where the terminal answers the keyboard enhancement query, Esc comes as its own sequence and
// needs no wait; the enhancement is switched off again on the way out.
TEST(Terminal, KeyboardEnhancementWhereTheTerminalHasIt) {
    Terminal t(25, 80, Answer::plain);
    t.replies.keyboard_protocol = true;
    ASSERT_TRUE(t.wait_for_form());
    EXPECT_NE(t.output().find("\x1b[>1u"), std::string::npos);
    t.send("\x1b[97;3u");  // Alt+A: nothing happens, and it is no Esc
    t.send("A");
    ASSERT_TRUE(t.wait_for_text(11, "Your name:A", 5000)) << t.row_text(11);
    t.send("\x1b[27u");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_terminal_given_back(t);
    const size_t off = t.output().rfind("\x1b[<u");
    ASSERT_NE(off, std::string::npos);
    EXPECT_GT(off, t.output().rfind("\x1b[>1u"));
}

// A terminal that shows each byte as a character (LANG=C xterm) gets no byte above 0x7F after
// the question that found it out: frames and the chart in ASCII, the frames' lines from the
// VT100's line drawing set where the terminal answered as a VT100 does, its letters back in
// ASCII wherever they follow a line. It is the terminal's answer that counts, not LANG; only a
// terminal that does not answer is taken at the locale's word.
TEST(Terminal, SingleByteTerminalGetsOnlyAscii) {
    struct Case {
        Answer answer;
        const char* lang;
        const char* top_row;  // the form's, its first and last two characters
    };
    for (const Case& c :
         {Case{Answer::plain, "LANG=C.UTF-8", "┌──┐"}, Case{Answer::none, "LANG=C", "+==+"}}) {
        Terminal t(25, 80, c.answer, {c.lang});
        t.replies.cursor_column = 3;
        ASSERT_TRUE(t.wait_for_form());
        const std::string top = t.row_text(0);
        const size_t one = top.size() / 80;  // bytes of a character: all alike in this row
        EXPECT_EQ(top.substr(0, 2 * one) + top.substr(top.size() - 2 * one), c.top_row)
            << c.lang << ": " << top;
        EXPECT_NE(t.row_text(11).find("Your name:"), std::string::npos) << t.row_text(11);
        EXPECT_NE(t.row_text(13).find("Result file => \"bio.tab\""), std::string::npos)
            << t.row_text(13);
        EXPECT_NE(t.row_text(23).find("Help: F1"), std::string::npos) << t.row_text(23);
        type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
        t.send("\r");
        ASSERT_TRUE(t.wait_for([&] {
            return t.row_text(24).find("Press <SPASE> to continue") != std::string::npos;
        })) << t.row_text(24);
        EXPECT_NE(t.row_text(0).find("<< BIORITHMS >>"), std::string::npos) << t.row_text(0);
        t.send(" ");
        ASSERT_TRUE(t.wait_for_form());
        t.send("\x1b");
        EXPECT_EQ(t.wait_exit(), 0);
        const std::string& out = t.output();
        const size_t question = out.find("\x1b[6n");
        ASSERT_NE(question, std::string::npos);
        for (size_t i = question; i < out.size(); ++i)
            ASSERT_LT(static_cast<unsigned char>(out[i]), 0x80) << c.lang << " at " << i;
        // The shell gets the terminal back in its own character set.
        const size_t line_drawing = out.rfind("\x1b(0");
        ASSERT_EQ(line_drawing != std::string::npos, c.answer != Answer::none) << c.lang;
        if (line_drawing != std::string::npos) {
            EXPECT_NE(out.find("\x1b(B", line_drawing), std::string::npos) << c.lang;
        }
    }
}

// Where the code page has block symbols (KOI8-R, the DOS code pages), the opening picture and
// the chart are drawn in them, in the terminal's bytes; ASCII art only where it has none.
TEST(Terminal, SingleByteTerminalDrawsPicturesInItsBlocks) {
    struct Case {
        const char* lang;
        std::string blocks;  // the code page's bytes of the half blocks and the full one
    };
    for (const Case& c : {Case{"LANG=ru_RU.KOI8-R", "\x8b\x8c\x8d\x8e\x8f"},
                          Case{"LANG=ru_RU.CP866", "\xdf\xdc\xdb\xdd\xde"}, Case{"LANG=C", ""}}) {
        Terminal t(25, 80, Answer::plain, {c.lang});
        t.replies.cursor_column = 3;
        ASSERT_TRUE(t.wait_for_form());
        const std::string opening = t.output().substr(t.output().find("\x1b[6n"));
        type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
        const size_t before = t.output().size();
        t.send("\r");
        ASSERT_TRUE(t.wait_for([&] {
            return t.row_text(24).find("Press <SPASE> to continue") != std::string::npos;
        })) << c.lang
            << ": no chart";
        t.settle();
        const std::string chart = t.output().substr(before);
        t.send(" ");
        ASSERT_TRUE(t.wait_for_form());
        t.send("\x1b");
        EXPECT_EQ(t.wait_exit(), 0);
        const auto blocks_in = [&](const std::string& bytes) {
            size_t n = 0;
            for (char b : bytes) n += !c.blocks.empty() && c.blocks.find(b) != std::string::npos;
            return n;
        };
        const auto high_bytes_in = [](const std::string& bytes) {
            return std::count_if(bytes.begin(), bytes.end(),
                                 [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
        };
        if (c.blocks.empty()) {
            EXPECT_EQ(high_bytes_in(opening), 0) << c.lang;
            EXPECT_EQ(high_bytes_in(chart), 0) << c.lang;
        } else {
            EXPECT_GT(blocks_in(opening), 500u) << c.lang << ": the opening picture";
            EXPECT_GT(blocks_in(chart), 300u) << c.lang << ": the chart";
            EXPECT_EQ(chart.find("\x1b(0"), std::string::npos)
                << c.lang << ": the chart's lines from the code page, not the VT100's set";
        }
    }
}

// A KOI8-R terminal types a Cyrillic name as KOI8-R bytes; the report holds it in code page 866.
TEST(Terminal, SingleByteTerminalTypesItsOwnLetters) {
    Terminal t(25, 80, Answer::plain, {"LANG=ru_RU.KOI8-R"});
    t.replies.cursor_column = 3;
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "\xe9\xd7\xc1\xce", "1 1 1960 29 1 1991 3 2 1991");
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] {
        return t.row_text(24).find("Press <SPASE> to continue") != std::string::npos;
    })) << t.row_text(24);
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    // The name field is 24 characters wide.
    const std::string line = "\x88\xa2\xa0\xad" + std::string(20, ' ') + " - You was born at";
    EXPECT_NE(read_bytes(t.dir() / "bio.tab").find(line), std::string::npos);
    // The frames in KOI8-R's own box lines (╔ and ═ are A5 and A0), no line drawing set needed.
    EXPECT_NE(t.output().find("\xa5\xa0\xa0\xa0"), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b(0"), std::string::npos);
}

TEST(Terminal, Utf8TerminalUnderLangCKeepsItsBoxLines) {
    Terminal t(25, 80, Answer::plain, {"LANG=C"});
    ASSERT_TRUE(t.wait_for_form());
    EXPECT_EQ(t.row_text(0).substr(0, 3), "╔");
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(Terminal, SigtermEndsWith143AndKeepsTheReport) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] { return !t.form_shown(); }));
    t.pump(300);
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    kill(t.pid(), SIGTERM);
    EXPECT_EQ(t.wait_exit(), 143);
    expect_terminal_given_back(t);
    EXPECT_EQ(read_bytes(t.dir() / "bio.tab"), read_bytes(golden));
}

TEST(Terminal, CtrlCEndsWith130) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
    expect_terminal_given_back(t);
}

TEST(Terminal, CtrlZSuspendsWithTheTerminalGivenBackAndRedrawsOnResume) {
    Terminal t(25, 80, Answer::plain, Launch{.job_control = true});
    ASSERT_TRUE(t.wait_for_form());
    t.send("Ann");
    ASSERT_TRUE(t.wait_for_text(11, "Your name:Ann", 5000));
    t.send("\x1a");
    ASSERT_TRUE(t.wait_stopped());
    expect_terminal_given_back(t);
    kill(t.pid(), SIGCONT);
    ASSERT_TRUE(t.wait_for([&] { return t.altscreen() && t.form_shown(); }, 5000));
    EXPECT_NE(t.row_text(11).find("Your name:Ann"), std::string::npos);
    EXPECT_EQ(t.mouse(), VTERM_PROP_MOUSE_MOVE);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Leading its own session, the program has no shell that could continue it: a stop would be
// for good, so Ctrl+Z is ignored and typing goes on.
TEST(Terminal, CtrlZIsIgnoredWhereNothingCouldContinueTheProgram) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    t.send("Ann");
    ASSERT_TRUE(t.wait_for_text(11, "Your name:Ann", 5000));
    t.send("\x1a");
    t.pump(100);
    kill(t.pid(), SIGTSTP);  // and from outside
    t.send("B");
    EXPECT_TRUE(t.wait_for_text(11, "Your name:AnnB", 5000)) << "stopped for good";
    EXPECT_FALSE(t.stopped());
    EXPECT_TRUE(t.altscreen());
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(Terminal, DumbTerminalGetsAMessageAndStatus1) {
    Terminal t(25, 80, Answer::plain, {"TERM=dumb"});
    EXPECT_EQ(t.wait_exit(10000), 1);
    EXPECT_NE(t.output().find("biorhythm: needs a terminal that can move the cursor"),
              std::string::npos)
        << t.output();
    EXPECT_EQ(t.output().find("\x1b["), std::string::npos) << "escape sequences sent";
}

class FatalSignal : public ::testing::TestWithParam<int> {};

// The terminal is given back from the handler, and the process still dies of the signal.
TEST_P(FatalSignal, GivesTheTerminalBackAndDiesOfIt) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    kill(t.pid(), GetParam());
    EXPECT_EQ(t.wait_exit(), 1000 + GetParam());
    expect_terminal_given_back(t);
}

INSTANTIATE_TEST_SUITE_P(Terminal, FatalSignal,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& tested) {
                             return std::string(sigabbrev_np(tested.param));
                         });

// bio.tab on a full disk: every report's write fails, and the run says why at the end.
void full_disk(const fs::path& dir) { fs::create_symlink("/dev/full", dir / "bio.tab"); }

TEST(Terminal, ReportsOnAFullDiskAreSaidWithTheReason) {
    Terminal t(25, 80, Answer::plain, Launch{.prepare = full_disk});
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] { return !t.form_shown(); }));
    t.pump(300);
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(t.output().find("No space left on device"), std::string::npos)
        << t.output().substr(t.output().rfind("\x1b[?1049l"));
}

// A report that cannot be written whole is told at once, on the terminal's last row over the
// chart, with the system's reason, until the next key; that key still leaves the chart.
struct NoticeCase {
    const char* name;
    Answer answer;
    int rows;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class FullDiskNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(FullDiskNotice, ShownOverTheChartUntilTheNextKey) {
    const NoticeCase& c = GetParam();
    Terminal t(c.rows, 80, c.answer, Launch{.prepare = full_disk});
    ASSERT_TRUE(t.wait_for_form());
    const auto notice_shown = [&] {
        const std::string last = t.row_text(c.rows - 1);
        return last.find("could not be written to \"bio.tab\" whole: No space left on device") !=
               std::string::npos;
    };
    EXPECT_FALSE(notice_shown());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] { return !t.form_shown() && notice_shown(); }))
        << t.row_text(c.rows - 1);
    t.pump(300);
    EXPECT_TRUE(notice_shown());  // it stays while no key comes
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    t.pump(200);
    EXPECT_FALSE(notice_shown()) << t.row_text(c.rows - 1);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Terminals, FullDiskNotice,
                         ::testing::Values(NoticeCase{"Symbols", Answer::plain, 25},
                                           NoticeCase{"SymbolsTaller", Answer::plain, 30},
                                           NoticeCase{"Sixel", Answer::sixel, 25},
                                           NoticeCase{"Kitty", Answer::kitty, 25}),
                         [](const ::testing::TestParamInfo<NoticeCase>& param) {
                             return std::string(param.param.name);
                         });

// The first signal decides the status; a second one still pending while the program ends
// changes nothing, and the message about the lost reports is still written.
TEST(Terminal, SecondSignalAtExitKeepsTheFirstStatusAndTheMessage) {
    Terminal t(25, 80, Answer::plain, Launch{.prepare = full_disk});
    ASSERT_TRUE(t.wait_for_form());
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] { return !t.form_shown(); }));
    t.pump(300);
    // Both pending at once: whichever is read first decides, the other is pending at exit.
    kill(t.pid(), SIGTERM);
    kill(t.pid(), SIGHUP);
    const int status = t.wait_exit();
    EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGHUP) << "status " << status;
    EXPECT_NE(t.output().find("No space left on device"), std::string::npos);
    expect_terminal_given_back(t);
}

// Signals that are pending together (sent while the program could not read them) cannot be
// told apart by when they came: the lowest-numbered one decides, SIGHUP before SIGINT before
// SIGQUIT before SIGTERM, whatever order they were sent in.
TEST(Terminal, SignalsPendingTogetherEndWithTheLowestNumbered) {
    struct Case {
        std::vector<int> sent;
        int status;
    };
    const Case cases[] = {{{SIGTERM, SIGINT}, 128 + SIGINT},
                          {{SIGINT, SIGTERM}, 128 + SIGINT},
                          {{SIGTERM, SIGHUP, SIGQUIT}, 128 + SIGHUP},
                          {{SIGTERM}, 128 + SIGTERM}};
    for (const Case& c : cases) {
        Terminal t(25, 80, Answer::plain);
        ASSERT_TRUE(t.wait_for_form());
        // Stopped, the program reads nothing: what is sent meanwhile is pending at once.
        kill(t.pid(), SIGSTOP);
        for (const int signal : c.sent) kill(t.pid(), signal);
        kill(t.pid(), SIGCONT);
        EXPECT_EQ(t.wait_exit(), c.status) << "first sent " << c.sent.front();
        expect_terminal_given_back(t);
    }
}

// Ctrl+C is typed on and on: the first ends the run, and those the restored terminal turns
// into SIGINT change nothing.
TEST(Terminal, CtrlCStormEndsWith130) {
    Terminal t(25, 80, Answer::plain);
    ASSERT_TRUE(t.wait_for_form());
    for (int i = 0; i < 20; ++i) t.send(std::string(1000, '\x03'));
    EXPECT_EQ(t.wait_exit(), 130);
}

TEST(Terminal, SmallTerminalShowsTheSizeNeededUntilEnlarged) {
    Terminal t(20, 70, Answer::plain);
    ASSERT_TRUE(t.wait_for_text(0, "needs a terminal of at least 80x24 (this one is 70x20)"))
        << t.row_text(0);
    EXPECT_NE(t.row_text(1).find("Esc quits"), std::string::npos) << t.row_text(1);
    t.resize(25, 80);
    ASSERT_TRUE(t.wait_for_form());
    t.resize(20, 70);
    ASSERT_TRUE(t.wait_for_text(0, "needs a terminal of at least 80x24 (this one is 70x20)"));
    // Keys typed now wait for the form to be seen: a whole request with its Enter makes no
    // report until then, and the mouse moves nothing.
    t.send("\x1b[<35;10;5M\x1b[<35;10;15M");
    type_request(t, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    t.send("\r");
    t.pump(500);
    EXPECT_EQ(read_bytes(t.dir() / "bio.tab"), "") << "a request acted on unseen";
    t.resize(30, 100);
    // The chart fills the larger terminal: its prompt on the last row.
    ASSERT_TRUE(t.wait_for([&] {
        return t.row_text(29).find("Press <SPASE> to continue") != std::string::npos;
    })) << t.row_text(29);
    EXPECT_EQ(read_bytes(t.dir() / "bio.tab"), read_bytes(golden));
    t.send(" ");
    ASSERT_TRUE(t.wait_for_form());
    EXPECT_EQ(t.row_text(0).substr(0, 3), "╔");  // at the top left
    EXPECT_EQ(t.row_text(26), std::string(100, ' '));
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
}

// One row short, the screen is shown without one of its blank rows (the form's, above
// "Help: F1"), and nothing is said about it; the help and the dialogs keep every line, and the
// chart fills the 24 rows with each of its texts. One row fewer is too small.
TEST(Terminal, TwentyFourRowsShowTheScreenWithoutABlankRow) {
    Terminal t(24, 80, Answer::none);
    ASSERT_TRUE(t.wait_for_form());
    EXPECT_EQ(t.row_text(0).substr(0, 3), "╔");
    EXPECT_NE(t.row_text(4).find("B I O R I T H M S"), std::string::npos);
    EXPECT_NE(t.row_text(19).find("to  Day:"), std::string::npos) << t.row_text(19);
    EXPECT_NE(t.row_text(22).find("Help: F1"), std::string::npos) << t.row_text(22);
    EXPECT_EQ(t.row_text(23).substr(0, 3), "╚") << t.row_text(23);
    for (int row : {20, 21})
        EXPECT_EQ(t.row_text(row).substr(3, 78).find_first_not_of(' '), std::string::npos)
            << t.row_text(row);
    t.send(f1);
    ASSERT_TRUE(t.wait_for_text(18, "To continue press <SPASE>.", 5000)) << t.row_text(18);
    EXPECT_NE(t.row_text(6).find("control keys <LEFT>,<RIGHT>,<UP>,<DOWN> or mouse."),
              std::string::npos);
    t.send(" ");
    ASSERT_TRUE(
        t.wait_for([&] { return t.row_text(18).find("To continue") == std::string::npos; }));
    type_request(t, "A", "1 1 1960 3 2 1991 29 1 1991");
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text(5, "You want calculate negative time period", 5000));
    EXPECT_NE(t.row_text(7).find(" To continue press <SPASE>"), std::string::npos);
    t.send(" ");
    ASSERT_TRUE(t.wait_for([&] { return t.row_text(5).find("negative") == std::string::npos; }));
    EXPECT_TRUE(t.form_shown());
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(read_bytes(t.dir() / "bio.tab"), "");

    Terminal chart(24, 80, Answer::none);
    ASSERT_TRUE(chart.wait_for_form());
    type_request(chart, "John Smith", "1 1 1960 29 1 1991 3 2 1991");
    chart.send("\r");
    ASSERT_TRUE(chart.wait_for_text(23, "Press <SPASE> to continue")) << chart.row_text(23);
    std::string all;
    for (int row = 0; row < 24; ++row) all += chart.row_text(row) + "\n";
    for (const char* text :
         {"<< BIORITHMS >>", "John Smith", "you live 11351 days", "+100%", "-100%", "January",
          "February", "DAY", "Intellectual", "Emotional", "Physical", "Life's tonus"}) {
        EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    }
    chart.send(" ");
    ASSERT_TRUE(chart.wait_for_form());
    chart.send("\x1b");
    EXPECT_EQ(chart.wait_exit(), 0);
    EXPECT_EQ(read_bytes(chart.dir() / "bio.tab"), read_bytes(golden));

    Terminal short_one(23, 80, Answer::none);
    EXPECT_TRUE(
        short_one.wait_for_text(0, "needs a terminal of at least 80x24 (this one is 80x23)"))
        << short_one.row_text(0);
    short_one.send("\x1b");
    EXPECT_EQ(short_one.wait_exit(), 0);
}

TEST(Terminal, EscQuitsAtOnceWhileTheTerminalIsTooSmall) {
    Terminal t(20, 70, Answer::plain);
    ASSERT_TRUE(t.wait_for_text(0, "needs a terminal of at least 80x24"));
    t.send("abc\x1b");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_terminal_given_back(t);
}

// The program's answers outside a terminal.
struct PlainRun {
    int status;
    std::string out, err;
};

PlainRun run_plain(const std::string& arguments) {
    const test_support::TempFolder folder("biorhythm-e2e");
    const fs::path& dir = folder.path();
    // Without a desktop too: with one, no terminal means the window.
    const std::string command =
        std::string("cd ") + dir.string() +
        " && env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 " +
        BIORHYTHM_EXE + " " + arguments + " </dev/null >out 2>err";
    const int status = std::system(command.c_str());
    PlainRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_bytes(dir / "out"),
               read_bytes(dir / "err")};
    return r;
}

TEST(CommandLine, AnswersWithoutATerminal) {
    const PlainRun help = run_plain("--help");
    EXPECT_EQ(help.status, 0);
    // The golden holds the whole text, so what it says of bio.tab is read before it changes.
    EXPECT_EQ(
        test_support::compare_with_golden(test_support::golden_path("e2e", "help.txt"), help.out),
        "");
    const PlainRun version = run_plain("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("biorhythm 1.")) << version.out;
    const PlainRun wrong = run_plain("--colour");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.starts_with("biorhythm: \"--colour\" is not an option\nUsage: biorhythm"))
        << wrong.err;
    const PlainRun no_tty = run_plain("");
    EXPECT_EQ(no_tty.status, 1);
    EXPECT_NE(no_tty.err.find("needs a terminal"), std::string::npos) << no_tty.err;
}

}  // namespace

// The built biorhythm in a real window on an Xvfb display: typed and clicked with xdotool as
// a person would, its window read back in screenshots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/raster/frame.h"
#include "host/raster/layout.h"
#include "host/window/x11_side.h"
#include "png.h"
#include "temp_folder.h"

// Xlib last: its macros (None, Bool, Status) would break GoogleTest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using host::raster::Rect;
using test_support::read_bytes;

constexpr int generous_ms = 30000;  // the opening picture alone pauses 4 s

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// An X server of our own on a display number it picks, so that suites run side by side.
class Xvfb {
  public:
    explicit Xvfb(const std::string& screen = "1280x1024x24", const std::string& dpi = "96") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
                   dpi.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
            struct pollfd p {
                fds[0], POLLIN, 0
            };
            if (poll(&p, 1, 200) <= 0) continue;
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (const size_t newline = number.find('\n'); newline != std::string::npos) {
            name_ = ":" + number.substr(0, newline);
        }
    }
    ~Xvfb() { stop(); }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }
    bool running() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    Rect picture() const {
        return host::raster::picture_rect(host::raster::monitor_rect(width, height));
    }
    // The colour shown at the centre of a source pixel of the 640x350 screen.
    uint32_t source(int sx, int sy) const {
        const Rect p = picture();
        return at(p.x + (2 * sx + 1) * p.w / (2 * 640), p.y + (2 * sy + 1) * p.h / (2 * 350));
    }
    // The background of a blank text cell, at its centre.
    uint32_t cell(int row, int column) const { return source(column * 8 + 4, row * 14 + 7); }
    bool save(const fs::path& path) const {
        return test_support::write_file(
            path.string(), test_support::encode_png(test_support::RgbImage{width, height, pixels}));
    }
};

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// A window's _NET_WM_NAME, the UTF-8 title desktops show; empty where it is not set.
std::string net_wm_name(Display* display, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

// A window's WM_NAME read as an ICCCM window manager reads it, whatever its text type (STRING,
// COMPOUND_TEXT, UTF8_STRING), in UTF-8.
std::string wm_name(Display* display, Window w) {
    // Xlib reads COMPOUND_TEXT only in a locale that holds its characters.
    static const bool utf8_locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)utf8_locale;
    XTextProperty name{};
    std::string text;
    if (!XGetWMName(display, w, &name) || !name.value) return text;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) == Success && count > 0) {
        text = list[0];
        XFreeStringList(list);
    } else {
        text = "(unreadable WM_NAME)";
    }
    XFree(name.value);
    return text;
}

// The title a desktop shows for a window: _NET_WM_NAME, else WM_NAME.
std::string window_name(Display* display, Window w) {
    const std::string name = net_wm_name(display, w);
    return name.empty() ? wm_name(display, w) : name;
}

std::vector<uint32_t> golden_picture(const std::string& name) {
    const auto bytes = test_support::read_file(
        (fs::path(BIORHYTHM_SOURCE_DIR) / "tests/golden/display" / name).string());
    if (!bytes) return {};
    const auto image = test_support::decode_png(*bytes);
    return image ? image->pixels : std::vector<uint32_t>{};
}

// The picture area of a screenshot equals the golden picture drawn at the window's size.
bool shows(const Screenshot& shot, const std::vector<uint32_t>& golden) {
    if (shot.width == 0 || golden.empty()) return false;
    host::raster::Frame frame;
    frame.resize(shot.width, shot.height);
    frame.draw(golden, 0, std::nullopt);
    const Rect p = frame.picture();
    for (int y = p.y; y < p.y + p.h; ++y) {
        for (int x = p.x; x < p.x + p.w; ++x) {
            if (shot.at(x, y) != frame.pixels()[static_cast<size_t>(y * shot.width + x)]) {
                return false;
            }
        }
    }
    return true;
}

constexpr uint32_t grey = 0xAAAAAA, red = 0xAA0000, green = 0x00AA00, black = 0x000000;

// The form: the grey of its page and, on the name line, the red of the field being edited.
bool form_shown(const Screenshot& s) { return s.width > 0 && s.cell(1, 5) == grey; }
bool name_edited(const Screenshot& s) { return form_shown(s) && s.cell(11, 34) == red; }
bool birth_day_edited(const Screenshot& s) { return form_shown(s) && s.cell(14, 13) == red; }
// The help window's green frame.
bool help_shown(const Screenshot& s) { return s.width > 0 && s.cell(7, 40) == green; }
// The error dialog's red box over the form's blue title.
bool error_shown(const Screenshot& s) { return form_shown(s) && s.cell(5, 15) == red; }
// The chart: mostly black, which no text screen of the program is.
bool chart_shown(const Screenshot& s) {
    const Rect p = s.picture();
    int64_t dark = 0;
    for (int y = p.y; y < p.y + p.h; y += 3) {
        for (int x = p.x; x < p.x + p.w; x += 3) dark += s.at(x, y) == black;
    }
    return s.width > 0 && dark * 9 * 10 > int64_t{p.w} * p.h * 8;
}

// How a run is started when not as `biorhythm` in a folder with the opening picture: a
// command line for sh (a launcher's Exec line), with a home folder of its own.
struct Launch {
    std::string command;
    fs::path home;
};

// biorhythm started as a launcher starts it: no terminal, a display in the environment.
class WindowRun {
  public:
    explicit WindowRun(const Xvfb& x, std::vector<std::string> arguments = {},
                       const std::function<void(const fs::path&)>& prepare = {},
                       const std::optional<Launch>& launch = std::nullopt)
        : display_name_(x.name()), folder_("biorhythm-window"), dir_(folder_.path()) {
        if (!launch && fs::exists(OPENING_PICTURE)) {
            fs::copy_file(OPENING_PICTURE, dir_ / "first.ecr");
        }
        if (prepare) prepare(dir_);
        XSetErrorHandler(ignore_x_errors);
        display_ = XOpenDisplay(display_name_.c_str());
        if (display_) stand_in_for_a_window_manager();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            setenv("DISPLAY", display_name_.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            const int in = open("/dev/null", O_RDONLY);
            const int out = open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (launch) {
                setenv("HOME", launch->home.c_str(), 1);
                unsetenv("XDG_DATA_HOME");
                execl("/bin/sh", "sh", "-c", ("exec " + launch->command).c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            std::vector<char*> argv{const_cast<char*>("biorhythm")};
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(BIORHYTHM_EXE, argv.data());
            _exit(127);
        }
    }
    ~WindowRun() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (display_) XCloseDisplay(display_);
    }

    const fs::path& dir() const { return dir_; }
    pid_t pid() const { return pid_; }
    std::string err() const { return read_bytes(dir_ / "stderr.txt"); }

    // The program's shown top-level windows, whose names start with "biorhythm", largest first.
    std::vector<Window> windows() const {
        std::vector<Window> found;
        if (!display_) return found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            return found;
        }
        std::vector<std::pair<int, Window>> sized;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) {
                continue;
            }
            // A launcher run's title names the run ("biorhythm - reports in 2026-12-25
            // 14.03.07", "biorhythm — отчёты в ..."), and a notice may follow the title for a
            // moment ("biorhythm - saved ...").
            const std::string text = window_name(display_, children[i]);
            if (text == "biorhythm" || text.starts_with("biorhythm ")) {
                sized.push_back({a.width * a.height, children[i]});
            }
        }
        if (children) XFree(children);
        std::sort(sized.rbegin(), sized.rend());
        for (const auto& s : sized) found.push_back(s.second);
        return found;
    }
    // Waits until `count` windows are shown.
    bool wait_for_windows(size_t count) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
        while (windows().size() != count && std::chrono::steady_clock::now() < end) sleep_ms(20);
        return windows().size() == count;
    }
    Window window() const {
        const std::vector<Window> all = windows();
        return all.empty() ? 0 : all.front();
    }
    std::pair<int, int> size_of(::Window w) const {
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(display_, w, &a)) return {0, 0};
        return {a.width, a.height};
    }
    std::pair<int, int> window_size() const { return size_of(window()); }
    // The title bar's text of the program's window.
    std::string title() const {
        const Window w = window();
        return w ? window_name(display_, w) : std::string();
    }
    // Its two names apart: the UTF-8 one and the one of ICCCM.
    std::pair<std::string, std::string> names() const {
        const Window w = window();
        if (!w) return {};
        return {net_wm_name(display_, w), wm_name(display_, w)};
    }
    // What xprop says of a property of the window.
    std::string xprop(const std::string& property) const {
        const std::string command = "DISPLAY=" + display_name_ + " xprop -id " +
                                    std::to_string(window()) + " " + property + " 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
    // The colour at the centre of a text cell, read alone (a whole screenshot of a very large
    // window would take long).
    uint32_t cell_colour(int row, int column) const {
        const auto [w, h] = window_size();
        const Rect p = host::raster::picture_rect(host::raster::monitor_rect(w, h));
        const int sx = column * 8 + 4;
        const int sy = row * 14 + 7;
        const int x = p.x + (2 * sx + 1) * p.w / (2 * 640);
        const int y = p.y + (2 * sy + 1) * p.h / (2 * 350);
        XImage* image = XGetImage(display_, window(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        const uint32_t colour = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return colour;
    }
    void move_resize(int x, int y, int w, int h) {
        XMoveResizeWindow(display_, window(), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h));
        XSync(display_, False);
    }
    // Another client of the display destroys the program's window.
    void destroy_window() {
        XDestroyWindow(display_, window());
        XSync(display_, False);
    }
    // The test's own connection closed, before the display goes away.
    void close_display() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
    }
    // Peak and present memory of the program, in MiB (VmHWM and VmRSS).
    std::pair<double, double> memory_mib() const {
        std::istringstream status(read_bytes(fs::path("/proc") / std::to_string(pid_) / "status"));
        double peak = 0, now = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) peak = std::stod(line.substr(6)) / 1024;
            if (line.rfind("VmRSS:", 0) == 0) now = std::stod(line.substr(6)) / 1024;
        }
        return {peak, now};
    }
    bool wait_for_title(const std::function<bool(const std::string&)>& done, int timeout_ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done(title())) return true;
            sleep_ms(40);
        }
        return false;
    }

    Screenshot shot() const {
        Screenshot s;
        const Window w = window();
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(display_, w, &a)) return s;
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image) return s;
        s.width = a.width;
        s.height = a.height;
        s.pixels.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                s.pixels[static_cast<size_t>(y * a.width + x)] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
            }
        }
        XDestroyImage(image);
        return s;
    }

    bool wait_for(const std::function<bool(const Screenshot&)>& done, int timeout_ms = generous_ms,
                  const char* what = "screen") {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        Screenshot last;
        while (std::chrono::steady_clock::now() < end) {
            answer_window_manager_requests();
            last = shot();
            if (done(last)) return true;
            sleep_ms(40);
        }
        // What the window showed instead, for the person reading the failure.
        const fs::path saved = fs::temp_directory_path() / (std::string("biorhythm-") + what + "-" +
                                                            std::to_string(getpid()) + ".png");
        if (last.width > 0 && last.save(saved)) {
            ADD_FAILURE() << "waiting for the " << what << "; the window is saved as " << saved;
        }
        return false;
    }

    // xdotool with these arguments on our display; true when it succeeded.
    bool xdotool(const std::vector<std::string>& arguments) {
        const pid_t child = fork();
        if (child == 0) {
            setenv("DISPLAY", display_name_.c_str(), 1);
            // xdotool reads the text to type in its locale's encoding: UTF-8 whatever ours is.
            setenv("LC_ALL", "C.UTF-8", 1);
            std::vector<char*> argv{const_cast<char*>("xdotool")};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp("xdotool", argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    void key(const std::string& key, int times = 1) {
        ASSERT_TRUE(xdotool({"key", "--delay", "30", "--repeat", std::to_string(times), key}));
    }
    void type(const std::string& text) {
        if (!text.empty()) {
            ASSERT_TRUE(xdotool({"type", "--delay", "30", text}));
        }
    }

    // The Russian layout (ЙЦУКЕН) on the letter keys of this X server, or the US one back:
    // xdotool then types Cyrillic on the keys a Russian typist presses, instead of remapping a
    // spare key for each letter, which races with the program reading the key.
    void russian_layout(bool on) {
        static constexpr std::pair<const char*, const char*> keys[] = {
            {"q", "shorti"},      {"w", "tse"},          {"e", "u"},
            {"r", "ka"},          {"t", "ie"},           {"y", "en"},
            {"u", "ghe"},         {"i", "sha"},          {"o", "shcha"},
            {"p", "ze"},          {"bracketleft", "ha"}, {"bracketright", "hardsign"},
            {"a", "ef"},          {"s", "yeru"},         {"d", "ve"},
            {"f", "a"},           {"g", "pe"},           {"h", "er"},
            {"j", "o"},           {"k", "el"},           {"l", "de"},
            {"semicolon", "zhe"}, {"apostrophe", "e"},   {"z", "ya"},
            {"x", "che"},         {"c", "es"},           {"v", "em"},
            {"b", "i"},           {"n", "te"},           {"m", "softsign"},
            {"comma", "be"},      {"period", "yu"},      {"grave", "io"}};
        if (on && us_layout_.empty()) {
            for (const auto& [us, russian] : keys) {
                const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(us));
                int per_code = 0;
                KeySym* saved = XGetKeyboardMapping(display_, code, 1, &per_code);
                us_layout_.push_back({code, std::vector<KeySym>(saved, saved + per_code)});
                XFree(saved);
                std::string upper = russian;
                for (char& c : upper) c = static_cast<char>(std::toupper(c));
                KeySym letters[2] = {XStringToKeysym(("Cyrillic_" + std::string(russian)).c_str()),
                                     XStringToKeysym(("Cyrillic_" + upper).c_str())};
                XChangeKeyboardMapping(display_, code, 2, letters, 1);
            }
        } else if (!on) {
            for (auto& [code, saved] : us_layout_) {
                XChangeKeyboardMapping(display_, code, static_cast<int>(saved.size()), saved.data(),
                                       1);
            }
            us_layout_.clear();
        }
        XSync(display_, False);
        sleep_ms(200);  // the program and xdotool see the new mapping
    }

    // What a window manager sends when the window's close button is clicked.
    void close_window() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window();
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window(), False, NoEventMask, &event);
        XFlush(display_);
    }

    // The keyboard focus given to the window, as a window manager gives it to a new window
    // (the mouse is the PC's only over the window that has the keyboard).
    void focus() {
        XSetInputFocus(display_, window(), RevertToParent, CurrentTime);
        XSync(display_, False);
        sleep_ms(100);
    }
    // The keyboard focus taken from the window, as when another window is chosen.
    void focus_elsewhere() {
        XSetInputFocus(display_, None, RevertToNone, CurrentTime);
        XSync(display_, False);
    }
    // What a click-to-focus window manager does when the window is clicked while another has
    // the focus: the focus moves to the window, then the click is handed on to it, here a
    // busy moment later (longer than the 10 ms within which SDL itself drops such a click).
    bool click_to_focus() {
        XSetInputFocus(display_, window(), RevertToParent, CurrentTime);
        XSync(display_, False);
        sleep_ms(20);
        return xdotool({"click", "1"});
    }

    // Does what an EWMH window manager does with the program's state requests: full screen
    // is granted by resizing the window over the screen, and taken back.
    void answer_window_manager_requests() {
        if (!display_) return;
        const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
        const Atom full = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
        while (XPending(display_)) {
            XEvent e{};
            XNextEvent(display_, &e);
            if (e.type != ClientMessage || e.xclient.message_type != state) continue;
            const bool asks_full = static_cast<Atom>(e.xclient.data.l[1]) == full ||
                                   static_cast<Atom>(e.xclient.data.l[2]) == full;
            if (!asks_full) continue;
            const ::Window w = e.xclient.window;
            const long action = e.xclient.data.l[0];  // 0 remove, 1 add, 2 toggle
            const bool make_full = action == 1 || (action == 2 && !full_screen_);
            if (make_full && !full_screen_) {
                XWindowAttributes a{};
                XGetWindowAttributes(display_, w, &a);
                windowed_ = {a.x, a.y, a.width, a.height};
                XMoveResizeWindow(display_, w, 0, 0,
                                  static_cast<unsigned>(DisplayWidth(display_, 0)),
                                  static_cast<unsigned>(DisplayHeight(display_, 0)));
                XChangeProperty(display_, w, state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&full), 1);
                full_screen_ = true;
            } else if (!make_full && full_screen_) {
                XMoveResizeWindow(display_, w, windowed_.x, windowed_.y,
                                  static_cast<unsigned>(windowed_.w),
                                  static_cast<unsigned>(windowed_.h));
                XDeleteProperty(display_, w, state);
                full_screen_ = false;
            }
            XFlush(display_);
        }
    }

    // Exit status, or -1 when the program did not end in time.
    int wait_exit(int timeout_ms = generous_ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 1000 + WTERMSIG(status);
            }
            sleep_ms(20);
        }
        return -1;
    }

  private:
    // The program asks an EWMH window manager for full screen where it finds one (SDL looks
    // for the manager's check window); the requests are then answered by the test.
    void stand_in_for_a_window_manager() {
        const ::Window root = DefaultRootWindow(display_);
        const ::Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        for (const ::Window w : {root, check}) {
            XChangeProperty(display_, w, supporting, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        }
        const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        XChangeProperty(display_, check, name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("test"), 4);
        const Atom supported[] = {XInternAtom(display_, "_NET_WM_STATE", False),
                                  XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)};
        XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
        XSelectInput(display_, root, SubstructureNotifyMask);
        XSync(display_, False);
    }

    std::string display_name_;
    test_support::TempFolder folder_;
    fs::path dir_;
    bool full_screen_ = false;
    Rect windowed_;
    std::vector<std::pair<KeyCode, std::vector<KeySym>>> us_layout_;
    Display* display_ = nullptr;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// The request's name, then each date part after Right, each field emptied first.
void type_request(WindowRun& r, const std::string& name, const std::vector<std::string>& dates) {
    r.key("Delete", 24);
    r.type(name);
    for (size_t i = 0; i < dates.size(); ++i) {
        r.key("Right");
        r.key("Delete", i % 3 == 2 ? 4 : 2);
        r.type(dates[i]);
    }
}

void expect_file(const fs::path& actual, const std::string& golden) {
    const fs::path path = fs::path(BIORHYTHM_SOURCE_DIR) / "tests/golden/report" / golden;
    EXPECT_EQ(read_bytes(actual), read_bytes(path)) << actual << " differs from " << path;
}

// Every test below needs the X server and xdotool; CI installs both.
class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!on_path("Xvfb") || !on_path("xdotool")) {
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
        }
        x_ = std::make_unique<Xvfb>();
        ASSERT_TRUE(x_->running()) << "Xvfb did not start";
    }
    std::unique_ptr<Xvfb> x_;
};

const std::vector<std::string> worked_example = {"1",    "1", "1960", "29",  "1",
                                                 "1991", "3", "2",    "1991"};

TEST_F(Desktop, WorkedExampleTypedAndSubmittedWithEnterShowsTheChartPixelForPixel) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    EXPECT_EQ(r.window_size(), std::make_pair(960, 720));
    type_request(r, "John Smith", worked_example);
    r.key("Return");
    const std::vector<uint32_t> chart = golden_picture("chart_29jan_3feb_1991.png");
    ASSERT_FALSE(chart.empty());
    ASSERT_TRUE(
        r.wait_for([&](const Screenshot& s) { return shows(s, chart); }, generous_ms, "chart"));

    // The chart's colours where they belong: every pixel of a curve's colour on the screen
    // shows a source pixel that has that colour, or is beside one that has.
    const Screenshot s = r.shot();
    const Rect p = s.picture();
    std::map<uint32_t, int> seen;
    for (const uint32_t colour : {0xFF55FFu, 0x55FF55u, 0xFFFF55u, 0xFF5555u, 0xFFFFFFu}) {
        for (int y = p.y; y < p.y + p.h; ++y) {
            for (int x = p.x; x < p.x + p.w; ++x) {
                if (s.at(x, y) != colour) continue;
                int sx = 0, sy = 0;
                ASSERT_TRUE(host::raster::source_pixel_at(p, x, y, sx, sy));
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = std::clamp(sx + dx, 0, 639),
                                  ny = std::clamp(sy + dy, 0, 349);
                        near = chart[static_cast<size_t>(ny * 640 + nx)] == colour;
                    }
                }
                ASSERT_TRUE(near) << std::hex << colour << " at " << std::dec << x << "," << y;
                ++seen[colour];
            }
        }
        EXPECT_GT(seen[colour], 100) << std::hex << colour << " hardly shown";
    }
    // The chart's black background reaches the border; the bars beyond are black too.
    EXPECT_EQ(s.source(600, 60), black);

    r.key("space");
    const std::vector<uint32_t> form = golden_picture("form_worked_example.png");
    ASSERT_TRUE(r.wait_for([&](const Screenshot& now) { return shows(now, form); }, generous_ms,
                           "form after the chart"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
    expect_file(r.dir() / "bio.tab", "worked_example.tab");
}

TEST_F(Desktop, CyrillicNameByEnterAndASecondRequestByClickThenClosingKeepsBothReports) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.russian_layout(true);
    type_request(r, "Иван Петров", {"12", "4", "1961", "20", "2", "1992", "5", "3", "1992"});
    r.russian_layout(false);
    r.key("Return");
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "first chart"));
    r.key("F1");  // an extended key leaves the chart and reaches nothing else
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form"));
    r.key("Right");  // from the year of the end to the name line
    type_request(r, "", {"1", "1", "1900", "29", "2", "1996", "31", "3", "1996"});
    // The click that gives the window back its focus only chooses the window. The help opened
    // after it shows that the click has been read (the program reads its events in order) and
    // sent nothing: from the chart, F1 would only have left it.
    r.focus_elsewhere();
    ASSERT_TRUE(r.click_to_focus());
    r.key("F1");
    ASSERT_TRUE(r.wait_for(help_shown, generous_ms, "help after the focusing click"));
    r.key("space");
    ASSERT_TRUE(r.wait_for([](const Screenshot& s) { return form_shown(s) && !help_shown(s); },
                           generous_ms, "form after the help"));
    ASSERT_TRUE(r.xdotool({"click", "1"}));  // the left button submits
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "second chart"));
    r.key("q");
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form again"));
    r.close_window();
    EXPECT_EQ(r.wait_exit(), 0);
    expect_file(r.dir() / "bio.tab", "two_requests.tab");
}

TEST_F(Desktop, HelpAndTheBlinkingErrorDialogCloseOnSpace) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    const Screenshot before_help = r.shot();
    r.key("F1");
    ASSERT_TRUE(r.wait_for(help_shown, generous_ms, "help"));
    // Only Space closes it: the keys before it are dropped, so the form comes back as it was,
    // with no letter in the name and no other field chosen.
    r.type("xZ");
    r.key("space");
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form after the help"));
    EXPECT_TRUE(r.shot().pixels == before_help.pixels) << "a key typed into the help was kept";

    // A period that ends before it starts.
    type_request(r, "A", {"1", "1", "1960", "3", "2", "1991", "29", "1", "1991"});
    r.key("Return");
    ASSERT_TRUE(r.wait_for(error_shown, generous_ms, "error dialog"));
    // Its message blinks: the window changes by itself, only inside the dialog's rows.
    std::set<std::vector<uint32_t>> phases;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (phases.size() < 2 && std::chrono::steady_clock::now() < end) {
        phases.insert(r.shot().pixels);
        sleep_ms(60);
    }
    ASSERT_EQ(phases.size(), 2u) << "the dialog does not blink";
    const Screenshot a = r.shot();
    const Rect p = a.picture();
    for (const auto& phase : phases) {
        for (int y = 0; y < a.height; ++y) {
            const int row = (y - p.y) * 25 / p.h;
            if (row >= 3 && row <= 9) continue;  // the dialog
            for (int x = 0; x < a.width; ++x) {
                ASSERT_EQ(phase[static_cast<size_t>(y * a.width + x)], a.at(x, y))
                    << "changed outside the dialog at " << x << "," << y;
            }
        }
    }
    r.key("space");
    ASSERT_TRUE(r.wait_for([](const Screenshot& s) { return form_shown(s) && !error_shown(s); },
                           generous_ms, "form after the dialog"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
    EXPECT_EQ(read_bytes(r.dir() / "bio.tab"), "") << "a refused request writes nothing";
}

TEST_F(Desktop, MouseMotionMovesTheFocusAndSigtermEndsWith143KeepingTheReport) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.focus();
    // Three rows' height of the 960x720 window (28 pixels a row) is 48 mickeys: one Down.
    ASSERT_TRUE(r.xdotool({"mousemove_relative", "--", "0", "84"}));
    ASSERT_TRUE(r.wait_for(birth_day_edited, generous_ms, "focus on the day of birth"));
    r.type("1");  // a date field is left only once something is typed in it
    ASSERT_TRUE(r.xdotool({"mousemove_relative", "--", "0", "-84"}));
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "focus back on the name"));
    type_request(r, "John Smith", worked_example);
    r.key("Return");
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "chart"));
    r.key("space");
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form after the chart"));
    kill(r.pid(), SIGTERM);
    EXPECT_EQ(r.wait_exit(), 143);
    expect_file(r.dir() / "bio.tab", "worked_example.tab");
}

// The processes other than this one whose environment holds `entry` ("NAME=value").
std::vector<std::string> processes_with(const std::string& entry) {
    std::vector<std::string> found;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        const std::string pid = process.path().filename().string();
        if (!std::all_of(pid.begin(), pid.end(), ::isdigit) || pid == std::to_string(getpid())) {
            continue;
        }
        const std::string environment = '\0' + read_bytes(process.path() / "environ") + '\0';
        if (environment.find('\0' + entry + '\0') == std::string::npos) continue;
        std::string name = read_bytes(process.path() / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        found.push_back(name + " " + pid);
    }
    return found;
}

// With no session bus (Xvfb, ssh -X, a bare X server) none is started for the window, where
// SDL would have had dbus-launch start a daemon that stays until the X server ends; and
// nothing the run started is left once it has ended.
TEST_F(Desktop, NoSessionBusIsStartedAndNothingOutlivesTheRun) {
    if (!on_path("dbus-launch")) GTEST_SKIP() << "dbus-launch (dbus-x11) is needed";
    const std::string mark = "BIORHYTHM_TEST_RUN=" + std::to_string(getpid());
    setenv("BIORHYTHM_TEST_RUN", std::to_string(getpid()).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    {
        WindowRun r(*x_);
        ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
        r.close_window();
        EXPECT_EQ(r.wait_exit(), 0);
    }
    unsetenv("BIORHYTHM_TEST_RUN");
    std::vector<std::string> left = processes_with(mark);
    for (int i = 0; i < 25 && !left.empty(); ++i) {  // a child ending just now is let go
        sleep_ms(20);
        left = processes_with(mark);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    // What an older build left is not left to the next test.
    for (const std::string& process : left)
        kill(std::stoi(process.substr(process.find(' '))), SIGTERM);
}

// SDL asks for its atoms one request at a time as it starts; a connection that learned them
// first asks the server for none of them (a round trip each), however many the cache holds.
TEST_F(Desktop, AConnectionThatLearnedTheWindowAtomsAsksTheServerForNoneOfThem) {
    Display* display = XOpenDisplay(x_->name().c_str());
    ASSERT_NE(display, nullptr);
    host::window::learn_window_atoms(display);
    const unsigned long next = XNextRequest(display);
    for (const char* name :
         {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
          "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_PING", "_SDL_WAKEUP", "UTF8_STRING", "XdndEnter",
          "XdndSelection", "XKLAVIER_STATE", "_NET_SUPPORTING_WM_CHECK", "EDID", "_NET_WORKAREA",
          "_NET_WM_PID", "_NET_WM_WINDOW_TYPE_NORMAL", "XdndAware", "WM_ICON_NAME"}) {
        EXPECT_NE(XInternAtom(display, name, False), static_cast<Atom>(None)) << name;
    }
    EXPECT_EQ(XNextRequest(display), next) << "an atom was asked for again";
    XCloseDisplay(display);
}

// The window program's XOpenDisplay is the one SDL calls, so that SDL's own connection is the
// one that learns the atoms; the run is none the worse for it.
TEST_F(Desktop, SdlOpensItsDisplayThroughTheWindowProgram) {
    const test_support::TempFolder logs("biorhythm-bindings");
    setenv("LD_DEBUG", "bindings", 1);
    setenv("LD_DEBUG_OUTPUT", (logs.path() / "ld").c_str(), 1);
    {
        WindowRun r(*x_);
        unsetenv("LD_DEBUG");
        unsetenv("LD_DEBUG_OUTPUT");
        ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
        r.close_window();
        EXPECT_EQ(r.wait_exit(), 0);
    }
    // "binding file .../libSDL2-2.0.so.0 [0] to <object> [0]: normal symbol `XOpenDisplay'",
    // the object being the program (named as it was started) rather than libX11.
    std::vector<std::string> bound_to;
    for (const fs::directory_entry& log : fs::directory_iterator(logs.path())) {
        std::istringstream lines(read_bytes(log.path()));
        for (std::string line; std::getline(lines, line);) {
            const size_t to = line.find(" to ");
            const size_t end = line.find(" [0]: normal symbol `XOpenDisplay'");
            if (line.find("libSDL2") == std::string::npos || to == std::string::npos ||
                end == std::string::npos || end < to) {
                continue;
            }
            bound_to.push_back(line.substr(to + 4, end - to - 4));
        }
    }
    ASSERT_EQ(bound_to.size(), 1u);
    EXPECT_EQ(bound_to[0].find(".so"), std::string::npos) << bound_to[0];
}

TEST_F(Desktop, F11TogglesFullScreenAndAltF4Closes) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.key("F11");
    ASSERT_TRUE(r.wait_for(
        [](const Screenshot& s) { return s.width == 1280 && s.height == 1024 && name_edited(s); },
        generous_ms, "full screen"));
    // 1280x1024: a 1280x960 monitor with bars above and below.
    const Screenshot full = r.shot();
    EXPECT_EQ(full.at(640, 20), black);
    EXPECT_EQ(full.at(640, 1003), black);
    r.key("F11");
    ASSERT_TRUE(r.wait_for([](const Screenshot& s) { return s.width == 960 && name_edited(s); },
                           generous_ms, "window again"));
    r.key("alt+F4");
    EXPECT_EQ(r.wait_exit(), 0);
    EXPECT_TRUE(fs::exists(r.dir() / "bio.tab"));
}

TEST_F(Desktop, AFileErrorReachesStandardErrorAndAMessageBox) {
    // A folder where the result file should be: it cannot be created, even by root.
    WindowRun r(*x_, {}, [](const fs::path& dir) { fs::create_directory(dir / "bio.tab"); });
    ASSERT_TRUE(r.wait_for([](const Screenshot& s) { return s.width > 0; }, generous_ms, "window"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(generous_ms);
    while (r.windows().size() < 2 && std::chrono::steady_clock::now() < end) sleep_ms(50);
    const std::vector<Window> windows = r.windows();
    ASSERT_EQ(windows.size(), 2u) << "no message box beside the window";
    EXPECT_NE(r.err().find("biorhythm: cannot create \"bio.tab\""), std::string::npos) << r.err();
    // Its one button, OK, in the middle of its bottom.
    const auto [box_w, box_h] = r.size_of(windows.back());
    ASSERT_TRUE(
        r.xdotool({"mousemove", "--window", std::to_string(windows.back()),
                   std::to_string(box_w / 2), std::to_string(box_h * 7 / 10), "click", "1"}));
    EXPECT_EQ(r.wait_exit(), 1);
}

// A report that cannot be written whole is told at once in a message box; once it is closed
// the chart comes, and the run ends with status 1.
TEST_F(Desktop, AReportOnAFullDiskIsToldInAMessageBoxAtOnce) {
    WindowRun r(*x_, {},
                [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "bio.tab"); });
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    // The message box beside the window, closed with its one button, OK.
    const auto close_message_box = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(generous_ms);
        while (r.windows().size() < 2 && std::chrono::steady_clock::now() < end) sleep_ms(50);
        const std::vector<Window> windows = r.windows();
        ASSERT_EQ(windows.size(), 2u) << "no message box beside the window";
        const auto [box_w, box_h] = r.size_of(windows.back());
        ASSERT_TRUE(
            r.xdotool({"mousemove", "--window", std::to_string(windows.back()),
                       std::to_string(box_w / 2), std::to_string(box_h * 7 / 10), "click", "1"}));
        // With no window manager here, the focus does not go back to the window by itself.
        if (r.wait_for_windows(1)) r.xdotool({"windowfocus", "--sync", std::to_string(r.window())});
    };
    type_request(r, "John Smith", worked_example);
    r.key("Return");
    close_message_box();
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "chart after the message box"));
    r.key("space");
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form after the chart"));
    r.key("Escape");
    // At the end the run says it again, as every file error.
    close_message_box();
    EXPECT_EQ(r.wait_exit(), 1);
    EXPECT_NE(r.err().find("\"bio.tab\": No space left on device"), std::string::npos) << r.err();
}

// Every process descended from `pid`, as the kernel lists them.
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            found.push_back(child);
            const std::vector<pid_t> below = descendants(child);
            found.insert(found.end(), below.begin(), below.end());
        }
    }
    return found;
}

bool gone(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        if (kill(pid, 0) != 0) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, name, state;
        if (stat >> pid_field >> name >> state && state == "Z") return true;
        sleep_ms(10);
    }
    return false;
}

// SIGTERM while a message box is up, during the run or at its end: the run ends with 143 at
// once, and the box's process with it.
TEST_F(Desktop, SigtermDuringAMessageBoxEndsWith143AndTakesTheBoxAlong) {
    for (const bool at_the_end : {false, true}) {
        WindowRun r(*x_, {}, [&](const fs::path& dir) {
            if (at_the_end) {
                fs::create_directory(dir / "bio.tab");
            } else {
                fs::create_symlink("/dev/full", dir / "bio.tab");
            }
        });
        if (!at_the_end) {
            ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
            type_request(r, "John Smith", worked_example);
            r.key("Return");
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(generous_ms);
        while (r.windows().size() < 2 && std::chrono::steady_clock::now() < end) sleep_ms(50);
        ASSERT_EQ(r.windows().size(), 2u) << "no message box beside the window";
        const std::vector<pid_t> boxes = descendants(r.pid());
        EXPECT_FALSE(boxes.empty()) << "the message box is no process of its own here";
        kill(r.pid(), SIGTERM);
        EXPECT_EQ(r.wait_exit(3000), 143) << (at_the_end ? "at the end" : "during the run");
        for (const pid_t box : boxes) EXPECT_TRUE(gone(box)) << "the message box outlived the run";
    }
}

// The worked example's request typed and its chart left, back at the form.
void one_report(WindowRun& r) {
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    type_request(r, "John Smith", worked_example);
    r.key("Return");
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "chart"));
    r.key("space");
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form after the chart"));
}

// A stopped X server answers nothing; the program still ends on SIGTERM, with every report.
TEST_F(Desktop, SigtermWhileTheDisplayIsFrozenEndsWith143KeepingTheReport) {
    WindowRun r(*x_);
    one_report(r);
    ASSERT_EQ(kill(x_->pid(), SIGSTOP), 0);
    sleep_ms(200);
    kill(r.pid(), SIGTERM);
    const int status = r.wait_exit(3000);  // the X server still stopped
    kill(x_->pid(), SIGCONT);
    EXPECT_EQ(status, 143);
    expect_file(r.dir() / "bio.tab", "worked_example.tab");
}

TEST_F(Desktop, TheDisplayGoingAwayEndsInOurWordsWithStatus1KeepingTheReport) {
    WindowRun r(*x_);
    one_report(r);
    r.close_display();
    x_->stop();
    EXPECT_EQ(r.wait_exit(), 1);
    EXPECT_NE(r.err().find("biorhythm: the display went away; every report is in bio.tab"),
              std::string::npos)
        << r.err();
    EXPECT_EQ(r.err().find("X connection"), std::string::npos) << r.err();
    expect_file(r.dir() / "bio.tab", "worked_example.tab");
}

TEST_F(Desktop, TheWindowDestroyedByAnotherClientEndsInOurWordsWithStatus1) {
    WindowRun r(*x_);
    one_report(r);
    // A period that ends before it starts: its dialog blinks, so the window is drawn again.
    type_request(r, "", {"1", "1", "1960", "3", "2", "1991", "29", "1", "1991"});
    r.key("Return");
    ASSERT_TRUE(r.wait_for(error_shown, generous_ms, "error dialog"));
    r.destroy_window();
    EXPECT_EQ(r.wait_exit(), 1);
    EXPECT_NE(r.err().find("biorhythm: the display refused the window"), std::string::npos)
        << r.err();
    EXPECT_NE(r.err().find("every report is in bio.tab"), std::string::npos) << r.err();
    EXPECT_EQ(r.err().find("X Error of failed request"), std::string::npos) << r.err();
    expect_file(r.dir() / "bio.tab", "worked_example.tab");
}

// A window far larger than any screen (another client may make it so) shows the monitor at
// its largest, centred, in bounded memory, and gives the memory back when it is made small.
TEST_F(Desktop, AHugeWindowTakesBoundedMemoryAndGivesItBackWhenSmallAgain) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    // Placed so that the name field is on the 1280x1024 screen, where it can be read back.
    const Rect m = host::raster::monitor_rect(8000, 8000);
    r.move_resize(-(m.x + 100), -(m.y + 60), 8000, 8000);
    const auto drawn_at = [&](int w) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (r.window_size().first == w && r.cell_colour(1, 5) == grey &&
                r.cell_colour(11, 34) == red) {
                return true;
            }
            sleep_ms(50);
        }
        return false;
    };
    ASSERT_TRUE(drawn_at(8000)) << "the form at 8000x8000";
    EXPECT_LT(r.memory_mib().first, 128) << "peak at 8000x8000";
    r.move_resize(0, 0, 960, 720);
    ASSERT_TRUE(drawn_at(960)) << "the form at 960x720";
    EXPECT_LT(r.memory_mib().second, 64) << "after shrinking back";
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// Reaching for the title bar from the middle of the form: the pointer crosses the window on
// its way out, and the focus stays where it was.
TEST_F(Desktop, ReachingOutOfTheWindowLeavesTheFocusWhereItWas) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.focus();
    ASSERT_TRUE(r.xdotool({"mousemove", "--window", std::to_string(r.window()), "480", "360"}));
    sleep_ms(300);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form with the pointer in the middle"));
    std::vector<std::string> reach;
    for (int i = 0; i < 25; ++i) {
        for (const char* a : {"mousemove_relative", "--", "0", "-20", "sleep", "0.01"}) {
            reach.push_back(a);
        }
    }
    ASSERT_TRUE(r.xdotool(reach));
    sleep_ms(600);
    EXPECT_TRUE(name_edited(r.shot())) << "the focus moved on the way out of the window";
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// Gliding the pointer into the window from its left edge and resting there: the travel up to
// that first rest only says where the pointer starts, and the focus stays where it was.
TEST_F(Desktop, ThePointerGlidingInFromOutsideLeavesTheFocusWhereItWas) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.focus();
    ASSERT_TRUE(
        r.xdotool({"mousemove", "--window", std::to_string(r.window()), "--", "-100", "360"}));
    sleep_ms(300);
    std::vector<std::string> glide;
    for (int i = 0; i < 25; ++i) {
        for (const char* a : {"mousemove_relative", "--", "20", "0", "sleep", "0.01"}) {
            glide.push_back(a);
        }
    }
    ASSERT_TRUE(r.xdotool(glide));
    sleep_ms(600);
    EXPECT_TRUE(name_edited(r.shot())) << "the glide into the window moved the focus";
    // From the rest on the pointer is the PC's mouse as ever: three rows down is one Down.
    ASSERT_TRUE(r.xdotool({"mousemove_relative", "--", "0", "84"}));
    EXPECT_TRUE(r.wait_for(birth_day_edited, generous_ms, "focus on the day of birth"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// On a 3840x2160 screen whose desktop says 192 dpi, the window opens twice the size it has
// at 96 dpi.
TEST(DesktopHiDpi, TheWindowOpensAtTheDesktopsScale) {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    Xvfb x("3840x2160x24", "192");
    ASSERT_TRUE(x.running());
    Display* d = XOpenDisplay(x.name().c_str());
    ASSERT_TRUE(d);
    const std::string resources = "Xft.dpi:\t192\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(d, False);
    WindowRun r(x);
    // The opening picture at the window's size, drawn as sharply as at any other.
    const std::vector<uint32_t> opening = golden_picture("opening_picture.png");
    ASSERT_TRUE(r.wait_for([&](const Screenshot& s) { return shows(s, opening); }, generous_ms,
                           "opening picture"));
    EXPECT_GE(r.window_size().first, 1600);
    EXPECT_EQ(r.window_size(), std::make_pair(1920, 1440));
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
    XCloseDisplay(d);
}

// Xvfb, like VNC servers, gives its monitor no size (0 mm): the X server's own 192 dpi say
// the scale, and the window opens twice the size it has at 96 dpi.
TEST(DesktopHiDpi, WithoutAMonitorSizeTheXServersDpiGivesTheScale) {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    Xvfb x("3840x2160x24", "192");
    ASSERT_TRUE(x.running());
    WindowRun r(x);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    EXPECT_EQ(r.window_size(), std::make_pair(1920, 1440));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// The program installed under a prefix of its own, and its launcher's Exec line.
std::string install_launcher(const fs::path& prefix) {
    const std::string install = std::string("cmake --install ") + BIORHYTHM_BINARY_DIR +
                                " --prefix " + prefix.string() + " >/dev/null";
    if (std::system(install.c_str()) != 0) return "";
    std::istringstream entry(read_bytes(prefix / "share/applications/biorhythm.desktop"));
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind("Exec=", 0) == 0) return line.substr(5);  // the entry's own, first
    }
    return "";
}

// The folders launcher runs have made under this home, oldest first.
std::vector<fs::path> run_folders(const fs::path& home) {
    std::vector<fs::path> runs;
    std::error_code none;
    for (const auto& folder : fs::directory_iterator(home / ".local/share/biorhythm/runs", none)) {
        runs.push_back(folder.path());
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

// The launcher's entry started twice, as a desktop starts it (no terminal, in the home
// folder): each run shows the installed opening picture, carries the launcher's class and an
// icon, names its run's folder in the title, and both runs' reports are kept.
TEST_F(Desktop, TwoLauncherRunsInARowEachShowThePictureAndBothKeepTheirReports) {
    const test_support::TempFolder scratch("biorhythm-launcher");
    const fs::path prefix = scratch.path() / "prefix";
    const std::string exec = install_launcher(prefix);
    ASSERT_FALSE(exec.empty());
    std::istringstream entry(read_bytes(prefix / "share/applications/biorhythm.desktop"));
    std::string wm_class;
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(15);
    }
    ASSERT_FALSE(wm_class.empty());
    const fs::path home = scratch.path() / "home";
    fs::create_directories(home);
    const std::vector<uint32_t> opening = golden_picture("opening_picture.png");
    ASSERT_FALSE(opening.empty());
    for (int run = 1; run <= 2; ++run) {
        WindowRun r(*x_, {}, {}, Launch{exec, home});
        ASSERT_TRUE(r.wait_for([&](const Screenshot& s) { return shows(s, opening); }, generous_ms,
                               "opening picture"))
            << "run " << run;
        const std::vector<fs::path> folders = run_folders(home);
        ASSERT_EQ(folders.size(), static_cast<size_t>(run));
        EXPECT_EQ(r.title(), "biorhythm - reports in " + folders.back().filename().string());
        EXPECT_NE(r.xprop("WM_CLASS").find("\"" + wm_class + "\", \"" + wm_class + "\""),
                  std::string::npos)
            << r.xprop("WM_CLASS");
        const std::string icon = r.xprop("_NET_WM_ICON");
        EXPECT_NE(icon.find("_NET_WM_ICON(CARDINAL)"), std::string::npos) << icon.substr(0, 200);
        EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);
        one_report(r);
        r.key("Escape");
        EXPECT_EQ(r.wait_exit(), 0);
        EXPECT_FALSE(fs::exists(home / "bio.tab"));
    }
    const std::vector<fs::path> runs = run_folders(home);
    ASSERT_EQ(runs.size(), 2u);
    for (const fs::path& folder : runs) expect_file(folder / "bio.tab", "worked_example.tab");
}

// An installed program started in a folder without first.ecr shows the picture installed
// with it; a first.ecr of the folder's own still wins, one that is no picture too.
TEST_F(Desktop, WithoutFirstEcrInItsFolderAnInstalledRunShowsTheInstalledPicture) {
    const test_support::TempFolder scratch("biorhythm-installed");
    const fs::path prefix = scratch.path() / "prefix";
    ASSERT_FALSE(install_launcher(prefix).empty());
    const std::string program = "\"" + (prefix / "bin/biorhythm").string() + "\" --window";
    const std::vector<uint32_t> opening = golden_picture("opening_picture.png");
    ASSERT_FALSE(opening.empty());
    {
        WindowRun r(*x_, {}, {}, Launch{program, scratch.path()});
        EXPECT_TRUE(r.wait_for([&](const Screenshot& s) { return shows(s, opening); }, 10000,
                               "installed opening picture"));
        ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
        r.key("Escape");
        EXPECT_EQ(r.wait_exit(), 0);
    }
    // Not a PCX file: its palette is read, nothing is drawn, the screen stays dark.
    WindowRun r(
        *x_, {},
        [](const fs::path& dir) { test_support::write_file((dir / "first.ecr").string(), {'x'}); },
        Launch{program, scratch.path()});
    ASSERT_TRUE(r.wait_for(
        [](const Screenshot& s) { return s.width > 0 && s.source(320, 175) == 0x000055; }, 10000,
        "the folder's own first.ecr, dark"));
    EXPECT_FALSE(shows(r.shot(), opening));
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// A launcher run's title in every language, read back as the desktop reads it: UTF-8 in
// _NET_WM_NAME, and the same text in WM_NAME for window managers that read only that.
TEST_F(Desktop, ALauncherRunsTitleReadsBackInItsLanguageFromBothNames) {
    const test_support::TempFolder scratch("biorhythm-launcher");
    const std::string exec = install_launcher(scratch.path() / "prefix");
    ASSERT_FALSE(exec.empty());
    const fs::path home = scratch.path() / "home";
    fs::create_directories(home);
    struct Case {
        const char* environment;
        const char* title;
    };
    const Case cases[] = {
        {"LANG=C.UTF-8 LANGUAGE=", "biorhythm - reports in "},
        {"LANG=ru_RU.UTF-8 LANGUAGE=", "biorhythm — отчёты в "},
        {"LANG=C.UTF-8 LANGUAGE=ru", "biorhythm — отчёты в "},
    };
    for (const Case& c : cases) {
        WindowRun r(
            *x_, {}, {},
            Launch{std::string("env -u LC_ALL -u LC_MESSAGES ") + c.environment + " " + exec,
                   home});
        ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form")) << c.environment;
        const std::string expected = c.title + run_folders(home).back().filename().string();
        EXPECT_EQ(r.names(), std::make_pair(expected, expected)) << c.environment;
        r.key("Escape");
        EXPECT_EQ(r.wait_exit(), 0) << c.environment;
    }
}

// A launcher run that ends on a problem says where its reports are: nothing else a person
// who started it from a menu looks at says so.
TEST_F(Desktop, ALauncherRunEndingOnAProblemNamesItsFolder) {
    const test_support::TempFolder scratch("biorhythm-launcher");
    const std::string exec = install_launcher(scratch.path() / "prefix");
    ASSERT_FALSE(exec.empty());
    const fs::path home = scratch.path() / "home";
    fs::create_directories(home);
    WindowRun r(*x_, {}, {}, Launch{exec, home});
    one_report(r);
    r.close_display();
    x_->stop();
    EXPECT_EQ(r.wait_exit(), 1);
    const std::vector<fs::path> folders = run_folders(home);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_NE(r.err().find("biorhythm: the display went away"), std::string::npos) << r.err();
    EXPECT_NE(r.err().find("This run's reports are kept in " + folders[0].string() + "\n"),
              std::string::npos)
        << r.err();
    expect_file(folders[0] / "bio.tab", "worked_example.tab");
}

// The clipboard held by xclip, as another program holds what was copied in it.
class Clipboard {
  public:
    Clipboard(const std::string& display, const std::string& text) : display_(display) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[1]);
            dup2(fds[0], 0);
            const int quiet = open("/dev/null", O_WRONLY);  // it tells of every request served
            dup2(quiet, 1);
            dup2(quiet, 2);
            setenv("DISPLAY", display_.c_str(), 1);
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        const ssize_t written = write(fds[1], text.data(), text.size());
        close(fds[1]);
        if (written != static_cast<ssize_t>(text.size())) return;
        // Held once another program reads it back.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!held_ && std::chrono::steady_clock::now() < end) {
            held_ = read_back() == text;
            if (!held_) sleep_ms(50);
        }
    }
    ~Clipboard() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool held() const { return held_; }

  private:
    std::string read_back() const {
        const std::string command =
            "DISPLAY=" + display_ + " xclip -o -selection clipboard 2>/dev/null";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[256];
            size_t n = 0;
            while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
            pclose(pipe);
        }
        return text;
    }

    std::string display_;
    pid_t pid_ = -1;
    bool held_ = false;
};

// The report the command line writes for a request, which a window run's bio.tab must match.
std::string command_line_report(const std::string& name, const std::string& birth,
                                const std::string& start, const std::string& end) {
    const std::string command =
        std::string(BIORHYTHM_EXE) + " --report '" + name + "' " + birth + " " + start + " " + end;
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return text;
}

TEST_F(Desktop, CtrlF5DuringTheChartSavesItsPixelsAndTheChartStays) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    type_request(r, "John Smith", worked_example);
    r.key("Return");
    const std::vector<uint32_t> chart = golden_picture("chart_29jan_3feb_1991.png");
    ASSERT_FALSE(chart.empty());
    ASSERT_TRUE(
        r.wait_for([&](const Screenshot& s) { return shows(s, chart); }, generous_ms, "chart"));
    r.key("ctrl+F5");
    // The title bar says where the picture went, for a moment.
    std::string said;
    ASSERT_TRUE(r.wait_for_title(
        [&](const std::string& t) {
            said = t;
            return t.starts_with("biorhythm - saved biorhythm-");
        },
        generous_ms))
        << r.title();
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(r.dir())) {
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    }
    ASSERT_EQ(pictures.size(), 1u);
    const std::string name = pictures[0].filename().string();
    EXPECT_EQ(said, "biorhythm - saved " + name);
    // biorhythm-YYYY-MM-DD-HH-MM-SS.png
    ASSERT_EQ(name.size(), std::string("biorhythm-2024-03-20-14-05-33.png").size()) << name;
    for (const size_t digit : {10, 11, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 28}) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[digit]))) << name;
    }
    const auto bytes = test_support::read_file(pictures[0].string());
    ASSERT_TRUE(bytes);
    const auto saved = test_support::decode_png(*bytes);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 640);
    EXPECT_EQ(saved->height, 350);
    EXPECT_TRUE(saved->pixels == chart) << "the screenshot is not the chart's pixels";

    // The key never reached the program: the chart is still there, and then the title alone.
    sleep_ms(300);
    EXPECT_TRUE(shows(r.shot(), chart));
    EXPECT_TRUE(r.wait_for_title([](const std::string& t) { return t == "biorhythm"; }, 10000))
        << r.title();
    EXPECT_TRUE(shows(r.shot(), chart));
    r.key("space");
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form after the chart"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
    expect_file(r.dir() / "bio.tab", "worked_example.tab");
}

// How much of the room under the picture shows a message's light grey, and whether the
// picture itself is as `before` showed it.
int grey_under_the_picture(const Screenshot& s) {
    const Rect p = s.picture();
    int lit = 0;
    for (int y = p.y + p.h; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) lit += s.at(x, y) == grey;
    }
    return lit;
}
bool same_picture(const Screenshot& a, const Screenshot& b) {
    if (a.width != b.width || a.height != b.height) return false;
    const Rect p = a.picture();
    for (int y = p.y; y < p.y + p.h; ++y) {
        for (int x = p.x; x < p.x + p.w; ++x) {
            if (a.at(x, y) != b.at(x, y)) return false;
        }
    }
    return true;
}

// In full screen no title bar shows what Ctrl+F5 did: it is said under the picture, in the
// bar below it, never over the picture, and goes after its time.
TEST_F(Desktop, InFullScreenAWindowMessageShowsUnderThePictureAndGoesAfterItsTime) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.key("F11");
    ASSERT_TRUE(r.wait_for(
        [](const Screenshot& s) { return s.width == 1280 && s.height == 1024 && name_edited(s); },
        generous_ms, "full screen"));
    const Screenshot before = r.shot();
    ASSERT_EQ(grey_under_the_picture(before), 0);
    r.key("ctrl+F5");
    ASSERT_TRUE(r.wait_for([](const Screenshot& s) { return grey_under_the_picture(s) > 200; },
                           5000, "message under the picture"));
    const Screenshot told = r.shot();
    EXPECT_TRUE(same_picture(told, before)) << "the message covers the picture";
    told.save(fs::temp_directory_path() / "biorhythm-full-screen-message.png");
    EXPECT_TRUE(r.title().starts_with("biorhythm - saved biorhythm-")) << r.title();
    // Gone after its three seconds, the title too.
    ASSERT_TRUE(r.wait_for([](const Screenshot& s) { return grey_under_the_picture(s) == 0; }, 6000,
                           "full screen without the message"));
    EXPECT_TRUE(same_picture(r.shot(), before));
    EXPECT_EQ(r.title(), "biorhythm");
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// A message box holds the program until it is closed; a window message shown before it still
// goes after its three seconds, from the title bar and from under the picture.
TEST_F(Desktop, AWindowMessageGoesAfterItsTimeWhileAMessageBoxIsOpen) {
    WindowRun r(*x_, {},
                [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "bio.tab"); });
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    r.key("F11");
    ASSERT_TRUE(r.wait_for(
        [](const Screenshot& s) { return s.width == 1280 && s.height == 1024 && name_edited(s); },
        generous_ms, "full screen"));
    type_request(r, "John Smith", worked_example);
    // The screenshot's message, then at once the report that cannot be written: its box.
    r.key("ctrl+F5");
    ASSERT_TRUE(r.wait_for_title(
        [](const std::string& t) { return t.starts_with("biorhythm - saved"); }, 5000))
        << r.title();
    r.key("Return");
    const auto shown_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(r.wait_for_windows(2)) << "no message box";
    EXPECT_TRUE(r.wait_for_title([](const std::string& t) { return t == "biorhythm"; }, 6000))
        << r.title();
    EXPECT_TRUE(r.wait_for([](const Screenshot& s) { return grey_under_the_picture(s) == 0; }, 2000,
                           "full screen without the message"));
    EXPECT_EQ(r.windows().size(), 2u) << "the box closed by itself";
    EXPECT_LT(std::chrono::steady_clock::now() - shown_at, std::chrono::seconds(8));
    // The box closed, the chart and the form follow as ever.
    const std::vector<Window> windows = r.windows();
    ASSERT_EQ(windows.size(), 2u);
    const auto [box_w, box_h] = r.size_of(windows.back());
    ASSERT_TRUE(
        r.xdotool({"mousemove", "--window", std::to_string(windows.back()),
                   std::to_string(box_w / 2), std::to_string(box_h * 7 / 10), "click", "1"}));
    if (r.wait_for_windows(1)) r.xdotool({"windowfocus", "--sync", std::to_string(r.window())});
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "chart after the message box"));
    kill(r.pid(), SIGTERM);
    EXPECT_EQ(r.wait_exit(), 143);
}

TEST_F(Desktop, CtrlVAndShiftInsertTypeTheClipboardsFirstLineIntoTheName) {
    if (!on_path("xclip")) GTEST_SKIP() << "xclip is needed (scripts/install-deps.sh test)";
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    const Clipboard clipboard(x_->name(), "Pasted Person\nand a second line");
    ASSERT_TRUE(clipboard.held());
    // The dates, then Right from the last year back to the (blank) name, and the paste.
    type_request(r, "", worked_example);
    r.key("Right");
    r.key("ctrl+v");
    r.key("Return");
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "first chart"));
    r.key("space");
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form after the first chart"));
    // The same name again from the emptied field, by the other paste key.
    r.key("Delete", 24);
    r.key("shift+Insert");
    r.key("Return");
    ASSERT_TRUE(r.wait_for(chart_shown, generous_ms, "second chart"));
    r.key("space");
    ASSERT_TRUE(r.wait_for(form_shown, generous_ms, "form after the second chart"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
    const std::string report =
        command_line_report("Pasted Person", "1.1.1960", "29.1.1991", "3.2.1991");
    ASSERT_FALSE(report.empty());
    EXPECT_NE(report.find("Pasted Person            - You was born at"), std::string::npos);
    EXPECT_EQ(read_bytes(r.dir() / "bio.tab"), report + report);
}

// A Wayland compositor of our own: weston, drawing its output in a window of an Xvfb (its
// headless output has no seat, which SDL cannot start without), with a socket of its own.
class Weston {
  public:
    explicit Weston(const Xvfb& x) : runtime_("biorhythm-weston") {
        fs::permissions(runtime_.path(), fs::perms::owner_all, fs::perm_options::replace);
        socket_ = "biorhythm-" + std::to_string(getpid());
        pid_ = fork();
        if (pid_ == 0) {
            const int log =
                open((runtime_.path() / "weston.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            setenv("DISPLAY", x.name().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            const std::string socket = "--socket=" + socket_;
            execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", socket.c_str(),
                   "--width=1200", "--height=900", "--idle-time=0", static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!fs::exists(runtime_.path() / socket_) && std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            sleep_ms(50);
        }
        running_ = pid_ > 0 && fs::exists(runtime_.path() / socket_);
        sleep_ms(500);  // its shell's panel and background
    }
    ~Weston() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return running_; }
    std::string log() const { return read_bytes(runtime_.path() / "weston.log"); }
    // A client started on this compositor with the program's own environment.
    pid_t start(const std::vector<std::string>& command, const fs::path& dir,
                const std::vector<std::pair<std::string, std::string>>& environment = {}) const {
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            unsetenv("DISPLAY");
            setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
            setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

  private:
    test_support::TempFolder runtime_;
    std::string socket_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// In a Wayland client's WAYLAND_DEBUG log: the end of the first line after `from` holding
// every one of `parts`, npos for none.
size_t line_after(const std::string& log, size_t from, const std::vector<std::string>& parts) {
    for (size_t start = from; start < log.size();) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) return std::string::npos;
        const std::string_view line(log.data() + start, end - start);
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& p) { return line.find(p) != line.npos; })) {
            return end;
        }
        start = end + 1;
    }
    return std::string::npos;
}

// On Wayland the window's title bar and frame are drawn by the program (libdecor) on surfaces
// of their own that the compositor shows only with the window's next picture: so the window
// is shown again each time the focus comes or goes, and its title bar tells whether it is the
// active window at once, not one change late (nor never, for one left in the background).
TEST(WaylandDesktop, TheWindowIsShownAgainWhenTheFocusGoesAndComesBack) {
    if (!on_path("Xvfb") || !on_path("weston") || !on_path("weston-simple-shm")) {
        GTEST_SKIP()
            << "weston (with weston-simple-shm) and Xvfb are needed: apt-get install weston";
    }
    Xvfb x;
    ASSERT_TRUE(x.running());
    Weston weston(x);
    if (!weston.running()) GTEST_SKIP() << "weston did not start here:\n" << weston.log();
    const test_support::TempFolder folder("biorhythm-wayland");
    const fs::path dir = folder.path();
    fs::create_directories(dir / "other");
    const pid_t program =
        weston.start({BIORHYTHM_EXE, "--window"}, dir,
                     {{"SDL_VIDEODRIVER", "wayland"}, {"WAYLAND_DEBUG", "client"}});
    const auto log = [&] { return read_bytes(dir / "stderr.txt"); };
    const auto wait_until = [&](const std::function<bool(const std::string&)>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(generous_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done(log())) return true;
            sleep_ms(50);
        }
        return false;
    };
    // The window's own surface, the one made an xdg toplevel.
    std::string surface;
    ASSERT_TRUE(wait_until([&](const std::string& text) {
        const size_t at = text.find(".get_xdg_surface(new id xdg_surface@");
        if (at == std::string::npos) return false;
        const size_t start = text.find("wl_surface@", at);
        const size_t end = text.find(')', start);
        if (start == std::string::npos || end == std::string::npos) return false;
        surface = text.substr(start, end - start);
        return true;
    })) << log().substr(0, 2000);
    const std::string commit = "-> " + surface + ".commit()";
    const auto keyboard = [](const char* event) {
        return std::vector<std::string>{"wl_keyboard@", event};
    };
    // The focus comes to the new window; its picture is shown once the opening picture is.
    ASSERT_TRUE(wait_until([&](const std::string& text) {
        const size_t entered = line_after(text, 0, keyboard(".enter("));
        return entered != std::string::npos && line_after(text, entered, {commit}) != text.npos;
    })) << "no keyboard focus, or no picture";
    sleep_ms(5000);  // past the opening picture, on the form, which changes by itself no more

    // Another window takes the focus, then goes, giving it back.
    const pid_t other = weston.start({"weston-simple-shm"}, dir / "other");
    size_t left = std::string::npos;
    EXPECT_TRUE(wait_until([&](const std::string& text) {
        left = line_after(text, 0, keyboard(".leave("));
        return left != text.npos && line_after(text, left, {commit}) != text.npos;
    })) << "not shown again after the focus went:\n"
        << log().substr(left == std::string::npos ? 0 : left, 1500);
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    ASSERT_NE(left, std::string::npos);
    EXPECT_TRUE(wait_until([&](const std::string& text) {
        const size_t back = line_after(text, left, keyboard(".enter("));
        return back != text.npos && line_after(text, back, {commit}) != text.npos;
    })) << "not shown again after the focus came back";
    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
}

// On Wayland SDL's message box is another program (zenity) that SDL runs and waits for; here a
// stand-in that stays up. A signal still ends the run at once, the box with it: the launcher's
// refusal, shown before the window is, ends on SIGTERM with 143, and the window stays unshown.
TEST(WaylandDesktop, SigtermDuringAMessageBoxEndsWith143AndTakesTheBoxAlong) {
    if (!on_path("Xvfb") || !on_path("weston")) {
        GTEST_SKIP() << "weston and Xvfb are needed: apt-get install weston";
    }
    Xvfb x;
    ASSERT_TRUE(x.running());
    Weston weston(x);
    if (!weston.running()) GTEST_SKIP() << "weston did not start here:\n" << weston.log();
    const test_support::TempFolder folder("biorhythm-wayland-box");
    const fs::path dir = folder.path();
    fs::create_directories(dir / "bin");
    std::ofstream(dir / "bin/zenity") << "#!/bin/sh\necho $$ >\"$BOX_DIR/box-open\"\n"
                                         "while :; do sleep 0.05; done\n";
    fs::permissions(dir / "bin/zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const pid_t program =
        weston.start({BIORHYTHM_EXE, "--desktop-run"}, dir,
                     {{"SDL_VIDEODRIVER", "wayland"},
                      {"WAYLAND_DEBUG", "client"},
                      {"HOME", ""},
                      {"XDG_DATA_HOME", ""},
                      {"PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
                      {"BOX_DIR", dir.string()}});
    const fs::path box_open = dir / "box-open";
    for (int i = 0; i < 300 && read_bytes(box_open).empty(); ++i) sleep_ms(50);
    const std::string box_pid = read_bytes(box_open);
    ASSERT_FALSE(box_pid.empty()) << "no message box:\n" << read_bytes(dir / "stderr.txt");
    const pid_t box = std::stoi(box_pid);
    sleep_ms(300);
    kill(program, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = waitpid(program, &status, WNOHANG) == program;
        if (!ended) sleep_ms(10);
    }
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    EXPECT_TRUE(ended) << "SIGTERM did not end the run within 3 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
    bool box_gone = false;
    for (int i = 0; i < 100 && !box_gone; ++i) {
        box_gone = kill(box, 0) != 0;
        if (!box_gone) sleep_ms(10);
    }
    EXPECT_TRUE(box_gone) << "the message box outlived the run";
    if (!box_gone) kill(box, SIGKILL);
    const std::string log = read_bytes(dir / "stderr.txt");
    EXPECT_NE(log.find("no home folder"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find(".attach(wl_buffer@"), std::string::npos) << "the window was shown";
}

// A clipboard owner that never answers, as a program that hangs holds what was copied in it.
class SilentClipboard {
  public:
    explicit SilentClipboard(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        XSync(display_, False);
    }
    ~SilentClipboard() {
        if (display_) XCloseDisplay(display_);
    }
    bool held() { return display_ && XGetSelectionOwner(display_, clipboard_) == window_; }

  private:
    Display* display_;
    Window window_ = 0;
    Atom clipboard_ = 0;
};

TEST_F(Desktop, APasteTheClipboardNeverAnswersFreezesNothingAndLeavesTheClipboardAlone) {
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    SilentClipboard clipboard(x_->name());
    ASSERT_TRUE(clipboard.held());
    r.key("ctrl+v");
    r.key("F1");
    // The window answers the key while the paste waits for its answer...
    ASSERT_TRUE(r.wait_for(help_shown, generous_ms, "help"));
    EXPECT_EQ(r.title(), "biorhythm") << "the paste gave up before the window went on";
    // ...and the answer that never comes is said; the clipboard is still its owner's.
    EXPECT_TRUE(r.wait_for_title(
        [](const std::string& t) {
            return t == "biorhythm - the clipboard did not answer: nothing typed";
        },
        generous_ms))
        << r.title();
    EXPECT_TRUE(clipboard.held()) << "the paste took the clipboard";
    r.key("space");
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form after the help"));
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

TEST_F(Desktop, AClipboardTooLongToTypeIsSaidAndNothingOfItTyped) {
    if (!on_path("xclip")) GTEST_SKIP() << "xclip is needed (scripts/install-deps.sh test)";
    WindowRun r(*x_);
    ASSERT_TRUE(r.wait_for(name_edited, generous_ms, "form"));
    const Screenshot before = r.shot();
    const Clipboard clipboard(x_->name(), std::string(1 << 20, 'A'));
    ASSERT_TRUE(clipboard.held());
    r.key("ctrl+v");
    EXPECT_TRUE(r.wait_for_title(
        [](const std::string& t) {
            return t == "biorhythm - the clipboard's first line is too long to type: nothing typed";
        },
        generous_ms))
        << r.title();
    sleep_ms(300);
    EXPECT_TRUE(r.shot().pixels == before.pixels) << "a part of the clipboard was typed";
    r.key("Escape");
    EXPECT_EQ(r.wait_exit(), 0);
}

// How the host is chosen, without a terminal.
struct PlainRun {
    int status;
    std::string out, err;
};

PlainRun run_plain(const std::string& environment, const std::string& arguments) {
    const test_support::TempFolder folder("biorhythm-window");
    const fs::path& dir = folder.path();
    const std::string command = "cd " + dir.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                environment + " " + BIORHYTHM_EXE + " " + arguments +
                                " </dev/null >out 2>err";
    const int status = std::system(command.c_str());
    return PlainRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_bytes(dir / "out"),
                    read_bytes(dir / "err")};
}

TEST(HostChoice, WithoutATerminalOrADesktopAndWhenForced) {
    const PlainRun neither = run_plain("", "");
    EXPECT_EQ(neither.status, 1);
    EXPECT_NE(neither.err.find("needs a terminal"), std::string::npos) << neither.err;
    EXPECT_NE(neither.err.find("DISPLAY"), std::string::npos) << neither.err;

    const PlainRun no_display = run_plain("", "--window");
    EXPECT_EQ(no_display.status, 1);
    EXPECT_NE(no_display.err.find("biorhythm: cannot open a window"), std::string::npos)
        << no_display.err;

    // A desktop is there, but the terminal was asked for.
    const PlainRun forced = run_plain("DISPLAY=:0", "--terminal");
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.err.find("needs a terminal (standard input and output must be a tty)"),
              std::string::npos)
        << forced.err;

    const PlainRun two = run_plain("", "--window --terminal");
    EXPECT_EQ(two.status, 2);
}

}  // namespace

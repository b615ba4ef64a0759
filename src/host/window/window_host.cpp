// The window host's shell: SDL's window and its pixels, the event loop, and the signals.
#include "host/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "host/window/desktop.h"
#include "host/window/notice_clock.h"
#include "i18n/messages.h"

// Xlib last: its macros (None, Bool, Status) would spoil the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::window {

namespace {

constexpr const char* program_name = "biorhythm";
// The launcher's StartupWMClass: docks and task bars match the window to it.
constexpr const char* window_class = "biorhythm";
// Room left for the window manager's title bar when the desktop is small.
constexpr int decoration_allowance = 48;
constexpr int smallest_window_w = 320;
constexpr int smallest_window_h = 240;

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

bool has_environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The bus libdbus finds without an address: $XDG_RUNTIME_DIR/bus, the systemd user session's.
bool has_session_bus_socket() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

std::runtime_error sdl_failure(const char* what) {
    return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// The icon the window carries itself (_NET_WM_ICON), drawn at build time by tools/icon.
#include "window_icon.inc"

// A window larger than this many pixels (a 4096x2304 screen) is not given pixels of its own
// here: its monitor alone is drawn, at most raster::monitor::largest_width wide, and X fills the
// bars.
constexpr int64_t largest_window_pixels = int64_t{4096} * 2304;

// Xlib reports a lost connection and refused requests through process-wide C callbacks that
// carry nothing of ours, so what they learn is kept here, for the one window host of the
// process to read after each call into SDL.
std::atomic<bool> x_connection_lost{false};
std::atomic<int> x_error_code{0};

int note_x_error(Display*, XErrorEvent* error) {
    int none = 0;
    x_error_code.compare_exchange_strong(none, error->error_code);
    return 0;
}
// Returning lets Xlib return from the call that found the connection gone (the exit handler
// below takes the place of its exit(1)), and the host then ends the run as it ends any other.
int note_x_connection_lost(Display*) {
    x_connection_lost = true;
    return 0;
}
void keep_running_after_x_connection_lost(Display*, void*) {}

// The signal mask the window program had before the watch blocked the signals, for the
// processes SDL forks to show a message box (and those it starts, zenity or kdialog).
sigset_t mask_before_watch;
// The process that forks, noted just before it does.
pid_t forking_process = 0;

void before_fork() { forking_process = getpid(); }

// In every process forked from ours: it ends with the one that forked it, even after a
// SIGKILL that leaves no time to end it, and it answers the signals ours reads from a
// descriptor, which it cannot.
void in_forked_child() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != forking_process) _exit(1);  // that one ended before the line above
    pthread_sigmask(SIG_SETMASK, &mask_before_watch, nullptr);
}

// Every process ours started, ended: the message boxes SDL shows in a process of their own.
void end_children() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t child = 0; children >> child;) kill(child, SIGKILL);
    }
    closedir(tasks);
}

}  // namespace

// SIGINT, SIGTERM and SIGHUP, read on a thread of their own, which tells the main thread
// through a descriptor it waits on beside the display's (or, where SDL's own wait is used, an
// event posted to SDL's queue). SDL's own handlers are off, so the run ends through the
// program's normal unwinding and its result file is closed with every report. Should the main
// thread not take the signal within grace_ms while it waits for the display (an X server that
// is stopped holds any call into it for ever), the watch ends the process itself: the program
// is then waiting, so every report has been handed to the system already.
class SignalWatch {
  public:
    static constexpr int64_t grace_ms = 40;

    // Blocks the signals in the calling thread before SDL starts any thread of its own, so
    // that every thread leaves them to the descriptor.
    SignalWatch() {
        const sigset_t set = ending_signals();
        pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
        mask_before_watch = saved_mask_;
        static const bool handler_set = pthread_atfork(before_fork, nullptr, in_forked_child) == 0;
        (void)handler_set;
        signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
        stop_fd_ = eventfd(0, EFD_CLOEXEC);
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (signal_fd_ < 0 || stop_fd_ < 0 || wake_fd_ < 0) {
            const int error = errno;
            close_all();
            throw std::system_error(error, std::generic_category(), "signalfd");
        }
    }
    // Once the event queue runs; with an event type, each signal is posted to SDL's queue too.
    void start(std::optional<uint32_t> event_type) {
        thread_ = std::thread([this, event_type] { run(event_type); });
    }
    ~SignalWatch() {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            if (::write(stop_fd_, &one, sizeof one) < 0) {
                // The thread cannot be told; it ends with the process instead.
                thread_.detach();
            } else {
                thread_.join();
            }
        }
        close_all();
    }

    // Readable once a signal has come.
    int wake_fd() const { return wake_fd_; }
    // The first signal that came, once: the main thread ends the run with it.
    std::optional<int> take() {
        const int signal = signal_.load();
        if (signal == 0 || taken_.exchange(true)) return std::nullopt;
        return signal;
    }
    // Around the main thread's waits: only a wait that outlasts the grace is cut short.
    void waiting(bool yes) { waiting_since_ = yes ? now() : 0; }
    // Around a message box, which SDL shows in a process of its own and waits for: a signal
    // ends that process, so that the main thread comes back and ends the run.
    void dialog(bool up) {
        dialog_up_ = up;
        if (up && signal_.load() != 0) end_children();
    }
    bool signalled() const { return signal_.load() != 0; }

  private:
    static int64_t now() {
        return pc::monotonic_ms() + 1;  // never 0, which means not waiting
    }
    void run(std::optional<uint32_t> event_type) {
        for (;;) {
            const bool pending = signal_.load() != 0 && !taken_.load();
            struct pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
            const int ready = poll(fds, 2, pending ? static_cast<int>(grace_ms) : -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (ready == 0) {
                const int64_t since = waiting_since_.load();
                if (!taken_.load() && since != 0 && now() - since >= grace_ms) {
                    _exit(128 + signal_.load());
                }
                continue;
            }
            struct signalfd_siginfo info {};
            if (::read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
                continue;
            }
            int none = 0;
            if (!signal_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo))) continue;
            if (dialog_up_.load()) end_children();
            const uint64_t one = 1;
            if (::write(wake_fd_, &one, sizeof one) < 0) {
                // An eventfd write fails only when it is full, when it is readable anyway.
            }
            if (event_type) {
                SDL_Event event{};
                event.type = *event_type;
                SDL_PushEvent(&event);
            }
        }
    }
    void close_all() {
        for (int* fd : {&signal_fd_, &stop_fd_, &wake_fd_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    }

    sigset_t saved_mask_{};
    int signal_fd_ = -1;
    int stop_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<int> signal_{0};
    std::atomic<bool> taken_{false};
    std::atomic<int64_t> waiting_since_{0};
    std::atomic<bool> dialog_up_{false};
    std::thread thread_;
};

// A message box up, as the watch sees it: a wait, and one a signal cuts short.
class Dialog {
  public:
    explicit Dialog(SignalWatch& watch) : watch_(watch) {
        watch_.waiting(true);
        watch_.dialog(true);
    }
    ~Dialog() {
        watch_.dialog(false);
        watch_.waiting(false);
    }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

  private:
    SignalWatch& watch_;
};

// The main thread's waits, as the watch sees them.
class Waiting {
  public:
    explicit Waiting(SignalWatch& watch) : watch_(watch) { watch_.waiting(true); }
    ~Waiting() { watch_.waiting(false); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    SignalWatch& watch_;
};

WindowHost::WindowHost(const Options& options) : signals_(std::make_unique<SignalWatch>()) {
    // A calculator, not a game: the screen saver may run and a compositor keeps compositing.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, program_name);
    // The class (X11) and the app id (Wayland) the launcher names; a person's own stays.
    setenv("SDL_VIDEO_X11_WMCLASS", window_class, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", window_class, 0);
    // Xlib reads the locale's whole compose table (thousands of lines, some milliseconds of
    // the start) for dead keys and Compose sequences, whose letters code page 866 has none
    // of: the form would drop them. A compose file of the person's own is still read.
    // Only for X11: xkbcommon, which reads it under Wayland, takes no /dev/null and says so.
    const char* home = std::getenv("HOME");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool x11_first =
        has_environment("DISPLAY") && (!driver || !*driver || std::strncmp(driver, "x11", 3) == 0);
    if (x11_first && !std::getenv("XCOMPOSEFILE") &&
        !(home && access((std::string(home) + "/.XCompose").c_str(), F_OK) == 0)) {
        setenv("XCOMPOSEFILE", "/dev/null", 0);
    }
    // Only a desktop: SDL would otherwise fall back to drawing off screen, where nobody sees
    // the window, or take over the console's display. SDL_VIDEODRIVER still overrides this.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (!has_environment("DISPLAY") && !has_environment("WAYLAND_DISPLAY") &&
        !has_environment("SDL_VIDEODRIVER")) {
        throw std::runtime_error(
            i18n::tr("cannot open a window: no desktop (DISPLAY or WAYLAND_DISPLAY)"));
    }
    // With no session bus SDL's D-Bus client would have one started (dbus-launch and a
    // daemon, some milliseconds) that outlives the window until the X server ends, as on Xvfb,
    // over ssh -X or on a bare X server. An address that leads nowhere starts none; this
    // process starts no other program that would want the bus.
    if (!has_environment("DBUS_SESSION_BUS_ADDRESS") && !has_session_bus_socket()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus", 1);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw sdl_failure(i18n::tr("cannot open a window"));
    try {
        open_window(options);
    } catch (...) {
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        throw;
    }
}

void WindowHost::open_window(const Options& options) {
    // The frame is drawn here and only its changed rectangles are sent. X11 takes them
    // straight from shared memory; going through OpenGL instead would load a GL driver (a
    // hundred megabytes and a thread a core where it is Mesa's software one) to copy them.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    const bool wayland = driver && std::strcmp(driver, "wayland") == 0;
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    signal_event_ = SDL_RegisterEvents(1);

    SDL_Rect usable{0, 0, raster::monitor::preferred_width, raster::monitor::preferred_height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable =
            SDL_Rect{0, 0, raster::monitor::preferred_width, raster::monitor::preferred_height};
    }
    // Wayland scales a window itself and tells its pixels apart from its size; X11 leaves
    // the scale to the program, which reads it below.
    const Uint32 flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (wayland ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    const auto [w, h] = raster::initial_window_size(usable.w, usable.h, decoration_allowance);
    // On X11 the title is written below, by set_title: SDL's own conversion of one outside
    // Latin-1 garbles it and loses its memory.
    window_ = SDL_CreateWindow(x11 ? program_name : options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) throw sdl_failure(i18n::tr("cannot open a window"));
    title_ = options.title;
    SDL_SetWindowMinimumSize(window_, smallest_window_w, smallest_window_h);

    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(window_icon_rgba), window_icon_size, window_icon_size, 32,
            window_icon_size * 4, SDL_PIXELFORMAT_RGBA8888)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (x11 && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        x_display_ = info.info.x11.display;
        x_window_ = info.info.x11.window;
        x_fd_ = ConnectionNumber(x_display_);
        XSetErrorHandler(note_x_error);
        XSetIOErrorHandler(note_x_connection_lost);
        XSetIOErrorExitHandler(x_display_, keep_running_after_x_connection_lost, nullptr);
        set_title(options.title);
        notice_clock_ = std::make_unique<NoticeClock>(DisplayString(x_display_), x_window_);
        // The desktop's scale: the window opens as large on a HiDPI screen as at 96 dpi.
        const char* resources = XResourceManagerString(x_display_);
        float monitor_dpi = 0;
        ScaleHints hints{.xft_dpi = xft_dpi(resources ? resources : ""),
                         .gdk_scale = std::getenv("GDK_SCALE"),
                         .qt_scale_factor = std::getenv("QT_SCALE_FACTOR")};
        if (SDL_GetDisplayDPI(0, nullptr, &monitor_dpi, nullptr) == 0) {
            hints.monitor_dpi = monitor_dpi;
        }
        const int screen = DefaultScreen(x_display_);
        if (const int mm = DisplayHeightMM(x_display_, screen); mm > 0) {
            hints.core_dpi = DisplayHeight(x_display_, screen) * 25.4 / mm;
        }
        const double scale = desktop_scale(hints);
        if (scale > 1) {
            const auto [sw, sh] =
                raster::initial_window_size(usable.w, usable.h, decoration_allowance, scale);
            SDL_SetWindowSize(window_, sw, sh);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    if (wayland && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
        wayland_display_ = info.info.wl.display;
    }
    update_mouse_scale();
    // On X11 the wait here watches the signals' descriptor; elsewhere SDL's own wait is woken
    // by an event the watch posts.
    signals_->start(x_fd_ >= 0 ? std::nullopt : std::optional<uint32_t>(signal_event_));
}

WindowHost::~WindowHost() {
    signals_.reset();       // before the event queue goes
    notice_clock_.reset();  // before the window goes
    // After a signal or the display's loss nothing more is asked of the display: a frozen one
    // would never answer. The process ends next, and with it the connection.
    if (!display_usable_) return;
    release_large_frame();
    if (frame_surface_) SDL_FreeSurface(frame_surface_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

int64_t WindowHost::now_ms() { return pc::monotonic_ms(); }

void WindowHost::write_stdout(std::string_view text) {
    pc::write_process_stdout(text);
    if (!isatty(STDOUT_FILENO)) messages_ += text;
}

void WindowHost::write_stderr(std::string_view text) {
    pc::write_process_stderr(text);
    if (!isatty(STDERR_FILENO)) messages_ += text;
}

void WindowHost::show_message_box(uint32_t kind, const std::string& text) {
    if (signals_->signalled()) return;  // the run is ending: nobody would read it
    const Dialog dialog(*signals_);
    SDL_ShowSimpleMessageBox(kind, program_name, text.c_str(), window_);
}

void WindowHost::tell_problem(std::string_view text) {
    // A signal that closes it is taken by the wait that follows.
    show_message_box(SDL_MESSAGEBOX_WARNING, std::string(text));
}

void WindowHost::show_messages() {
    if (messages_.empty() || !display_usable_) return;
    show_message_box(SDL_MESSAGEBOX_ERROR, messages_);
    messages_.clear();
    // Nothing is left to do but end: a signal that came meanwhile is the run's status.
    if (const std::optional<int> signal = signals_->take()) {
        std::fflush(nullptr);
        _exit(128 + *signal);
    }
}

void WindowHost::update_mouse_scale() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const raster::Rect picture = raster::picture_rect(raster::monitor_rect(w, h));
    mickeys_.set_screen_size(picture.w, picture.h);
}

void WindowHost::release_large_frame() {
    if (large_image_) {
        large_image_->data = nullptr;  // the frame's own pixels, not Xlib's to free
        XDestroyImage(large_image_);
        large_image_ = nullptr;
    }
    if (large_gc_) XFreeGC(x_display_, large_gc_);
    large_gc_ = nullptr;
}

void WindowHost::fit_frame() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    release_large_frame();
    if (frame_surface_) SDL_FreeSurface(frame_surface_);
    frame_surface_ = nullptr;
    window_surface_ = nullptr;
    if (x_display_ && int64_t{w} * h > largest_window_pixels) {
        // Larger than any screen: the monitor alone, which is never larger than
        // raster::monitor::largest_width, is drawn here and put in place through Xlib.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x_display_, x_window_, &attributes) && attributes.visual &&
            attributes.depth == 24 && attributes.visual->red_mask == 0xFF0000 &&
            attributes.visual->green_mask == 0x00FF00 && attributes.visual->blue_mask == 0xFF) {
            large_monitor_ = raster::monitor_rect(w, h);
            frame_.resize(large_monitor_.w, large_monitor_.h);
            large_image_ = XCreateImage(
                x_display_, attributes.visual, 24, ZPixmap, 0,
                reinterpret_cast<char*>(const_cast<uint32_t*>(frame_.pixels().data())),
                static_cast<unsigned>(frame_.width()), static_cast<unsigned>(frame_.height()), 32,
                frame_.width() * static_cast<int>(sizeof(uint32_t)));
            XGCValues values{};
            values.foreground = BlackPixel(x_display_, DefaultScreen(x_display_));
            large_gc_ = XCreateGC(x_display_, x_window_, GCForeground, &values);
            if (large_image_ && large_gc_) return;
            release_large_frame();
        }
    }
    window_surface_ = SDL_GetWindowSurface(window_);
    if (!window_surface_) throw sdl_failure(i18n::tr("cannot draw in the window"));
    if (window_surface_->format->format == SDL_PIXELFORMAT_RGB888 &&
        !SDL_MUSTLOCK(window_surface_) && window_surface_->pitch % 4 == 0) {
        // The window's pixels are 0xRRGGBB words: the frame is drawn straight into them.
        frame_.attach(static_cast<uint32_t*>(window_surface_->pixels), window_surface_->w,
                      window_surface_->h, window_surface_->pitch / 4);
        return;
    }
    // Any other format: a frame of our own, which SDL converts as it copies.
    frame_.resize(window_surface_->w, window_surface_->h);
    frame_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(frame_.pixels().data()), frame_.width(), frame_.height(), 32,
        frame_.width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (!frame_surface_) throw sdl_failure(i18n::tr("cannot draw in the window"));
}

void WindowHost::push(const raster::Rect& rect) {
    if (large_image_) {
        const raster::Rect& m = large_monitor_;
        if (rect == raster::Rect{0, 0, frame_.width(), frame_.height()}) {
            // The bars around the monitor, drawn by the X server.
            int w = 0;
            int h = 0;
            SDL_GetWindowSizeInPixels(window_, &w, &h);
            XRectangle bars[4] = {
                {0, 0, static_cast<unsigned short>(w), static_cast<unsigned short>(m.y)},
                {0, static_cast<short>(m.y + m.h), static_cast<unsigned short>(w),
                 static_cast<unsigned short>(std::max(0, h - m.y - m.h))},
                {0, static_cast<short>(m.y), static_cast<unsigned short>(m.x),
                 static_cast<unsigned short>(m.h)},
                {static_cast<short>(m.x + m.w), static_cast<short>(m.y),
                 static_cast<unsigned short>(std::max(0, w - m.x - m.w)),
                 static_cast<unsigned short>(m.h)}};
            XFillRectangles(x_display_, x_window_, large_gc_, bars, 4);
        }
        XPutImage(x_display_, x_window_, large_gc_, large_image_, rect.x, rect.y, m.x + rect.x,
                  m.y + rect.y, static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
        XFlush(x_display_);
        return;
    }
    SDL_Rect area{rect.x, rect.y, rect.w, rect.h};
    if (frame_surface_) SDL_BlitSurface(frame_surface_, &area, window_surface_, &area);
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
}

void WindowHost::present(const pc::DisplaySource& display) {
    const std::optional<raster::Rect> changed = picture_.update(display, now_ms());
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
    }
    if (minimised_) {
        if (changed) frame_stale_ = true;
        return;
    }
    if (surface_stale_) {
        fit_frame();
        surface_stale_ = false;
        frame_stale_ = true;
    }
    if (frame_stale_ || (expose_ && large_image_)) frame_.invalidate();
    frame_stale_ = false;
    const std::optional<raster::Rect> touched =
        frame_.draw(picture_.pixels(), picture_.border_rgb(), changed);
    if (touched) {
        push(*touched);
        expose_ = false;
    } else if (expose_) {
        SDL_UpdateWindowSurface(window_);
        expose_ = false;
    }
    draw_notice(touched == raster::Rect{0, 0, frame_.width(), frame_.height()});
}

XTitle WindowHost::x_title(const std::string& title) const {
    // Written here, not left to SDL: where SDL cannot convert the title to the C library's
    // character type it writes a garbled WM_NAME, no _NET_WM_NAME at all, and loses the
    // memory of its conversion.
    const Atom utf8 = XInternAtom(x_display_, "UTF8_STRING", False);
    XTitle result{title, utf8, title};
    // WM_NAME for window managers and tools that read only it: STRING where the title is all
    // Latin-1 (what the C library's character type, C here, holds), else UTF8_STRING, as
    // today's toolkits write it. (COMPOUND_TEXT would need a UTF-8 character type, in which
    // SDL 2.26's key handling reads past a buffer.)
    char* list[] = {const_cast<char*>(title.c_str())};
    XTextProperty text{};
    const int converted = Xutf8TextListToTextProperty(x_display_, list, 1, XStdICCTextStyle, &text);
    if (converted > 0) XFree(text.value);
    if (converted == Success) {
        result.wm_name_type = text.encoding;
        result.wm_name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return result;
}

void WindowHost::set_title(const std::string& title) {
    title_ = title;
    if (!x_display_) {
        SDL_SetWindowTitle(window_, title.c_str());
        return;
    }
    const XTitle names = x_title(title);
    const auto property = [&](const char* name, Atom type, const std::string& bytes) {
        XChangeProperty(x_display_, x_window_, XInternAtom(x_display_, name, False), type, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    };
    const Atom utf8 = XInternAtom(x_display_, "UTF8_STRING", False);
    property("_NET_WM_NAME", utf8, names.utf8);
    property("_NET_WM_ICON_NAME", utf8, names.utf8);
    property("WM_NAME", names.wm_name_type, names.wm_name);
    property("WM_ICON_NAME", names.wm_name_type, names.wm_name);
}

bool WindowHost::full_screen() const {
    return full_screen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowHost::draw_notice(bool redrawn) {
    if (!redrawn && (notice_drawn_ || !notice_until_)) return;
    notice_drawn_.reset();
    if (notice_until_ && full_screen()) notice_drawn_ = frame_.draw_notice(notice_bytes_);
    if (notice_drawn_) push(*notice_drawn_);
    if (!notice_clock_) return;
    std::optional<raster::Rect> in_window = notice_drawn_;
    if (in_window && large_image_) {
        in_window->x += large_monitor_.x;
        in_window->y += large_monitor_.y;
    }
    notice_clock_->drawn_at(in_window);
}

void WindowHost::end_run(int status) { throw pc::ProgramExit{status}; }

// Called after every call into SDL (and so into Xlib) while waiting: a signal ends the run
// with 128 + its number, a lost display or a refused request with 1, and from then on the
// display is asked nothing.
void WindowHost::check_ending() {
    if (const std::optional<int> signal = signals_->take()) {
        display_usable_ = false;
        end_run(128 + *signal);
    }
    // A compositor that went away: SDL says only that the run should quit.
    if (wayland_display_ && wl_display_get_error(wayland_display_) != 0) x_connection_lost = true;
    if (x_connection_lost.load()) {
        display_usable_ = false;
        display_gone_ = i18n::tr("the display went away");
        end_run(1);
    }
    if (const int code = x_error_code.load()) {
        display_usable_ = false;
        char text[128] = "";
        XGetErrorText(x_display_, code, text, sizeof text);
        display_gone_ = i18n::format("the display refused the window (X error: %s)", text);
        end_run(1);
    }
}

void WindowHost::apply(const KeyTranslator::Result& result) {
    if (!result.keys.empty()) hand_over_motion(std::nullopt);
    for (const pc::KeyEntry& key : result.keys) feed_.add_key(key);
    switch (result.action) {
        case WindowAction::none:
            break;
        case WindowAction::toggle_full_screen:
            full_screen_ = !full_screen_;
            SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            surface_stale_ = true;
            break;
        case WindowAction::close:
            end_run(0);
        case WindowAction::screenshot:
            save_screenshot();
            break;
        case WindowAction::paste:
            paste_clipboard();
            break;
    }
}

// The travel held, once it is due (at once with `now` nothing), as the PC mouse's mickeys.
void WindowHost::hand_over_motion(std::optional<int64_t> now) {
    if (const auto travel = stretch_.take(now)) {
        const bool ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
        const auto [dx, dy] = mickeys_.move_by(travel->first, travel->second);
        if (dx != 0 || dy != 0) feed_.add_motion(dx, dy, ctrl);
    }
}

void WindowHost::handle(const SDL_Event& event) {
    if (event.type == signal_event_) check_ending();
    if (event.type == SDL_SYSWMEVENT) {
        take_paste(*event.syswm.msg);  // X's own events, seen only while a paste is asked
        return;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            apply(keys_.key_down(event.key));
            return;
        case SDL_TEXTINPUT:
            apply(keys_.text_input(event.text.text));
            return;
        default:
            break;
    }
    apply(keys_.settle());
    const bool ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
    switch (event.type) {
        case SDL_QUIT:
            check_ending();  // the display's loss, which SDL tells as a quit
            end_run(0);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    end_run(0);
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_EXPOSED:
                    minimised_ = false;
                    expose_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    update_mouse_scale();
                    surface_stale_ = true;
                    expose_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    // The travel that ended by leaving the window was a reach out of it.
                    stretch_.drop();
                    pointer_left_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focus_gained_at_ = event.window.timestamp;
                    expose_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    stretch_.drop();
                    expose_ = true;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    // The pointer's travel outside the window is not motion over it: the
                    // motion SDL reports with the entry, from where the pointer left, is
                    // dropped.
                    mickeys_.leave();
                    skip_entry_motion_ = pointer_left_;
                    pointer_left_ = false;
                    stretch_.enter(now_ms());
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION: {
            if (skip_entry_motion_) {
                skip_entry_motion_ = false;
                break;
            }
            // Only the pointer over the window that has the keyboard is the PC's mouse:
            // crossing a window in the background, or one being left, moves nothing.
            const Uint32 flags = SDL_GetWindowFlags(window_);
            if (!(flags & SDL_WINDOW_INPUT_FOCUS) || !(flags & SDL_WINDOW_MOUSE_FOCUS)) break;
            stretch_.add(event.motion.xrel, event.motion.yrel, now_ms());
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT &&
                !is_focusing_click(event.button.timestamp)) {
                hand_over_motion(std::nullopt);
                feed_.add_left_press(ctrl);
            }
            break;
        default:
            break;
    }
}

// The focusing click (raster::is_focusing_click) is seen here and not left to SDL, which drops
// such a click only when it is read within 10 ms of the focus: a busy moment of the program or
// the desktop outlasts that. The focus is looked at by the first press after it alone.
bool WindowHost::is_focusing_click(uint32_t pressed_at) {
    return raster::is_focusing_click(std::exchange(focus_gained_at_, std::nullopt), pressed_at);
}

bool WindowHost::sync_shift_flags(pc::InputSide& input) {
    const uint8_t live = shift_flags_of(static_cast<uint16_t>(SDL_GetModState()));
    if (synced_flags_ == live) return false;
    input.set_shift_flags(live, live_shift_flags_mask);
    synced_flags_ = live;
    return true;
}

// The next event, waiting for one until wake_at (for ever with nothing); false when none came.
// On X11 the wait is a poll of the display's connection and the signals' descriptor, so that a
// signal is answered without asking the display anything, a frozen one too.
bool WindowHost::next_event(SDL_Event& event, std::optional<int64_t> wake_at) {
    for (;;) {
        const bool got = SDL_PollEvent(&event) != 0;
        check_ending();
        if (got) return true;
        const int64_t now = now_ms();
        if (wake_at && now >= *wake_at) return false;
        const int timeout =
            wake_at ? static_cast<int>(std::clamp<int64_t>(*wake_at - now, 0, 1 << 30)) : -1;
        if (x_fd_ < 0) {
            const bool woke = SDL_WaitEventTimeout(&event, timeout) != 0;
            check_ending();
            return woke;
        }
        // Events Xlib has read already would not make the connection readable.
        if (XEventsQueued(x_display_, QueuedAlready) > 0) continue;
        struct pollfd fds[2] = {{x_fd_, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
        if (ready == 0) return false;
        check_ending();
        if (fds[0].revents & (POLLHUP | POLLERR)) x_connection_lost = true;
    }
}

void WindowHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                      std::optional<int64_t> deadline_ms) {
    const Waiting waiting(*signals_);
    std::unique_lock<std::mutex> here;
    if (notice_clock_) here = std::unique_lock(notice_clock_->main_thread_waiting());
    check_ending();
    present(display);
    check_ending();
    if (feed_.deliver(input)) return;
    for (;;) {
        const int64_t now = now_ms();
        if (expire_notice(now)) present(display);
        expire_paste(now);
        hand_over_motion(now);
        if (feed_.deliver(input)) return;
        if (deadline_ms && now >= *deadline_ms) return;
        std::optional<int64_t> wake =
            common::wake_ms(picture_.blinking() && !minimised_, deadline_ms, now);
        if (notice_until_ && (!wake || *notice_until_ < *wake)) wake = notice_until_;
        if (paste_until_ && (!wake || *paste_until_ < *wake)) wake = paste_until_;
        if (const std::optional<int64_t> due = stretch_.due_ms()) {
            wake = wake ? std::min(*wake, *due) : *due;
        }
        SDL_Event event;
        if (next_event(event, wake)) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
            check_ending();
            apply(keys_.settle());
            skip_entry_motion_ = false;  // it comes in the entry's own batch, if at all
        }
        hand_over_motion(now_ms());
        // Before the feed, so that a key or a click taken now shows its own Ctrl state.
        const bool flags_changed = sync_shift_flags(input);
        present(display);
        check_ending();
        if (feed_.deliver(input) || flags_changed) return;
    }
}

}  // namespace host::window

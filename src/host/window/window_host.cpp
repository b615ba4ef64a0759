// The window host's shell: SDL's window and its pixels, the wait, the message boxes. Its events
// are window_events.cpp's, its X11 side x11_side.cpp's, the signals signal_watch's.
#include "host/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "host/window/notice_clock.h"
#include "host/window/signal_watch.h"
#include "host/window/x11_side.h"
#include "i18n/messages.h"

namespace host::window {

namespace {

constexpr const char* program_name = "biorhythm";
// The launcher's StartupWMClass: docks and task bars match the window to it.
constexpr const char* window_class = "biorhythm";
// Room left for the window manager's title bar when the desktop is small.
constexpr int decoration_allowance = 48;
constexpr int smallest_window_w = 320;
constexpr int smallest_window_h = 240;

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

}  // namespace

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
        prefault_.finish();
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
    // Before the pixels are taken below: a window the minimum enlarges gets new ones.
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
        attach_x11(info.info.x11.display, info.info.x11.window, options.title);
        // The desktop's scale: the window opens as large on a HiDPI screen as at 96 dpi.
        const double scale = x_desktop_scale();
        if (scale > 1) {
            const auto [sw, sh] =
                raster::initial_window_size(usable.w, usable.h, decoration_allowance, scale);
            SDL_SetWindowSize(window_, sw, sh);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        } else if (!larger_than_any_screen(w, h)) {
            // The window's pixels now, their pages and the first picture's taken on other
            // threads while the rest of the start is done here; the first frame (fit_frame)
            // takes this surface.
            if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
                prefault_.start({{surface->pixels, static_cast<size_t>(surface->h) *
                                                       static_cast<size_t>(surface->pitch)},
                                 picture_.reserve_first()});
            }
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
    prefault_.finish();     // before SDL or the picture frees what it takes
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

void WindowHost::fit_frame() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    release_large_frame();
    if (frame_surface_) SDL_FreeSurface(frame_surface_);
    frame_surface_ = nullptr;
    window_surface_ = nullptr;
    if (x_display_ && fit_large_frame(w, h)) return;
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
        push_large(rect);
        return;
    }
    SDL_Rect area{rect.x, rect.y, rect.w, rect.h};
    if (frame_surface_) SDL_BlitSurface(frame_surface_, &area, window_surface_, &area);
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
}

void WindowHost::present(const pc::DisplaySource& display) {
    // The picture is rasterized, and the frame drawn, into pages that were being taken.
    prefault_.finish();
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
    if (wayland_display_ && wl_display_get_error(wayland_display_) != 0) note_display_lost();
    if (std::string trouble = display_trouble(x_display_); !trouble.empty()) {
        display_usable_ = false;
        display_gone_ = std::move(trouble);
        end_run(1);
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

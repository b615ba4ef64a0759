// The window host's shell: SDL's window and its pixels, the event loop, and the signals.
#include "host/window/window_host.h"

#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "i18n/messages.h"

namespace host::window {

namespace {

constexpr const char* window_title = "biorhythm";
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

std::runtime_error sdl_failure(const char* what) {
    return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

}  // namespace

// SIGINT, SIGTERM and SIGHUP, read on a thread of their own and posted to the window's event
// queue, which wakes SDL's wait; SDL's own handlers are off, so the run ends through the
// program's normal unwinding and its result file is closed with every report.
class SignalWatch {
  public:
    // Blocks the signals in the calling thread before SDL starts any thread of its own, so
    // that every thread leaves them to the descriptor.
    SignalWatch() {
        const sigset_t set = ending_signals();
        pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
        signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
        stop_fd_ = eventfd(0, EFD_CLOEXEC);
        if (signal_fd_ < 0 || stop_fd_ < 0) {
            const int error = errno;
            close_all();
            throw std::system_error(error, std::generic_category(), "signalfd");
        }
    }
    // Once the event queue runs: every signal becomes an event of this type, code the signal.
    void start(uint32_t event_type) {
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

  private:
    void run(uint32_t event_type) {
        for (;;) {
            struct pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            struct signalfd_siginfo info {};
            if (::read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
                continue;
            }
            SDL_Event event{};
            event.type = event_type;
            event.user.code = static_cast<Sint32>(info.ssi_signo);
            SDL_PushEvent(&event);
        }
    }
    void close_all() {
        if (signal_fd_ >= 0) close(signal_fd_);
        if (stop_fd_ >= 0) close(stop_fd_);
        signal_fd_ = stop_fd_ = -1;
        pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    }

    sigset_t saved_mask_{};
    int signal_fd_ = -1;
    int stop_fd_ = -1;
    std::thread thread_;
};

WindowHost::WindowHost() : signals_(std::make_unique<SignalWatch>()) {
    // A calculator, not a game: the screen saver may run and a compositor keeps compositing.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, window_title);
    // Only a desktop: SDL would otherwise fall back to drawing off screen, where nobody sees
    // the window, or take over the console's display. SDL_VIDEODRIVER still overrides this.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (!has_environment("DISPLAY") && !has_environment("WAYLAND_DISPLAY") &&
        !has_environment("SDL_VIDEODRIVER")) {
        throw std::runtime_error(
            i18n::tr("cannot open a window: no desktop (DISPLAY or WAYLAND_DISPLAY)"));
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw sdl_failure(i18n::tr("cannot open a window"));
    // The frame is drawn here and only its changed rectangles are sent. X11 takes them
    // straight from shared memory; going through OpenGL instead would load a GL driver (a
    // hundred megabytes and a thread a core where it is Mesa's software one) to copy them.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    signal_event_ = SDL_RegisterEvents(1);

    SDL_Rect usable{0, 0, monitor::preferred_width, monitor::preferred_height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = SDL_Rect{0, 0, monitor::preferred_width, monitor::preferred_height};
    }
    const auto [w, h] = initial_window_size(usable.w, usable.h, decoration_allowance);
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        const std::runtime_error error = sdl_failure(i18n::tr("cannot open a window"));
        SDL_Quit();
        throw error;
    }
    SDL_SetWindowMinimumSize(window_, smallest_window_w, smallest_window_h);
    update_mouse_scale();
    signals_->start(signal_event_);
}

WindowHost::~WindowHost() {
    signals_.reset();  // before the event queue goes
    if (frame_surface_) SDL_FreeSurface(frame_surface_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

int64_t WindowHost::now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WindowHost::write_stdout(std::string_view text) {
    pc::write_process_stdout(text);
    if (!isatty(STDOUT_FILENO)) messages_ += text;
}

void WindowHost::write_stderr(std::string_view text) {
    pc::write_process_stderr(text);
    if (!isatty(STDERR_FILENO)) messages_ += text;
}

void WindowHost::show_messages() {
    if (messages_.empty()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, window_title, messages_.c_str(), window_);
    messages_.clear();
}

void WindowHost::update_mouse_scale() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Rect picture = picture_rect(monitor_rect(w, h));
    mickeys_.set_picture_size(picture.w, picture.h);
}

void WindowHost::push(const Rect& rect) {
    SDL_Rect area{rect.x, rect.y, rect.w, rect.h};
    SDL_BlitSurface(frame_surface_, &area, window_surface_, &area);
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
}

void WindowHost::present(const pc::DisplaySource& display) {
    const std::optional<Rect> changed = picture_.update(display, now_ms());
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
    }
    if (minimised_) {
        if (changed) frame_stale_ = true;
        return;
    }
    if (surface_stale_) {
        window_surface_ = SDL_GetWindowSurface(window_);
        if (!window_surface_) throw sdl_failure(i18n::tr("cannot draw in the window"));
        if (frame_surface_) SDL_FreeSurface(frame_surface_);
        frame_surface_ = nullptr;
        frame_.resize(window_surface_->w, window_surface_->h);
        frame_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(frame_.pixels().data()), frame_.width(), frame_.height(), 32,
            frame_.width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
        if (!frame_surface_) throw sdl_failure(i18n::tr("cannot draw in the window"));
        surface_stale_ = false;
        frame_stale_ = true;
    }
    if (frame_stale_) frame_.invalidate();
    frame_stale_ = false;
    if (const std::optional<Rect> touched =
            frame_.draw(picture_.pixels(), picture_.border_rgb(), changed)) {
        push(*touched);
        expose_ = false;
    } else if (expose_) {
        SDL_UpdateWindowSurface(window_);
        expose_ = false;
    }
}

void WindowHost::end_run(int status) { throw pc::ProgramExit{status}; }

void WindowHost::apply(const KeyTranslator::Result& result) {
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

void WindowHost::handle(const SDL_Event& event) {
    if (event.type == signal_event_) end_run(128 + event.user.code);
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
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    pointer_left_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focus_gained_at_ = event.window.timestamp;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    // The pointer's travel outside the window is not motion over it: the
                    // motion SDL reports with the entry, from where the pointer left, is
                    // dropped.
                    mickeys_.reset();
                    skip_entry_motion_ = pointer_left_;
                    pointer_left_ = false;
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
            const auto [dx, dy] = mickeys_.motion(event.motion.xrel, event.motion.yrel);
            if (dx != 0 || dy != 0) feed_.add_motion(dx, dy, ctrl);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT &&
                !is_focusing_click(event.button.timestamp)) {
                feed_.add_left_press(ctrl);
            }
            break;
        default:
            break;
    }
}

// The click that brings the window to the front (a click-to-focus desktop moves the focus to
// the window, then hands it the same click) is the person choosing the window, not pressing the
// PC's button: on the form it would send the request. SDL drops such a click only when it is
// read within 10 ms of the focus, which a busy moment of the program or the desktop outlasts;
// here a press that comes with the focus, within a fifth of a second, is the focusing click.
bool WindowHost::is_focusing_click(uint32_t pressed_at) {
    constexpr uint32_t with_the_focus_ms = 200;
    const std::optional<uint32_t> gained = std::exchange(focus_gained_at_, std::nullopt);
    return gained && pressed_at - *gained <= with_the_focus_ms;
}

bool WindowHost::sync_shift_flags(pc::InputSide& input) {
    const uint8_t live = shift_flags_of(static_cast<uint16_t>(SDL_GetModState()));
    if (synced_flags_ == live) return false;
    input.set_shift_flags(live, live_shift_flags_mask);
    synced_flags_ = live;
    return true;
}

void WindowHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                      std::optional<int64_t> deadline_ms) {
    present(display);
    if (feed_.deliver(input)) return;
    for (;;) {
        const int64_t now = now_ms();
        expire_notice(now);
        if (deadline_ms && now >= *deadline_ms) return;
        std::optional<int64_t> wake = wake_ms(picture_.blinking() && !minimised_, deadline_ms, now);
        if (notice_until_ && (!wake || *notice_until_ < *wake)) wake = notice_until_;
        SDL_Event event;
        int got = 0;
        if (wake) {
            const int64_t timeout = std::clamp<int64_t>(*wake - now, 0, 1 << 30);
            got = SDL_WaitEventTimeout(&event, static_cast<int>(timeout));
        } else {
            got = SDL_WaitEvent(&event);
        }
        if (got) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
            apply(keys_.settle());
            skip_entry_motion_ = false;  // it comes in the entry's own batch, if at all
        }
        // Before the feed, so that a key or a click taken now shows its own Ctrl state.
        const bool flags_changed = sync_shift_flags(input);
        present(display);
        if (feed_.deliver(input) || flags_changed) return;
    }
}

}  // namespace host::window

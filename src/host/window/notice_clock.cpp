// The window message's clock, for the times the main thread is held away from its events.
#include "host/window/notice_clock.h"

#include <chrono>
#include <condition_variable>
#include <utility>

#include "platform/machine/host.h"

// Xlib last: its macros (None, Bool, Status) would spoil the names above.
#include <X11/Xlib.h>

namespace host::window {

void write_x_title(Display* display, unsigned long window, const XTitle& title) {
    const auto property = [&](const char* name, Atom type, const std::string& bytes) {
        XChangeProperty(display, window, XInternAtom(display, name, False), type, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    };
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    property("_NET_WM_NAME", utf8, title.utf8);
    property("_NET_WM_ICON_NAME", utf8, title.utf8);
    property("WM_NAME", title.wm_name_type, title.wm_name);
    property("WM_ICON_NAME", title.wm_name_type, title.wm_name);
}

namespace {

// With the main thread held elsewhere: the plain title and, for the message under the
// picture, black, through a connection of this thread's own.
void take_away(const std::string& display_name, unsigned long window, const XTitle& plain,
               const std::optional<raster::Rect>& drawn) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return;
    write_x_title(display, window, plain);
    if (drawn) {
        XGCValues values{};
        values.foreground = BlackPixel(display, DefaultScreen(display));
        const GC gc = XCreateGC(display, window, GCForeground, &values);
        XFillRectangle(display, window, gc, drawn->x, drawn->y, static_cast<unsigned>(drawn->w),
                       static_cast<unsigned>(drawn->h));
        XFreeGC(display, gc);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace

// Shared with the thread, which may outlive the clock (see the destructor).
struct NoticeClock::State {
    std::string display_name;
    unsigned long window = 0;
    std::mutex waiting;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<int64_t> until_ms;
    XTitle plain;
    std::optional<raster::Rect> drawn;
    bool stop = false;
    bool asking_the_display = false;
};

NoticeClock::NoticeClock(std::string display_name, unsigned long window)
    : state_(std::make_shared<State>()) {
    state_->display_name = std::move(display_name);
    state_->window = window;
}

NoticeClock::~NoticeClock() {
    bool asking = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stop = true;
        asking = state_->asking_the_display;
    }
    state_->changed.notify_all();
    if (!thread_.joinable()) return;
    if (asking) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

std::mutex& NoticeClock::main_thread_waiting() { return state_->waiting; }

void NoticeClock::arm(int64_t until_ms, XTitle plain) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->until_ms = until_ms;
        state_->plain = std::move(plain);
        state_->drawn.reset();
    }
    // Started with the first message: a run that shows none has no thread for it.
    if (!thread_.joinable()) thread_ = std::thread([state = state_] { run(state); });
    state_->changed.notify_all();
}

void NoticeClock::drawn_at(std::optional<raster::Rect> drawn) {
    const std::lock_guard lock(state_->mutex);
    state_->drawn = drawn;
}

void NoticeClock::disarm() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->until_ms.reset();
        state_->drawn.reset();
    }
    state_->changed.notify_all();
}

void NoticeClock::run(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->stop) return;
        if (!state->until_ms) {
            state->changed.wait(lock);
            continue;
        }
        const int64_t now = pc::monotonic_ms();
        if (now < *state->until_ms) {
            state->changed.wait_for(lock, std::chrono::milliseconds(*state->until_ms - now));
            continue;
        }
        state->until_ms.reset();
        // A main thread in its wait takes the message away itself, woken for it.
        std::unique_lock away(state->waiting, std::try_to_lock);
        if (!away.owns_lock()) continue;
        const XTitle plain = state->plain;
        const std::optional<raster::Rect> drawn = state->drawn;
        state->asking_the_display = true;
        lock.unlock();
        take_away(state->display_name, state->window, plain, drawn);
        lock.lock();
        state->asking_the_display = false;
    }
}

}  // namespace host::window

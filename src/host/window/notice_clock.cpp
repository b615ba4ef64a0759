// The window message's clock, for the times the main thread is held away from its events.
#include "host/window/notice_clock.h"

#include <chrono>
#include <utility>

// Xlib last: its macros (None, Bool, Status) would spoil the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::window {

namespace {

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

NoticeClock::NoticeClock(std::string display_name, unsigned long window)
    : display_name_(std::move(display_name)), window_(window) {}

NoticeClock::~NoticeClock() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void NoticeClock::arm(int64_t until_ms, XTitle plain) {
    {
        const std::lock_guard lock(mutex_);
        until_ms_ = until_ms;
        plain_ = std::move(plain);
        drawn_.reset();
        // Started with the first message: a run that shows none has no thread for it.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void NoticeClock::drawn_at(std::optional<Rect> drawn) {
    const std::lock_guard lock(mutex_);
    drawn_ = drawn;
}

void NoticeClock::disarm() {
    {
        const std::lock_guard lock(mutex_);
        until_ms_.reset();
        drawn_.reset();
    }
    changed_.notify_all();
}

void NoticeClock::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) return;
        if (!until_ms_) {
            changed_.wait(lock);
            continue;
        }
        const int64_t now = steady_ms();
        if (now < *until_ms_) {
            changed_.wait_for(lock, std::chrono::milliseconds(*until_ms_ - now));
            continue;
        }
        until_ms_.reset();
        // A main thread in its wait takes the message away itself, woken for it.
        std::unique_lock away(waiting_, std::try_to_lock);
        if (away.owns_lock()) take_away();
    }
}

// With the main thread held elsewhere: the plain title and, for the message under the
// picture, black, through a connection of this thread's own.
void NoticeClock::take_away() {
    Display* display = XOpenDisplay(display_name_.c_str());
    if (!display) return;
    const auto property = [&](const char* name, unsigned long type, const std::string& bytes) {
        XChangeProperty(display, window_, XInternAtom(display, name, False), type, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    };
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    property("_NET_WM_NAME", utf8, plain_.utf8);
    property("_NET_WM_ICON_NAME", utf8, plain_.utf8);
    property("WM_NAME", plain_.wm_name_type, plain_.wm_name);
    property("WM_ICON_NAME", plain_.wm_name_type, plain_.wm_name);
    if (drawn_) {
        XGCValues values{};
        values.foreground = BlackPixel(display, DefaultScreen(display));
        const GC gc = XCreateGC(display, window_, GCForeground, &values);
        XFillRectangle(display, window_, gc, drawn_->x, drawn_->y, static_cast<unsigned>(drawn_->w),
                       static_cast<unsigned>(drawn_->h));
        XFreeGC(display, gc);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace host::window

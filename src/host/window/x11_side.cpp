// The window host's X11 side: the display's errors and loss, the title in X's own properties,
// the desktop's scale, and a window larger than any screen, whose monitor is put there by Xlib.
#include "host/window/x11_side.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "host/window/desktop.h"
#include "host/window/notice_clock.h"
#include "host/window/window_host.h"
#include "i18n/messages.h"

// Xlib last: its macros (None, Bool, Status) would spoil the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::window {

namespace {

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

// Every atom SDL 2 and this host intern from SDL_Init to the first frame, in SDL's order. A name
// SDL no longer asks for costs an atom on the server and nothing else; one it asks for anew is a
// round trip, as it was for all of them.
constexpr const char* window_atoms[] = {"WM_PROTOCOLS",
                                        "WM_DELETE_WINDOW",
                                        "WM_TAKE_FOCUS",
                                        "WM_NAME",
                                        "_NET_WM_STATE",
                                        "_NET_WM_STATE_HIDDEN",
                                        "_NET_WM_STATE_FOCUSED",
                                        "_NET_WM_STATE_MAXIMIZED_VERT",
                                        "_NET_WM_STATE_MAXIMIZED_HORZ",
                                        "_NET_WM_STATE_FULLSCREEN",
                                        "_NET_WM_STATE_ABOVE",
                                        "_NET_WM_STATE_SKIP_TASKBAR",
                                        "_NET_WM_STATE_SKIP_PAGER",
                                        "_NET_WM_ALLOWED_ACTIONS",
                                        "_NET_WM_ACTION_FULLSCREEN",
                                        "_NET_WM_NAME",
                                        "_NET_WM_ICON_NAME",
                                        "_NET_WM_ICON",
                                        "_NET_WM_PING",
                                        "_NET_WM_WINDOW_OPACITY",
                                        "_NET_WM_USER_TIME",
                                        "_NET_ACTIVE_WINDOW",
                                        "_NET_FRAME_EXTENTS",
                                        "_SDL_WAKEUP",
                                        "UTF8_STRING",
                                        "PRIMARY",
                                        "XdndEnter",
                                        "XdndPosition",
                                        "XdndStatus",
                                        "XdndTypeList",
                                        "XdndActionCopy",
                                        "XdndDrop",
                                        "XdndFinished",
                                        "XdndSelection",
                                        "XKLAVIER_STATE",
                                        "_NET_SUPPORTING_WM_CHECK",
                                        "EDID",
                                        "_NET_WORKAREA",
                                        "WM_LOCALE_NAME",
                                        "_NET_WM_PID",
                                        "_NET_WM_WINDOW_TYPE",
                                        "_NET_WM_WINDOW_TYPE_NORMAL",
                                        "STRING",
                                        "XdndAware",
                                        "WM_ICON_NAME"};

}  // namespace

void learn_window_atoms(Display* display) {
    Atom atoms[std::size(window_atoms)];
    XInternAtoms(display, const_cast<char**>(window_atoms),
                 static_cast<int>(std::size(window_atoms)), False, atoms);
}

void catch_x_errors(Display* display) {
    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(note_x_connection_lost);
    XSetIOErrorExitHandler(display, keep_running_after_x_connection_lost, nullptr);
}

void note_display_lost() { x_connection_lost = true; }

std::string display_trouble(Display* display) {
    if (x_connection_lost.load()) return i18n::tr("the display went away");
    if (const int code = x_error_code.load()) {
        char text[128] = "";
        if (display) XGetErrorText(display, code, text, sizeof text);
        return i18n::format("the display refused the window (X error: %s)", text);
    }
    return {};
}

bool larger_than_any_screen(int w, int h) { return int64_t{w} * h > largest_window_pixels; }

bool x_events_waiting(Display* display) { return XEventsQueued(display, QueuedAlready) > 0; }

void WindowHost::attach_x11(_XDisplay* display, unsigned long window, const std::string& title) {
    x_display_ = display;
    x_window_ = window;
    x_fd_ = ConnectionNumber(x_display_);
    catch_x_errors(x_display_);
    set_title(title);
    notice_clock_ = std::make_unique<NoticeClock>(DisplayString(x_display_), x_window_);
}

double WindowHost::x_desktop_scale() const {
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
    return desktop_scale(hints);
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
    write_x_title(x_display_, x_window_, x_title(title));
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

bool WindowHost::fit_large_frame(int w, int h) {
    if (!larger_than_any_screen(w, h)) return false;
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
        if (large_image_ && large_gc_) return true;
        release_large_frame();
    }
    return false;
}

void WindowHost::push_large(const raster::Rect& rect) {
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
}

}  // namespace host::window

// SDL 2 interns its atoms one request at a time as it starts, each a round trip to the X server:
// some forty-five, two milliseconds of a local window's start and far more over a network. Its
// calls into Xlib are bound to the program's own definitions first, so this one, in front of
// Xlib's, has the first connection of the process (SDL's own) learn them all at once.
extern "C" Display* XOpenDisplay(const char* name) {
    using Open = Display* (*)(const char*);
    static const Open xlib_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    static std::atomic<bool> first{true};
    if (!xlib_open) return nullptr;
    Display* display = xlib_open(name);
    if (display && first.exchange(false)) host::window::learn_window_atoms(display);
    return display;
}

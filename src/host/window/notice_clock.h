// Takes a window message away once its time is up while the program is kept from its event
// loop, as it is for as long as one of SDL's message boxes is open (X11).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/raster/layout.h"

namespace host::window {

// The title as the X properties hold it, made by the main thread beforehand: the clock's
// thread only writes it out.
struct XTitle {
    std::string utf8;            // _NET_WM_NAME, _NET_WM_ICON_NAME: UTF8_STRING
    unsigned long wm_name_type;  // WM_NAME, WM_ICON_NAME: STRING, COMPOUND_TEXT or UTF8_STRING
    std::string wm_name;
};

// Writes the four title properties of `window`; `display` is Xlib's Display.
void write_x_title(struct _XDisplay* display, unsigned long window, const XTitle& title);

// A thread of its own that sleeps until a message's time is up. If the main thread is then in
// its wait for events it takes the message away itself; otherwise (held by a message box) the
// clock puts the plain title back and blacks out the message drawn under the picture, on a
// display connection of its own, as the box has. The main thread draws everything anew once
// it is back.
class NoticeClock {
  public:
    NoticeClock(std::string display_name, unsigned long window);
    // A clock that is asking the display something then is left to end with the process: a
    // display that is stopped would never answer.
    ~NoticeClock();
    NoticeClock(const NoticeClock&) = delete;
    NoticeClock& operator=(const NoticeClock&) = delete;

    // Held by the main thread for as long as it is in its wait for events.
    std::mutex& main_thread_waiting();
    // A message shown until `until_ms` (steady clock); then `plain` is the title again and
    // `drawn` (the window's rectangle of the message under the picture, if any) is black.
    void arm(int64_t until_ms, XTitle plain);
    void drawn_at(std::optional<raster::Rect> drawn);
    void disarm();

  private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace host::window

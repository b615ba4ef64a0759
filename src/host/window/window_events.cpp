// The window's events: waiting for the next one (on X11 beside the signals' descriptor), and
// what each does: keys and text, the pointer's travel and clicks, the window's own changes.
#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "host/window/signal_watch.h"
#include "host/window/window_host.h"
#include "host/window/x11_side.h"

namespace host::window {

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
        if (x_events_waiting(x_display_)) continue;
        struct pollfd fds[2] = {{x_fd_, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
        if (ready == 0) return false;
        check_ending();
        if (fds[0].revents & (POLLHUP | POLLERR)) note_display_lost();
    }
}

}  // namespace host::window

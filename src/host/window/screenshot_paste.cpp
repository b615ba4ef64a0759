// The window's screenshot (Ctrl+F5) and paste (Ctrl+V, Shift+Insert), and the title bar's notice.
#include <SDL.h>
#include <SDL_syswm.h>

#include <ctime>
#include <string>
#include <string_view>

#include "host/common/picture_file.h"
#include "host/common/png.h"
#include "host/common/text.h"
#include "host/window/notice_clock.h"
#include "host/window/window_host.h"
#include "i18n/messages.h"
#include "platform/machine/hardware.h"
#include "platform/machine/keyboard.h"

// Xlib last: its macros (None, Bool, Status) would spoil the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::window {

namespace {

// How long the title bar tells what became of a screenshot.
constexpr int64_t notice_ms = 3000;
// More than a field of the form takes by far; the feed holds what the keyboard buffer cannot.
constexpr size_t longest_paste_bytes = 4 * common::InputFeed::key_capacity;

// How long the clipboard's owner has to answer a paste; the window goes on meanwhile.
constexpr int64_t paste_answer_ms = 2000;
// The most of the clipboard read for its first line: far more than any line typed.
constexpr long longest_clipboard_bytes = 64 * 1024;

// What the title bar says, after the window's title.
constexpr const char* saved_as = i18n::marked("saved %s");
constexpr const char* not_saved = i18n::marked("screenshot not saved: %s");
constexpr const char* paste_too_long =
    i18n::marked("the clipboard's first line is too long to type: nothing typed");
constexpr const char* paste_unanswered =
    i18n::marked("the clipboard did not answer: nothing typed");

std::string formatted(const char* text, const std::string& value) {
    return i18n::format(text, value.c_str());
}

}  // namespace

void WindowHost::save_screenshot() {
    const std::vector<uint32_t>& pixels = picture_.pixels();
    if (pixels.empty()) return;  // nothing shown yet
    // The picture as the window shows it now, blink phase and all: the PC's own 640x350.
    const std::vector<uint8_t> png = common::encode_png(pc::ega::width, pc::ega::height, pixels);
    const common::WrittenFile file = common::save_screenshot(".", std::time(nullptr), png);
    show_notice(file.error.empty() ? formatted(saved_as, file.path.filename().string())
                                   : formatted(not_saved, file.error));
}

// On X11 the clipboard is asked for its text, and the answer read when it comes, while the
// window goes on: SDL's own asking waits up to a second for an owner that may never answer,
// and then takes the clipboard itself, empty. Elsewhere SDL asks.
void WindowHost::paste_clipboard() {
    if (!x_display_) {
        if (!SDL_HasClipboardText()) return;
        char* text = SDL_GetClipboardText();
        if (!text) return;
        type_first_line(text, false);
        SDL_free(text);
        return;
    }
    if (paste_until_) return;  // the paste asked for is still on its way
    const Atom clipboard = XInternAtom(x_display_, "CLIPBOARD", False);
    if (XGetSelectionOwner(x_display_, clipboard) == None) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    XConvertSelection(x_display_, clipboard, XInternAtom(x_display_, "UTF8_STRING", False),
                      XInternAtom(x_display_, "BIORHYTHM_PASTE", False), x_window_, CurrentTime);
    XFlush(x_display_);
    paste_until_ = now_ms() + paste_answer_ms;
}

void WindowHost::take_paste(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11 || !paste_until_) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type != SelectionNotify || event.xselection.requestor != x_window_) return;
    paste_until_.reset();
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    if (event.xselection.property == None) return;  // no text in it
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_display_, x_window_, event.xselection.property, 0,
                           longest_clipboard_bytes / 4, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success) {
        return;
    }
    std::string text;
    if (data && format == 8) text.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    // A text too large for one answer comes in pieces (INCR): far beyond any line typed.
    if (type == XInternAtom(x_display_, "INCR", False)) {
        show_notice(i18n::tr(paste_too_long));
        return;
    }
    type_first_line(text, after > 0);
}

void WindowHost::expire_paste(int64_t now) {
    if (!paste_until_ || now < *paste_until_) return;
    paste_until_.reset();
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    show_notice(i18n::tr(paste_unanswered));
}

void WindowHost::type_first_line(std::string_view text, bool cut_short) {
    const std::string_view line = common::first_line(text);
    // A line that does not end in what was read goes on beyond it.
    const bool whole = line.size() < text.size() || !cut_short;
    if (!whole || line.size() > longest_paste_bytes) {
        show_notice(i18n::tr(paste_too_long));  // and nothing half is typed
        return;
    }
    for (const uint8_t character : common::typed_text(line).bytes) {
        if (const auto key = pc::keyboard::character_entry(character)) feed_.add_key(*key);
    }
}

void WindowHost::show_notice(const std::string& text) {
    if (!notice_until_) plain_title_ = title_;
    set_title(plain_title_ + " - " + text);
    notice_until_ = now_ms() + notice_ms;
    notice_bytes_ = common::typed_text(text).bytes;
    // A message under the picture already is drawn anew with the new words.
    if (notice_drawn_) frame_stale_ = true;
    notice_drawn_.reset();
    // A message box may hold the program before its time is up; the clock then takes it away.
    if (notice_clock_) notice_clock_->arm(*notice_until_, x_title(plain_title_));
}

bool WindowHost::expire_notice(int64_t now) {
    if (!notice_until_ || now < *notice_until_) return false;
    set_title(plain_title_);
    notice_until_.reset();
    if (notice_clock_) notice_clock_->disarm();
    if (!notice_drawn_) return false;
    notice_drawn_.reset();
    frame_stale_ = true;
    return true;
}

}  // namespace host::window

// The window's screenshot (Ctrl+F5) and paste (Ctrl+V, Shift+Insert), and the title bar's notice.
#include <SDL.h>

#include <ctime>
#include <string_view>

#include "host/common/picture_file.h"
#include "host/common/png.h"
#include "host/common/text.h"
#include "host/window/window_host.h"
#include "i18n/messages.h"
#include "platform/machine/hardware.h"
#include "platform/machine/keyboard.h"

namespace host::window {

namespace {

// How long the title bar tells what became of a screenshot.
constexpr int64_t notice_ms = 3000;
// More than a field of the form takes by far; the feed holds what the keyboard buffer cannot.
constexpr size_t longest_paste_bytes = 4 * common::InputFeed::key_capacity;

// What the title bar says, after the window's title.
constexpr const char* saved_as = i18n::marked("saved %s");
constexpr const char* not_saved = i18n::marked("screenshot not saved: %s");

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

void WindowHost::paste_clipboard() {
    if (!SDL_HasClipboardText()) return;
    char* text = SDL_GetClipboardText();
    if (!text) return;
    const std::string_view line = common::first_line(text).substr(0, longest_paste_bytes);
    for (const uint8_t character : common::typed_text(line).bytes) {
        if (const auto key = pc::keyboard::character_entry(character)) feed_.add_key(*key);
    }
    SDL_free(text);
}

void WindowHost::show_notice(const std::string& text) {
    if (!notice_until_) plain_title_ = SDL_GetWindowTitle(window_);
    SDL_SetWindowTitle(window_, (plain_title_ + " - " + text).c_str());
    notice_until_ = now_ms() + notice_ms;
}

void WindowHost::expire_notice(int64_t now) {
    if (!notice_until_ || now < *notice_until_) return;
    SDL_SetWindowTitle(window_, plain_title_.c_str());
    notice_until_.reset();
}

}  // namespace host::window

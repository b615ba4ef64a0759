// The screen the terminal host takes: the raw modes and the sequences that enter and leave it,
// the notices it shows, and the painter that writes only what changed of the display.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/vt/charset.h"
#include "host/vt/chart_texts.h"
#include "host/vt/frame_encoder.h"
#include "host/vt/probe.h"
#include "platform/machine/host.h"

namespace host::terminal {

constexpr std::string_view enter_sequence =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?25l"    // cursor hidden
    "\x1b[?7l"     // no autowrap: the last column never scrolls the screen
    "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view mouse_on = "\x1b[?1003h\x1b[?1006h";  // every motion, SGR coordinates
constexpr std::string_view mouse_off = "\x1b[?1003l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// mlterm sends one motion report and then no more when keys were typed before the reporting
// was switched on (at start, or back from a suspend); asked for it again once the first report
// has come, it goes on. Every other terminal takes the repeat as the mode it already has.
constexpr std::string_view mouse_motion_again = "\x1b[?1003h";

// The fewest rows the screen is shown in: one short of the PC's, that row left out.
constexpr int fewest_rows = pc::text_memory::rows - 1;

// The terminal's modes while the screen is ours: raw bytes in, none changed on the way out.
struct termios raw_modes(const struct termios& saved);

// The sequence that gives the screen back: kitty's images removed, sixel scrolling and the
// keyboard protocol as they were, the mouse off, the terminal's own characters, the screen
// cleared (a terminal without an alternate screen would keep what we drew) and left.
std::string leave_bytes(vt::ImageKind images, bool keyboard_protocol,
                        const vt::TerminalCharset& charset);

// The notice shown while the terminal is smaller than the screen (two lines where it has them).
std::string size_notice(int columns, int rows);
// A told problem as one line at the terminal's last row, in reverse video, as wide as the
// text screen: control bytes escaped, cut to the width.
std::string problem_notice(std::string_view text, int rows);

// What the terminal shows, kept so that only what changed is written: the text screen as the
// cells that changed, the graphics screen as one picture whenever its pixels, palette or texts
// moved, and while the terminal is too small, the size notice once.
class ScreenPainter {
  public:
    // How the screen is drawn in this terminal now.
    struct Terminal {
        vt::ImageKind images = vt::ImageKind::symbols;
        vt::ColourMode colours = vt::ColourMode::ansi16;
        const vt::TerminalCharset* charset = nullptr;
        int columns = 80;
        int rows = 25;
        vt::PixelSize area{640, 400};  // the sixel picture's size (picture_area)
        int cell_height = 16;          // in pixels (cell_size)
        bool too_small = false;
    };
    struct Paint {
        std::string bytes;         // empty when nothing changed
        bool size_notice = false;  // the bytes are the too small terminal's notice
    };

    // The bytes that bring the terminal to what the display shows, with a told problem (when
    // there is one) on the last row.
    Paint paint(const pc::DisplaySource& source, const vt::DrawnTexts& texts,
                const Terminal& terminal, std::string_view notice);
    // Everything is drawn again at the next paint.
    void redraw_all() { full_redraw_ = true; }
    // The terminal's screen is no longer what we drew (back from a suspend).
    void forget_shown() {
        have_text_ = false;
        have_graphics_ = false;
    }
    // The program has a text screen of its own up (a form, a dialog): a blank one before the
    // start, a picture and the size notice have no use for the pointer.
    bool text_screen_up() const { return have_text_ && text_drawn_; }
    // The terminal's size changed, or may have: redrawn whole, the size notice again.
    void resized(bool was_small, bool small) {
        if (small != was_small || small) notice_shown_ = false;
        full_redraw_ = true;
    }

  private:
    bool full_redraw_ = true;
    bool notice_shown_ = false;
    std::optional<uint64_t> shown_generation_;
    bool have_text_ = false;
    bool text_drawn_ = false;  // the shown text screen has a character on it
    vt::TextFrame shown_text_;
    int shown_left_out_ = -1;  // the screen row not shown in a terminal of 24 rows
    vt::TerminalState text_state_;
    bool have_graphics_ = false;
    std::vector<uint8_t> shown_pixels_;
    std::array<uint8_t, 16> shown_palette_{};
    uint64_t shown_texts_version_ = 0;
};

}  // namespace host::terminal

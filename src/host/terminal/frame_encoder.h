// The text screen as terminal bytes: only the cells that changed since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal/charset.h"
#include "platform/machine/display.h"

namespace host {

// What colours the terminal can show: 24-bit, the 16 ANSI colours, or 8 with bold for bright.
enum class ColourMode { truecolor, ansi16, ansi8 };

// COLORTERM and TERM as the environment gives them (either may be null).
ColourMode colour_mode_from_environment(const char* colorterm, const char* term);

using pc::screen_cells;

// Everything that decides how the shown text page looks.
struct TextFrame {
    std::array<uint16_t, screen_cells> cells{};
    std::array<uint8_t, 16> palette = pc::default_palette;
    bool blink_enabled = true;

    static TextFrame of(const pc::Display& display);
};

// The terminal's graphic rendition: colours as this mode's codes (24-bit RGB, or a PC colour
// number 0..15 or 0..7), bold and blink.
struct Pen {
    int32_t foreground = -1;
    int32_t background = -1;
    bool bold = false;
    bool blink = false;
    bool operator==(const Pen&) const = default;
};

// What the terminal is known to hold between frames, so a frame sends only what differs.
// Anything that disturbs the terminal behind the encoder's back resets it to unknown.
struct TerminalState {
    bool pen_known = false;
    Pen pen;
    int row = -1;  // cursor, -1 when unknown
    int column = -1;
};

// PC colour number 0..15 nearest to a 6-bit EGA palette register value, or to a 24-bit colour.
int nearest_pc_colour(uint8_t palette_value);
int nearest_pc_colour_rgb(uint32_t rgb);

// The pen of a foreground and background colour (24-bit) in this mode.
Pen pen_of_rgb(uint32_t foreground, uint32_t background, ColourMode mode);
// The whole rendition of a pen, from the terminal's defaults: "ESC [ 0 ; ... m".
std::string sgr_of(const Pen& pen, ColourMode mode);

// Switches to the pen of a picture cell (a symbol in ink on paper) where it differs from the
// pen before. A blank shows only its paper, so it keeps whatever ink there is.
void append_cell_pen(std::string& out, std::optional<Pen>& pen_was, char32_t symbol, uint32_t ink,
                     uint32_t paper, ColourMode mode);

// The pen a cell's attribute gives in this frame and mode.
Pen pen_of(uint8_t attribute, const TextFrame& frame, ColourMode mode);

// Bytes that turn the terminal from showing `previous` into showing `next` at its top left.
// Without a previous frame the screen is cleared and drawn whole. Characters go out in the
// terminal's character set (none given: UTF-8).
std::string encode_frame(const TextFrame* previous, const TextFrame& next, ColourMode mode,
                         TerminalState& state, const TerminalCharset* charset = nullptr);

}  // namespace host

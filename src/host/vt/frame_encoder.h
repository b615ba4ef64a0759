// The text screen as terminal bytes: only the cells that changed since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/vt/charset.h"
#include "platform/machine/display.h"

namespace host::vt {

// What colours the terminal can show: 24-bit, the 256-colour palette (its 6x6x6 cube and grey
// ramp, whose colours are the same in every such terminal), the 16 ANSI colours, or 8 with bold
// for bright.
enum class ColourMode { truecolor, ansi256, ansi16, ansi8 };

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

// The terminal's graphic rendition: colours as this mode's codes (24-bit RGB, a 256-colour
// palette index, or a PC colour number 0..15 or 0..7), bold and blink.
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

// PC colour number 0..15 nearest to a 24-bit colour. Where two are equally near, `meant` wins
// when it is one of them (see meant_pc_colour): a dark blue (0,0,85) halfway between black and
// blue stays the blue it stands for.
int nearest_pc_colour_rgb(uint32_t rgb, int meant = -1);
// The PC colour a palette register value stands for: the standard colour of that value, else
// its hue (each primary's two bits taken together) in the normal brightness, so that 0x08, the
// EGA's dark blue, means blue.
int meant_pc_colour(uint8_t palette_value);
// The index 16..255 of the 256-colour palette's cube or grey ramp nearest to a 24-bit colour.
int nearest_palette_256(uint32_t rgb);

// The pen of a foreground and background colour (24-bit) in this mode; `meant_foreground` and
// `meant_background` are the PC colours they stand for, where known (see nearest_pc_colour_rgb).
Pen pen_of_rgb(uint32_t foreground, uint32_t background, ColourMode mode, int meant_foreground = -1,
               int meant_background = -1);
// The whole rendition of a pen, from the terminal's defaults: "ESC [ 0 ; ... m".
std::string sgr_of(const Pen& pen, ColourMode mode);

// Switches to the pen of a picture cell (a symbol in ink on paper) where it differs from the
// pen before. A blank shows only its paper, so it keeps whatever ink there is. The meant
// colours are the picture's colour indexes of ink and paper, where known.
void append_cell_pen(std::string& out, std::optional<Pen>& pen_was, char32_t symbol, uint32_t ink,
                     uint32_t paper, ColourMode mode, int meant_ink = -1, int meant_paper = -1);

// The pen a cell's attribute gives in this frame and mode. With 16 colours a character whose
// colour and background differ only in brightness (yellow on brown, the field cursor) would be
// nearly invisible, as both are one ANSI hue: it is drawn in black or white instead.
Pen pen_of(uint8_t attribute, const TextFrame& frame, ColourMode mode);

// Bytes that turn the terminal from showing `previous` into showing `next` at its top left.
// Without a previous frame the screen is cleared and drawn whole. Characters go out in the
// terminal's character set (none given: UTF-8). With `left_out_row` set, that row of the
// screen is not shown and the rows below it are drawn one row higher (a terminal of 24 rows).
std::string encode_frame(const TextFrame* previous, const TextFrame& next, ColourMode mode,
                         TerminalState& state, const TerminalCharset* charset = nullptr,
                         int left_out_row = -1);

// The PC shows where a field is edited not with a hardware cursor but as one cell in yellow on
// brown: the index of that cell (the first, should there be more), or -1 when none shows.
int editing_place(const TextFrame& frame);

// The row a terminal one row short of the screen leaves out: the interior row most like a row
// beside it, so that its loss hides the least (a blank line between others); of equals, the one
// nearest the form's blank rows above "Help: F1".
int row_to_leave_out(const TextFrame& frame);

}  // namespace host::vt

// Asking the terminal what it is and what it can do, without leaving a trace: first questions
// that every terminal and multiplexer answers or passes over quietly, then, only where no
// multiplexer or console would show it as text or as a title, the kitty graphics query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/vt/charset.h"
#include "host/vt/frame_encoder.h"

namespace host::vt {

enum class ImageKind { symbols, sixel, kitty };

// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Sizes beyond these are no real screen's, and are not believed: a terminal (or whatever is at
// the other end of the pty) could say anything.
constexpr PixelSize largest_cell{64, 128};
constexpr int largest_text_area = 16384;  // pixels each way
bool believed_cell(const PixelSize& cell);
// The tty's window size in pixels (TIOCGWINSZ), or an answered one, when it may be true.
std::optional<PixelSize> believed_text_area(int width, int height);

// What came back from one round of questions.
struct TerminalAnswers {
    bool complete = false;  // the primary device attributes, asked last, arrived
    bool sixel = false;     // they list sixel graphics
    bool kitty_graphics = false;
    std::optional<int> terminal_type;      // first value of the secondary device attributes
    std::optional<int> terminal_version;   // and the second
    std::optional<int> cursor_column;      // after the test character
    std::optional<PixelSize> cell;         // CSI 16 t
    std::optional<PixelSize> window;       // CSI 14 t, the text area
    std::optional<int> keyboard_flags;     // the progressive keyboard enhancement in force
    std::optional<bool> direct_colour;     // a 24-bit colour was kept as set
    std::optional<PixelSize> sixel_limit;  // the largest sixel image shown (XTSMGRAPHICS)
    std::string other;                     // everything else: keys typed meanwhile
};

// Scans the bytes read so far; `complete` once the device attributes have come.
TerminalAnswers scan_answers(std::string_view bytes);

// Round one, written on the cleared screen: a character that is two bytes in UTF-8 and two
// characters in any single-byte code page, followed by a cursor position query; a 24-bit
// colour set and asked back (DECRQSS); cell and text area sizes in pixels; the largest sixel
// image (XTSMGRAPHICS); the keyboard enhancement; secondary and primary device attributes. The
// Linux console, which would print some of these, is asked only the cursor position and the device
// attributes.
std::string first_questions(std::string_view term);
// Round two: the kitty graphics query, then the primary device attributes again.
constexpr std::string_view kitty_question = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
// tmux shows the query as the pane's title and screen as a message; the console prints it.
bool may_ask_kitty_question(const TerminalAnswers& first, std::string_view term,
                            bool multiplexer_in_environment);

// The environment as a terminal host reads it.
struct TerminalEnvironment {
    std::string_view term;
    std::string_view colorterm;
    std::string_view codeset;  // of the locale: "UTF-8", "KOI8-R", "ANSI_X3.4-1968", ...
    bool multiplexer = false;  // TMUX or STY is set
};

// What a terminal host makes of the answers.
struct TerminalTraits {
    ImageKind images = ImageKind::symbols;
    ColourMode colours = ColourMode::ansi16;
    TerminalCharset charset = TerminalCharset::utf8();
    std::optional<PixelSize> cell;  // from the answers only
    // Sixel: the largest image the terminal shows, as it said, else a size every sixel
    // terminal known shows (xterm's default); an image beyond it is not shown at all.
    std::optional<PixelSize> image_limit;
    bool keyboard_protocol = false;
};
constexpr PixelSize unsaid_sixel_limit{1000, 1000};
TerminalTraits traits_of(const TerminalAnswers& first, const TerminalAnswers& kitty,
                         const TerminalEnvironment& environment);

// A cell's size in pixels: as answered, else the text area's (from the answer, else from the
// tty's own window size in pixels) over the cells, else 8x16; always a believed one.
PixelSize cell_size(const std::optional<PixelSize>& answered,
                    const std::optional<PixelSize>& window, int columns, int rows);

// Turns the keyboard enhancement on (escape keys reported without ambiguity, so that a lone
// Esc comes at once) and back to what it was.
constexpr std::string_view keyboard_protocol_on = "\x1b[>1u";
constexpr std::string_view keyboard_protocol_off = "\x1b[<u";

}  // namespace host::vt

// Cell diff encoder: cursor moves, minimal colour changes and UTF-8 glyphs of code page 866.
#include "host/vt/frame_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/machine/code_page_866.h"

namespace host::vt {

namespace {

void append_number(std::string& out, int32_t n) { out += std::to_string(n); }

// ANSI colour numbers count red, green, blue from bit 0; the PC counts blue, green, red.
int ansi_of(int pc_colour) {
    // Bits 0 and 2 change places and bit 1 stays: PC blue, 1, becomes ANSI 4, and PC brown, 6,
    // becomes ANSI 3.
    return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2);
}

// Appends bare parameters, without the escape or the final m, so that append_pen_change can join
// them with others. A colour takes five parameters in 24 bits, three in the 256-colour mode and
// one otherwise.
void append_colour(std::string& out, int32_t code, bool background, ColourMode mode) {
    if (mode == ColourMode::truecolor) {
        out += background ? "48;2;" : "38;2;";
        append_number(out, (code >> 16) & 0xFF);
        out.push_back(';');
        append_number(out, (code >> 8) & 0xFF);
        out.push_back(';');
        append_number(out, code & 0xFF);
        return;
    }
    if (mode == ColourMode::ansi256) {
        out += background ? "48;5;" : "38;5;";
        append_number(out, code);
        return;
    }
    // Bright colours are 60 above the normal ones: PC 12 as a foreground gives 30 + 60 + 1 = 91,
    // as a background 101. With 8 colours bit 3 adds nothing here, as pen_of_rgb has turned it
    // into bold.
    const int bright = (mode == ColourMode::ansi16 && (code & 8)) ? 60 : 0;
    append_number(out, (background ? 40 : 30) + bright + ansi_of(code & 7));
}

// mlterm takes at most ten parameters of a sequence and drops the rest (a full pen in 24 bits
// has eleven and more): the parameters go in as many sequences as that takes, each whole.
constexpr int most_parameters = 10;

// Brings the terminal from the pen in `state` to `pen` and records it there. A known pen costs
// only its differences; an unknown one is reset and stated whole.
void append_pen_change(std::string& out, const Pen& pen, TerminalState& state, ColourMode mode) {
    if (state.pen_known && state.pen == pen) return;
    std::string params;
    int count = 0;
    auto add = [&](auto&& append) {
        // Each group is built apart, so that its parameters can be counted before it is decided
        // which sequence takes it.
        std::string group;
        append(group);
        const int n = 1 + static_cast<int>(std::count(group.begin(), group.end(), ';'));
        // A 24-bit pen from unknown with bold counts 1 + 1 + 5 = 7 up to its foreground; the
        // background would make 12, so the first sequence is closed and the background opens a
        // second. A colour's own parameters are never divided between two.
        if (count > 0 && count + n > most_parameters) {
            out += "\x1b[" + params + "m";
            params.clear();
            count = 0;
        }
        if (!params.empty()) params.push_back(';');
        params += group;
        count += n;
    };
    if (!state.pen_known) {
        // The reset has to come first: it clears bold or blink left on by an unknown pen, and
        // would undo any parameter sent before it.
        add([](std::string& p) { p = "0"; });
        if (pen.bold) add([](std::string& p) { p = "1"; });
        if (pen.blink) add([](std::string& p) { p = "5"; });
        add([&](std::string& p) { append_colour(p, pen.foreground, false, mode); });
        add([&](std::string& p) { append_colour(p, pen.background, true, mode); });
    } else {
        const Pen& was = state.pen;
        // 22 and 25 end bold and blink alone, so the colours already set stay and need not be sent
        // again.
        if (pen.bold != was.bold) add([&](std::string& p) { p = pen.bold ? "1" : "22"; });
        if (pen.blink != was.blink) add([&](std::string& p) { p = pen.blink ? "5" : "25"; });
        if (pen.foreground != was.foreground)
            add([&](std::string& p) { append_colour(p, pen.foreground, false, mode); });
        if (pen.background != was.background)
            add([&](std::string& p) { append_colour(p, pen.background, true, mode); });
    }
    // There is at least one parameter here: the 0 of an unknown pen, or a field that differs,
    // since equal pens returned at the top. A sequence with none would mean a reset.
    out += "\x1b[";
    out += params;
    out.push_back('m');
    state.pen = pen;
    state.pen_known = true;
}

// The shortest way to the cell: a backspace or a relative move along the row where the cursor's
// place is known, else an absolute position.
void append_move(std::string& out, const TerminalState& state, int row, int column) {
    // Built first because its length is what a relative move has to beat. The terminal counts from
    // 1 and takes a missing column as 1, so the start of row 4 is "ESC [ 5 H".
    std::string absolute = "\x1b[";
    append_number(absolute, row + 1);
    if (column > 0) {
        absolute.push_back(';');
        append_number(absolute, column + 1);
    }
    absolute.push_back('H');
    if (state.row == row && state.column >= 0) {
        if (column == state.column - 1) {
            out.push_back('\b');
            return;
        }
        const int distance = column > state.column ? column - state.column : state.column - column;
        std::string relative = "\x1b[";
        // A missing count means 1, so a single step leaves it out.
        if (distance > 1) append_number(relative, distance);
        relative.push_back(column > state.column ? 'C' : 'D');
        // From column 10 to 15 on row 5, "ESC [ 5 C" is 4 bytes against 7 for "ESC [ 6 ; 16 H". At
        // equal length the absolute move is taken.
        if (relative.size() < absolute.size()) {
            out += relative;
            return;
        }
    }
    out += absolute;
}

}  // namespace

// COLORTERM is asked first and settles the matter if it names 24-bit colour; any other value
// leaves it to TERM. A null pointer counts as an empty string.
ColourMode colour_mode_from_environment(const char* colorterm, const char* term) {
    const std::string_view ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit") return ColourMode::truecolor;
    const std::string_view t = term ? term : "";
    // Tested before the prefixes below, so that a name such as linux-256color gets the larger
    // palette.
    if (t.ends_with("-256color") || t.ends_with("-256colour")) return ColourMode::ansi256;
    // The Linux console and the old terminal types brighten the foreground with bold only.
    if (t.empty() || t == "dumb" || t.starts_with("linux") || t.starts_with("vt") ||
        t.starts_with("ansi") || t.starts_with("cons")) {
        return ColourMode::ansi8;
    }
    return ColourMode::ansi16;
}

// The frame holds arrays of its own, so it can serve as `previous` after the display has changed.
TextFrame TextFrame::of(const pc::Display& display) {
    TextFrame f;
    f.cells = display.cells;
    f.palette = display.palette;
    f.blink_enabled = display.blink_enabled;
    return f;
}

namespace {

// Sums the squares over the three low bytes; the top byte is ignored. The largest result is 3 *
// 255 * 255 = 195075.
int64_t squared_distance(uint32_t a, uint32_t b) {
    int64_t d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // The cast makes the subtraction signed; in uint32_t a negative difference would wrap
        // round to a huge one.
        const int64_t diff = static_cast<int64_t>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        d += diff * diff;
    }
    return d;
}

}  // namespace

int nearest_pc_colour_rgb(uint32_t rgb, int meant) {
    static constexpr std::array<uint32_t, 16> standard_colours = [] {
        std::array<uint32_t, 16> colours{};
        for (size_t k = 0; k < colours.size(); ++k)
            colours[k] = pc::ega_rgb(pc::default_palette[k]);
        return colours;
    }();
    int best = 0;
    int64_t best_distance = -1;
    for (int k = 0; k < 16; ++k) {
        const int64_t d = squared_distance(rgb, standard_colours[static_cast<size_t>(k)]);
        // Black and blue are both 85 * 85 = 7225 from (0,0,85): black, met first, stays unless
        // `meant` is 1. Without a meant colour, -1 matches no k and the lowest number wins a tie.
        if (best_distance < 0 || d < best_distance || (d == best_distance && k == meant)) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

int meant_pc_colour(uint8_t value) {
    // A palette value has six bits: the low three and the high three each hold one bit of every
    // primary.
    value &= 0x3F;
    for (int k = 0; k < 16; ++k)
        if (pc::default_palette[static_cast<size_t>(k)] == value) return k;
    // Folds the high three bits onto the low three: 0x28 gives (0x28 | 5) & 7 = 5, magenta.
    return (value | value >> 3) & 7;
}

int nearest_palette_256(uint32_t rgb) {
    // The cube's six levels of each primary, and the ramp's 24 greys from 8 to 238.
    static constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
    // Each primary can be matched alone, because the squared distance is a sum over the three. On
    // a tie the lower level stays: 115 goes to 95, not 135.
    const auto nearest_level = [](int v) {
        size_t best = 0;
        for (size_t k = 1; k < levels.size(); ++k)
            if (std::abs(levels[k] - v) < std::abs(levels[best] - v)) best = k;
        return best;
    };
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    const size_t lr = nearest_level(r), lg = nearest_level(g), lb = nearest_level(b);
    const uint32_t cube = static_cast<uint32_t>(levels[lr] << 16 | levels[lg] << 8 | levels[lb]);
    // The cube starts at index 16, with red counting in 36s and green in 6s: (170,85,0) has levels
    // 3, 1 and 0, so 16 + 108 + 6 = 130.
    int best = 16 + static_cast<int>(36 * lr + 6 * lg + lb);
    int64_t best_distance = squared_distance(rgb, cube);
    for (int k = 0; k < 24; ++k) {
        const uint32_t level = static_cast<uint32_t>(8 + 10 * k);
        const int64_t d = squared_distance(rgb, level << 16 | level << 8 | level);
        // A grey must be strictly nearer than the cube's colour. For (85,85,85) the cube offers 95
        // at distance 300 and the ramp 88 at 27, so index 240 is taken; pure white stays with the
        // cube.
        if (d < best_distance) {
            best = 232 + k;
            best_distance = d;
        }
    }
    return best;
}

// The numbers in the pen mean something only in this mode, so it must be encoded with the same
// one. Blink is left off here; pen_of sets it afterwards.
Pen pen_of_rgb(uint32_t foreground, uint32_t background, ColourMode mode, int meant_foreground,
               int meant_background) {
    Pen pen;
    switch (mode) {
        case ColourMode::truecolor:
            pen.foreground = static_cast<int32_t>(foreground);
            pen.background = static_cast<int32_t>(background);
            break;
        case ColourMode::ansi256:
            pen.foreground = nearest_palette_256(foreground);
            pen.background = nearest_palette_256(background);
            break;
        case ColourMode::ansi16:
            pen.foreground = nearest_pc_colour_rgb(foreground, meant_foreground);
            pen.background = nearest_pc_colour_rgb(background, meant_background);
            break;
        case ColourMode::ansi8: {
            const int fg = nearest_pc_colour_rgb(foreground, meant_foreground);
            pen.foreground = fg & 7;
            // Only the foreground can be brightened by bold; a bright background falls back to its
            // normal hue.
            pen.bold = (fg & 8) != 0;
            pen.background = nearest_pc_colour_rgb(background, meant_background) & 7;
            break;
        }
    }
    return pen;
}

Pen pen_of(uint8_t attribute, const TextFrame& frame, ColourMode mode) {
    const pc::CellColours colours = pc::decode_attribute(attribute, frame.blink_enabled);
    const uint32_t foreground = pc::ega_rgb(frame.palette[colours.foreground]);
    const uint32_t background = pc::ega_rgb(frame.palette[colours.background]);
    Pen pen =
        pen_of_rgb(foreground, background, mode, meant_pc_colour(frame.palette[colours.foreground]),
                   meant_pc_colour(frame.palette[colours.background]));
    // One hue in two brightnesses, which many terminals show nearly alike: the character in
    // black on the light hues (green, cyan, brown and yellow, greys), else in white. Black's own
    // pair, dark grey on black, stays: every terminal tells those apart.
    const int hue = pen.background & 7;
    // The 24-bit colours are compared too: a character whose colour equals its background is
    // hidden on the PC and stays hidden here.
    if (mode == ColourMode::ansi16 && foreground != background &&
        pen.foreground != pen.background && (pen.foreground & 7) == hue && hue != 0) {
        // Light green on green, 10 on 2, becomes 0 on 2; light blue on blue, 9 on 1, becomes 15 on
        // 1.
        pen.foreground = hue == 2 || hue == 3 || hue == 6 || hue == 7 ? 0 : 15;
    }
    pen.blink = colours.blink;
    return pen;
}

void append_cell_pen(std::string& out, std::optional<Pen>& pen_was, char32_t symbol, uint32_t ink,
                     uint32_t paper, ColourMode mode, int meant_ink, int meant_paper) {
    Pen pen = pen_of_rgb(ink, paper, mode, meant_ink, meant_paper);
    if (symbol == U' ' && pen_was && pen_was->background == pen.background &&
        pen_was->blink == pen.blink) {
        // With the whole old pen taken over, the comparison below finds no change and a run of
        // blanks on the same paper sends nothing.
        pen = *pen_was;
    }
    // An empty `pen_was` differs from every pen, so the first cell always sends its rendition.
    if (pen != pen_was) {
        out += sgr_of(pen, mode);
        pen_was = pen;
    }
}

// A fresh state has no known pen, which makes append_pen_change state everything. In 24 bits that
// is 11 parameters or more, hence two sequences.
std::string sgr_of(const Pen& pen, ColourMode mode) {
    std::string out;
    TerminalState fresh;
    append_pen_change(out, pen, fresh, mode);
    return out;
}

namespace {

std::array<Pen, 256> pens_of(const TextFrame& frame, ColourMode mode) {
    std::array<Pen, 256> pens{};
    for (size_t attribute = 0; attribute < pens.size(); ++attribute)
        pens[attribute] = pen_of(static_cast<uint8_t>(attribute), frame, mode);
    return pens;
}

}  // namespace

// `previous` must be what the terminal shows, drawn in the same mode and with the same
// `left_out_row`, since unchanged cells are skipped and would otherwise stay in old colours or on
// old rows. `state` carries pen and cursor from one call to the next.
std::string encode_frame(const TextFrame* previous, const TextFrame& next, ColourMode mode,
                         TerminalState& state, const TerminalCharset* charset, int left_out_row) {
    std::string out;
    if (!previous) {
        // The rendition is reset before clearing, as many terminals fill a cleared screen with the
        // current background. The state then goes to unknown, so the first cell sends a full pen
        // and an absolute move.
        out += "\x1b[0m\x1b[H\x1b[2J";
        state = TerminalState{};
    }
    constexpr int columns = pc::text_memory::columns;
    // A pen a attribute, worked out once a frame: finding the nearest terminal colour is the
    // costly part, and a frame has at most 256 attributes but 2000 cells.
    const std::array<Pen, 256> pens = pens_of(next, mode);
    bool in_line_drawing = false;  // each frame ends in the terminal's own character set
    const bool same_colours = previous && previous->palette == next.palette &&
                              previous->blink_enabled == next.blink_enabled;
    std::array<Pen, 256> previous_pens{};
    if (previous && !same_colours) previous_pens = pens_of(*previous, mode);
    for (int i = 0; i < screen_cells; ++i) {
        const uint16_t cell = next.cells[static_cast<size_t>(i)];
        const Pen& pen = pens[cell >> 8];
        if (previous) {
            const uint16_t was = previous->cells[static_cast<size_t>(i)];
            // Under equal palettes and blinking, equal cells look equal. Otherwise the character
            // and the resulting pens are compared, so a palette change redraws only the cells
            // whose pen it alters.
            if (same_colours ? was == cell
                             : (was & 0xFF) == (cell & 0xFF) && previous_pens[was >> 8] == pen) {
                continue;
            }
        }
        const int screen_row = i / columns;
        if (screen_row == left_out_row) continue;
        const int row =
            left_out_row >= 0 && screen_row > left_out_row ? screen_row - 1 : screen_row;
        const int column = i % columns;
        // After a cell the cursor stands on the next column, so neighbouring changed cells go out
        // without a move between them.
        if (state.row != row || state.column != column) append_move(out, state, row, column);
        append_pen_change(out, pen, state, mode);
        const char32_t glyph = pc::cp866_to_unicode(static_cast<uint8_t>(cell & 0xFF));
        if (charset) {
            charset->append(out, glyph, in_line_drawing);
        } else {
            pc::append_utf8(out, glyph);
        }
        state.row = row;
        // At the last column the cursor stays put (or waits to wrap): its place is not known.
        state.column = column + 1 < columns ? column + 1 : -1;
        // With its place unknown, the next cell drawn gets an absolute move, even at the start of
        // the following row.
        if (state.column < 0) state.row = -1;
    }
    TerminalCharset::end_line_drawing(out, in_line_drawing);
    return out;
}

int editing_place(const TextFrame& frame) {
    // The whole attribute byte has to match: the same colours with the top bit set do not count.
    constexpr uint16_t cursor_attribute = 0x6E;
    for (size_t i = 0; i < frame.cells.size(); ++i) {
        if ((frame.cells[i] >> 8) == cursor_attribute) return static_cast<int>(i);
    }
    return -1;
}

int row_to_leave_out(const TextFrame& frame) {
    constexpr int columns = pc::text_memory::columns;
    constexpr int rows = pc::text_memory::rows;
    constexpr int preferred = rows - 4;
    const auto differing = [&](int a, int b) {
        int n = 0;
        for (int c = 0; c < columns; ++c)
            n += frame.cells[static_cast<size_t>(a * columns + c)] !=
                 frame.cells[static_cast<size_t>(b * columns + c)];
        return n;
    };
    int best = preferred;
    // More than any row can differ by, so the first row looked at always replaces the starting
    // value.
    int best_cost = columns + 1;
    // The first and last rows are never candidates, so each row tried has a neighbour on both
    // sides.
    for (int row = 1; row + 1 < rows; ++row) {
        // Cells count as different by character or attribute; a row equal to either neighbour
        // costs 0.
        const int cost = std::min(differing(row, row - 1), differing(row, row + 1));
        // Of two equally good rows equally far from the preferred one, the upper stays, as it was
        // met first.
        if (cost < best_cost ||
            (cost == best_cost && std::abs(row - preferred) < std::abs(best - preferred))) {
            best = row;
            best_cost = cost;
        }
    }
    return best;
}

}  // namespace host::vt

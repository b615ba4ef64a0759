// The terminal host's screen: raw modes, the ways in and out, the notices, and the painter that
// turns each new display into the fewest bytes.
#include "host/terminal/screen.h"

#include <algorithm>
#include <string>

#include "host/common/text.h"
#include "host/vt/kitty.h"
#include "host/vt/picture.h"
#include "host/vt/sixel.h"
#include "host/vt/terminal_check.h"
#include "i18n/messages.h"

namespace host::terminal {

namespace {

// What we drew is cleared first: a terminal without an alternate screen (GNU screen without
// "altscreen on") would otherwise keep it, with the shell's prompt in the middle of it.
constexpr std::string_view leave_sequence =
    "\x1b[0m\x1b[H\x1b[2J"
    "\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr std::string_view clear_screen = "\x1b[0m\x1b[H\x1b[2J";

// How many bytes of `line` fill at most `columns` cells, and how many cells they fill: a
// translation in UTF-8 is cut between characters, one in a single-byte code set anywhere.
struct Fit {
    size_t bytes;
    size_t cells;
};
Fit columns_fit(const std::string& line, size_t columns) {
    size_t cells = 0;
    size_t at = 0;
    while (at < line.size() && cells < columns) {
        // A character a cell; a byte that is not UTF-8 is one cell of its own.
        common::next_code_point(line, at);
        ++cells;
    }
    return Fit{at, cells};
}

}  // namespace

struct termios raw_modes(const struct termios& saved) {
    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

std::string leave_bytes(vt::ImageKind images, bool keyboard_protocol,
                        const vt::TerminalCharset& charset) {
    std::string bytes;
    if (images == vt::ImageKind::kitty) bytes += vt::kitty_delete_all();
    if (images == vt::ImageKind::sixel) bytes += vt::sixel_scrolling_on;
    if (keyboard_protocol) bytes += vt::keyboard_protocol_off;
    bytes += mouse_off;
    if (charset.has_line_drawing()) bytes += "\x1b(B";  // the terminal's own characters again
    bytes += leave_sequence;
    return bytes;
}

std::string size_notice(int columns, int rows) {
    std::string first =
        i18n::format("biorhythm needs a terminal of at least 80x%d (this one is %dx%d)",
                     fewest_rows, columns, rows);
    std::string second = i18n::tr("Esc quits; other keys wait until it is large enough");
    if (rows < 2) {
        first.insert(0, i18n::tr("Esc quits. "));
        second.clear();
    }
    for (std::string* line : {&first, &second}) {
        if (columns > 0) line->resize(columns_fit(*line, static_cast<size_t>(columns)).bytes);
    }
    return second.empty() ? first : first + "\r\n" + second;
}

std::string problem_notice(std::string_view text, int rows) {
    // Our words, perhaps translated, with the system's reason: only control bytes are escaped.
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            line += vt::printable(std::string_view(&c, 1));
        } else {
            line.push_back(c);
        }
    }
    const auto width = static_cast<size_t>(pc::text_memory::columns);
    const Fit fit = columns_fit(line, width);
    line.resize(fit.bytes);
    line.append(width - fit.cells, ' ');
    return std::string("\x1b[")
        .append(std::to_string(std::max(rows, 1)))
        .append(";1H\x1b[0;7m")
        .append(line)
        .append("\x1b[0m");
}

ScreenPainter::Paint ScreenPainter::paint(const pc::DisplaySource& source,
                                          const vt::DrawnTexts& texts, const Terminal& terminal,
                                          std::string_view notice) {
    const uint64_t generation = source.display_generation();
    if (!full_redraw_ && shown_generation_ == generation) return {};
    shown_generation_ = generation;
    const pc::Display display = source.display();
    std::string out;
    int place = -1;  // the text screen's editing place, where the terminal's cursor goes
    if (terminal.too_small) {
        if (notice_shown_) return {};
        out = clear_screen;
        if (terminal.images == vt::ImageKind::kitty) out += vt::kitty_delete_all();
        out += size_notice(terminal.columns, terminal.rows);
        notice_shown_ = true;
        have_text_ = false;
        have_graphics_ = false;
        return {out, true};
    }
    if (display.graphics) {
        const vt::IndexedImage image = vt::IndexedImage::of(display);
        const std::array<uint8_t, 16>& palette = display.palette;
        const bool changed = !have_graphics_ || full_redraw_ || palette != shown_palette_ ||
                             texts.version() != shown_texts_version_ ||
                             *image.pixels != shown_pixels_;
        if (!changed) return {};
        if (!have_graphics_ || full_redraw_) out += clear_screen;
        out += vt::encode_picture(image, texts,
                                  vt::PictureTarget{.kind = terminal.images,
                                                    .colours = terminal.colours,
                                                    .charset = *terminal.charset,
                                                    .columns = terminal.columns,
                                                    .rows = terminal.rows,
                                                    .area = terminal.area,
                                                    .cell_height = terminal.cell_height,
                                                    .last_row_taken = !notice.empty()});
        shown_texts_version_ = texts.version();
        shown_pixels_ = *image.pixels;
        shown_palette_ = palette;
        have_graphics_ = true;
        have_text_ = false;
        text_state_ = vt::TerminalState{};
    } else {
        const vt::TextFrame frame = vt::TextFrame::of(display);
        // One row short, the row whose loss hides least is left out; where that row moves, the
        // rows between move with it.
        const int left_out =
            terminal.rows < pc::text_memory::rows ? vt::row_to_leave_out(frame) : -1;
        const bool whole = !have_text_ || full_redraw_ || left_out != shown_left_out_;
        if (have_graphics_ && terminal.images == vt::ImageKind::kitty)
            out += vt::kitty_delete_all();
        out += vt::encode_frame(whole ? nullptr : &shown_text_, frame, terminal.colours,
                                text_state_, terminal.charset, left_out);
        shown_left_out_ = left_out;
        text_drawn_ = std::any_of(frame.cells.begin(), frame.cells.end(), [](uint16_t cell) {
            const uint8_t character = cell & 0xFF;
            return character != ' ' && character != 0;
        });
        shown_text_ = frame;
        place = editing_place(frame);
        if (place >= 0 && place / pc::text_memory::columns == left_out) place = -1;
        have_text_ = true;
        have_graphics_ = false;
    }
    full_redraw_ = false;
    if (!out.empty() && !notice.empty()) {
        out += problem_notice(notice, terminal.rows);
        text_state_ = vt::TerminalState{};  // the pen and the cursor are the notice's now
    }
    // The terminal's own cursor (hidden, as the PC shows none) rests on the field being edited,
    // so that a screen reader or a braille display that follows it follows the form.
    if (place >= 0) {
        constexpr int columns = pc::text_memory::columns;
        int row = place / columns;
        if (shown_left_out_ >= 0 && row > shown_left_out_) --row;
        const int column = place % columns;
        if (text_state_.row != row || text_state_.column != column) {
            out.append("\x1b[")
                .append(std::to_string(row + 1))
                .append(";")
                .append(std::to_string(column + 1))
                .append("H");
            text_state_.row = row;
            text_state_.column = column;
        }
    }
    return {out, false};
}

}  // namespace host::terminal

// Text page primitives writing straight into the Machine's colour text memory.
#include "textscreen/text_pages.h"

#include "platform/machine/code_page_866.h"
#include "textscreen/console.h"

namespace textscreen {

namespace {

// Both names serve the EGA information byte: a non-zero byte makes adapter_kind answer 4, and bit
// 0 of the same byte then tells show_page that the adapter drives a mono display.
constexpr uint8_t adapter_ega_or_better = 4;
constexpr uint8_t ega_mono_bit = 0x01;

uint8_t column_count(const pc::Machine& m) { return m.bios_byte(pc::bios_data::text_columns); }

// Pages lie a fixed number of 16-byte paragraphs apart: 0x100 (4096 bytes) normally, 0x80 (2048
// bytes) with 40 columns. The width is read from the BIOS data on every call, so a mode change
// moves all pages but 0.
uint16_t page_segment(const pc::Machine& m, int16_t page) {
    const uint16_t step = column_count(m) == 40 ? 0x80 : 0x100;
    return static_cast<uint16_t>(pc::text_memory::segment + static_cast<uint16_t>(page) * step);
}

// Two bytes per cell, character first and attribute second. At 80 columns row 1, column 2 gives
// 160 + 4 = 164. The sum wraps at 16 bits, so column -1 of row 1 gives 158, the last cell of row
// 0.
uint16_t cell_offset(const pc::Machine& m, int16_t row, int16_t column) {
    const uint16_t columns = column_count(m);
    return static_cast<uint16_t>(static_cast<uint16_t>(row) * columns * 2u +
                                 static_cast<uint16_t>(column) * 2u);
}

void put_char(pc::Machine& m, int16_t page, int16_t row, int16_t column, uint8_t character) {
    m.poke(page_segment(m, page), cell_offset(m, row, column), character);
}

// The two tables below fill this by position, so the order of the fields must match theirs.
struct FrameChars {
    uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};
constexpr FrameChars single_frame{pc::box::single_horizontal,  pc::box::single_vertical,
                                  pc::box::single_top_left,    pc::box::single_top_right,
                                  pc::box::single_bottom_left, pc::box::single_bottom_right};
constexpr FrameChars double_frame{pc::box::double_horizontal,  pc::box::double_vertical,
                                  pc::box::double_top_left,    pc::box::double_top_right,
                                  pc::box::double_bottom_left, pc::box::double_bottom_right};

void copy_bytes_to_page(pc::Machine& m, int16_t page, const uint8_t* bytes, uint16_t count) {
    const uint16_t segment = page_segment(m, page);
    for (uint16_t i = 0; i < count; ++i) m.poke(segment, i, bytes[i]);
}

}  // namespace

// A non-zero EGA information byte decides at once; the equipment byte is looked at only when it is
// zero.
uint8_t adapter_kind(pc::Machine& m) {
    if (m.bios_byte(pc::bios_data::ega_information) != 0) return adapter_ega_or_better;
    // The whole byte is compared, not a bit field of it.
    switch (m.bios_byte(pc::bios_data::equipment_low)) {
        case 1:
            return 3;
        case 10:
            return 2;
        case 11:
            return 1;
        default:
            return 0;
    }
}

// The field editors keep no text of their own: they read it back from the page through this.
uint8_t cell_char(pc::Machine& m, int16_t page, int16_t row, int16_t column) {
    return m.peek(page_segment(m, page), cell_offset(m, row, column));
}

void show_page(pc::Machine& m, int16_t page) {
    const uint8_t kind = adapter_kind(m);
    const bool mono = (kind == adapter_ega_or_better &&
                       (m.bios_byte(pc::bios_data::ega_information) & ega_mono_bit)) ||
                      kind == 1;
    const uint16_t port = mono ? pc::ports::crtc_index_mono : pc::ports::crtc_index_colour;
    // Page 0 keeps this zero; another page overwrites it below with its start counted in cells.
    m.poke_word(pc::bios_data::segment, pc::bios_data::shown_page_start, 0);
    uint16_t v = 0;
    if ((page & 0xFF) != 0) {
        // At 80 columns page 1 gives 2240, or 0x08C0. Its high byte alone means cell 0x0800 =
        // 2048, which is byte 4096, just where page_segment puts page 1. The added 240 (120 at 40
        // columns) lifts the high byte to that value.
        v = column_count(m) == 80 ? static_cast<uint16_t>(page * 2000 + 240)
                                  : static_cast<uint16_t>(page * 1000 + 120);
        m.poke_word(pc::bios_data::segment, pc::bios_data::shown_page_start, v);
    }
    // Register 0x0B is the cursor end register, not the start address low byte: only the high
    // byte of the start address moves, which lands on the page's first cell for pages 0..5.
    out_port(m, port, pc::crtc::cursor_end);
    out_port(m, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(v & 0xFF));
    out_port(m, port, pc::crtc::start_address_high);
    out_port(m, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(v >> 8));
}

void fill_cells(pc::Machine& m, int16_t page, int16_t row, int16_t column, int16_t height,
                int16_t width, int16_t attribute, int16_t character) {
    const uint16_t segment = page_segment(m, page);
    // Attribute in the high byte, character in the low one: 0x1E and 32 make 0x1E20. Higher bits
    // of either argument are dropped. A height or width of zero or less writes nothing.
    const uint16_t cell = static_cast<uint16_t>((attribute & 0xFF) << 8 | (character & 0xFF));
    for (int16_t r = 0; r < height; ++r)
        for (int16_t c = 0; c < width; ++c)
            m.poke_word(
                segment,
                cell_offset(m, static_cast<int16_t>(row + r), static_cast<int16_t>(column + c)),
                cell);
}

void fill_attr(pc::Machine& m, int16_t page, int16_t row, int16_t column, int16_t height,
               int16_t width, int16_t attribute) {
    const uint16_t segment = page_segment(m, page);
    for (int16_t r = 0; r < height; ++r)
        for (int16_t c = 0; c < width; ++c) {
            const uint16_t offset =
                cell_offset(m, static_cast<int16_t>(row + r), static_cast<int16_t>(column + c));
            // Only the odd byte of each cell is written, so the characters stay; the field editors
            // move their cursor highlight over the text this way.
            m.poke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(attribute));
        }
}

void set_palette_register(pc::Machine& m, int16_t index, int16_t value) {
    // Reading the status port resets the attribute controller to expect an index; without it the
    // next write could be taken as data.
    in_port(m, pc::ports::input_status_colour);
    // An index byte with bit 5 clear blanks the display while the register is loaded.
    out_port(m, pc::ports::attribute_controller, static_cast<uint8_t>(index));
    out_port(m, pc::ports::attribute_controller, static_cast<uint8_t>(value));
    in_port(m, pc::ports::input_status_colour);
    // An index with the enable bit set turns the display back on.
    out_port(m, pc::ports::attribute_controller, pc::attribute_controller::display_enable_bit);
}

void put_string(pc::Machine& m, int16_t page, int16_t row, int16_t column, const char* text) {
    // Offsets simply run on: past the end of a row is the start of the next one.
    const uint16_t segment = page_segment(m, page);
    uint16_t offset = cell_offset(m, row, column);
    for (const char* p = text; *p != '\0'; ++p) {
        m.poke(segment, offset, static_cast<uint8_t>(*p));
        // Steps over the attribute byte, so text takes on the colours already in its cells.
        offset = static_cast<uint16_t>(offset + 2);
    }
}

// Height and width are distances to the far edges, not sizes: row 5 with height 3 has its bottom
// line in row 8 and covers four rows. The inside is left untouched, and any style but single_line
// draws double lines.
void draw_frame(pc::Machine& m, int16_t page, int16_t style, int16_t row, int16_t column,
                int16_t height, int16_t width, int16_t attribute) {
    const FrameChars& f = style == frame_styles::single_line ? single_frame : double_frame;
    const auto bottom = static_cast<int16_t>(row + height);
    const auto right = static_cast<int16_t>(column + width);
    fill_attr(m, page, row, column, height, 1, attribute);
    fill_attr(m, page, row, column, 1, width, attribute);
    // One cell wider than the top fill, because no other fill reaches the bottom right corner.
    fill_attr(m, page, bottom, column, 1, static_cast<int16_t>(width + 1), attribute);
    fill_attr(m, page, row, right, height, 1, attribute);
    for (auto c = static_cast<int16_t>(column + 1); c < right; ++c) {
        put_char(m, page, row, c, f.horizontal);
        put_char(m, page, bottom, c, f.horizontal);
    }
    for (auto r = static_cast<int16_t>(row + 1); r < bottom; ++r) {
        put_char(m, page, r, column, f.vertical);
        put_char(m, page, r, right, f.vertical);
    }
    put_char(m, page, row, column, f.top_left);
    put_char(m, page, row, right, f.top_right);
    put_char(m, page, bottom, column, f.bottom_left);
    put_char(m, page, bottom, right, f.bottom_right);
}

// Copies 4000 bytes whatever the column count, so at 80 columns the 96 bytes behind the cells are
// not copied, unlike in save_page.
void copy_page(pc::Machine& m, int16_t source, int16_t destination) {
    constexpr uint16_t bytes = 2000 * 2;
    const uint16_t from = page_segment(m, source);
    const uint16_t to = page_segment(m, destination);
    // Ascending, byte by byte, so overlapping pages behave as the original string move did.
    for (uint16_t i = 0; i < bytes; ++i) m.poke(to, i, m.peek(from, i));
}

void save_page(pc::Machine& m, int16_t page, SavedPage& buffer) {
    const uint16_t segment = page_segment(m, page);
    for (uint16_t i = 0; i < buffer.size(); ++i) buffer[i] = m.peek(segment, i);
}

// The target may be another page than the one saved; all 4096 bytes are written back, attributes
// included.
void restore_page(pc::Machine& m, int16_t page, const SavedPage& buffer) {
    copy_bytes_to_page(m, page, buffer.data(), static_cast<uint16_t>(buffer.size()));
}

}  // namespace textscreen

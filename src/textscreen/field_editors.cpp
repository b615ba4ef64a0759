// The field editors: overwrite typing, Backspace and Delete, Ctrl moves, parse or copy at the end.
#include "textscreen/field_editors.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "textscreen/console.h"
#include "textscreen/text_pages.h"

namespace textscreen {

namespace {

constexpr uint8_t blank = 32;

struct FieldPlace {
    int16_t page;
    int16_t row;
    int16_t column;
    int16_t length;
    int16_t final_attribute;
    int16_t editing_attribute;
    int16_t cursor_attribute;
};
constexpr uint8_t minus = 45;

int16_t cell_column(const FieldPlace& f, int i) { return static_cast<int16_t>(f.column + i); }

uint8_t field_char(pc::Machine& m, const FieldPlace& f, int i) {
    return cell_char(m, f.page, f.row, cell_column(f, i));
}

void set_field_char(pc::Machine& m, const FieldPlace& f, int i, uint8_t c) {
    const char text[2] = {static_cast<char>(c), '\0'};
    put_string(m, f.page, f.row, cell_column(f, i), text);
}

void set_cell_attr(pc::Machine& m, const FieldPlace& f, int i, int16_t attribute) {
    fill_attr(m, f.page, f.row, cell_column(f, i), 1, 1, attribute);
}

void set_field_attr(pc::Machine& m, const FieldPlace& f, int16_t attribute) {
    fill_attr(m, f.page, f.row, f.column, 1, f.length, attribute);
}

// Removes the character at `from`: everything right of it moves one cell left and the last
// cell becomes a blank. Nothing past the field's end is read or written.
void remove_at(pc::Machine& m, const FieldPlace& f, int from) {
    for (int i = from; i < f.length - 1; ++i) set_field_char(m, f, i, field_char(m, f, i + 1));
    set_field_char(m, f, f.length - 1, blank);
}

enum class Accept { text, number, number_with_minus };

bool accepted(Accept kind, uint8_t key) {
    if (kind == Accept::text) return key >= 32;
    if (key == minus) return kind == Accept::number_with_minus;
    return key == ' ' || key == '+' || key == '.' || (key >= '0' && key <= '9') || key == 'e';
}

// The editing loop both editors share; returns the key that ended it.
uint8_t edit_field(pc::Machine& m, MouseState& mouse, const FieldPlace& f, Accept kind) {
    const int last = f.length - 1;
    int position = 0;
    set_field_attr(m, f, f.editing_attribute);
    for (;;) {
        set_cell_attr(m, f, position, f.cursor_attribute);
        const uint8_t key = read_key(m, mouse);
        set_cell_attr(m, f, position, f.editing_attribute);
        // The Ctrl state as it is now that the key has been taken, not when it was typed.
        const bool ctrl =
            (bios_byte(m, pc::bios_data::shift_flags) & pc::bios_data::shift_flag_ctrl) != 0;

        if (accepted(kind, key)) {
            set_field_char(m, f, position, key);
            if (position < last) ++position;
        } else if (key == key_codes::backspace) {
            if (position > 0) {
                remove_at(m, f, position - 1);
                --position;
            }
        } else if (key == 0) {
            const uint8_t scan = get_key(m);
            if (scan == scan_codes::del) {
                remove_at(m, f, position);
            } else if (ctrl && (scan == scan_codes::left || scan == scan_codes::ctrl_left)) {
                if (position > 0) --position;
            } else if (ctrl && (scan == scan_codes::right || scan == scan_codes::ctrl_right)) {
                if (position < last) ++position;
            } else if (ctrl && scan == scan_codes::ctrl_end) {
                position = last;
            } else if (ctrl && scan == scan_codes::ctrl_home) {
                position = 0;
            } else {
                unget_key(m, scan);
                return 0;
            }
        } else if (key == minus && kind == Accept::number) {
            // A minus where none is allowed is ignored.
        } else {
            return key;
        }
    }
}

}  // namespace

uint8_t edit_number(pc::Machine& m, MouseState& mouse, int16_t page, int16_t row, int16_t column,
                    int16_t length, int16_t final_attribute, int16_t editing_attribute,
                    int16_t cursor_attribute, int16_t allow_minus, int16_t& value, float& real) {
    const FieldPlace field{
        page, row, column, length, final_attribute, editing_attribute, cursor_attribute};
    const uint8_t key =
        edit_field(m, mouse, field, allow_minus != 0 ? Accept::number_with_minus : Accept::number);

    char text[number_parse_cells + 1];
    for (int i = 0; i < number_parse_cells; ++i) {
        text[i] = static_cast<char>(field_char(m, field, i));
    }
    text[number_parse_cells] = '\0';
    // Twelve cells can hold more digits than 16 bits take: a number beyond them saturates, so
    // it stays out of every range instead of wrapping into one.
    long parsed = 0;
    if (std::sscanf(text, " %ld", &parsed) == 1) {
        if (parsed > INT16_MAX) parsed = INT16_MAX;
        if (parsed < INT16_MIN) parsed = INT16_MIN;
        value = static_cast<int16_t>(parsed);
    }
    // strtof is what " %f" reads, with an overflow that is defined (HUGE_VALF).
    char* parse_end = nullptr;
    const float parsed_real = std::strtof(text, &parse_end);
    if (parse_end != text) real = parsed_real;

    set_field_attr(m, field, field.final_attribute);
    return key;
}

uint8_t edit_text(pc::Machine& m, MouseState& mouse, int16_t page, int16_t row, int16_t column,
                  int16_t length, int16_t final_attribute, int16_t editing_attribute,
                  int16_t cursor_attribute, char* buffer) {
    const FieldPlace field{
        page, row, column, length, final_attribute, editing_attribute, cursor_attribute};
    const uint8_t key = edit_field(m, mouse, field, Accept::text);
    set_field_attr(m, field, field.final_attribute);
    for (int i = 0; i < field.length; ++i) buffer[i] = static_cast<char>(field_char(m, field, i));
    return key;
}

}  // namespace textscreen

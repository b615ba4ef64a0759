// Line editors that edit a field in place on a text page: a number field and a text field.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "textscreen/key_source.h"

namespace textscreen {

// The number of cells the number parse reads from the field's first cell, whatever its length,
// so digits that stand right after a full field join the number.
constexpr int16_t number_parse_cells = 12;

// Edits digits, blank, "+", ".", "e" (and "-" when allow_minus is non-zero), then parses the
// parse cells with " %d" into `value` and with " %f" into `real`; a parse that finds no
// number leaves its target alone. Returns the key that ended editing; 0 means an extended key
// whose scan code was pushed back for the caller's next get_key.
// The field is `length` cells from (row, column) on `page`; it shows the editing attribute while
// edited, the cursor attribute at the editing position while a key is awaited, and the final
// attribute once editing has ended.
uint8_t edit_number(pc::Machine& m, MouseState& mouse, int16_t page, int16_t row, int16_t column,
                    int16_t length, int16_t final_attribute, int16_t editing_attribute,
                    int16_t cursor_attribute, int16_t allow_minus, int16_t& value, float& real);

// Edits any character from 32 to 255, then copies the field's length characters into
// buffer[0 .. length - 1] without a terminator. Returns as edit_number does (1..31 but 8, or 0).
uint8_t edit_text(pc::Machine& m, MouseState& mouse, int16_t page, int16_t row, int16_t column,
                  int16_t length, int16_t final_attribute, int16_t editing_attribute,
                  int16_t cursor_attribute, char* buffer);

}  // namespace textscreen

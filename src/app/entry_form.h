// The entry form on page 1 and the checks of a request with their error dialog.
#pragma once

#include <cstdint>

#include "app/focus.h"
#include "calendar/calendar.h"
#include "platform/machine/machine.h"

namespace app {

namespace form_attributes {
constexpr int16_t finished = 0x71;  // blue on light grey
constexpr int16_t editing = 0x4E;   // yellow on red
constexpr int16_t cursor = 0x6E;    // yellow on brown
}  // namespace form_attributes

namespace form_columns {
constexpr int16_t name = 15;
constexpr int16_t day = 12;
constexpr int16_t month = 21;
constexpr int16_t year = 29;
}  // namespace form_columns

constexpr int16_t name_length = 24;

namespace validation {
constexpr int16_t accepted = 0;
constexpr int16_t negative_period = 1;
constexpr int16_t before_birth = 2;
constexpr int16_t birth_month_overflow = 3;
constexpr int16_t start_month_overflow = 4;
constexpr int16_t end_month_overflow = 5;
constexpr int16_t longer_than_a_year = 6;
}  // namespace validation

// Draws the form's texts, boxes and colours on page 1; the fields have no drawing of their own.
void draw_form(pc::Machine& m);

// The six tests in order; each failing one writes its code over the one before, so the last
// failing test decides. 0 when the request is accepted.
int16_t check_request(const calendar::Date& birth, const calendar::Date& start,
                      const calendar::Date& end);

// The error dialog's message for a validation code 1..6 (empty for any other code).
const char* error_message(int16_t code);

// Page 2 as a copy of the form with the dialog box over it, made for every request.
void prepare_dialog_page(pc::Machine& m);

// The message of a refused request on the prepared page 2, shown until Space; then page 1.
// For a month-length error the focus goes to the day of the failing date (the date part is
// kept) and `field_column` to the day's column.
void show_error(pc::Machine& m, int16_t code, Focus& focus, int16_t& field_column);

}  // namespace app

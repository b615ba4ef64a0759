// The focus of the entry form, its movement by the arrow keys, and the help window.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace app {

// What each text page holds: the page shown during the report, the form, dialogs and help.
namespace pages {
constexpr int16_t report = 0;
constexpr int16_t form = 1;
constexpr int16_t dialog = 2;
}  // namespace pages

namespace form_rows {
constexpr int16_t name = 11;
constexpr int16_t birth = 14;
constexpr int16_t start = 17;
constexpr int16_t end = 19;
}  // namespace form_rows

namespace date_parts {
constexpr uint8_t day = 0;
constexpr uint8_t month = 1;
constexpr uint8_t year = 2;
}  // namespace date_parts

// The focused line and part of a date. The date part is kept while the focus is on the name
// line, so leaving that line up or down returns to the same part of a date.
struct Focus {
    int16_t field_row = form_rows::name;
    uint8_t date_part = date_parts::day;
};

// Up, Down, Left or Right (scan codes 72, 80, 75, 77); any other code changes nothing.
void move_focus(Focus& focus, uint8_t code);

// The help window over a copy of the form on page 2, until Space; then page 1 again.
void show_help(pc::Machine& m);

}  // namespace app

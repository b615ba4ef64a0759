// Focus movement over the ten positions of the form, and the help window.
#include "app/focus.h"

#include "textscreen/console.h"
#include "textscreen/text_pages.h"

namespace app {

namespace {

// Moves the focus around the form as a ring and shows the help window. Up and Down change only the
// row through row_above and row_below, while Left and Right step through the date parts and use
// the same two helpers to cross to a neighbouring line. The help borrows page 2, which the error
// dialog rebuilds before each use.
int16_t row_above(int16_t row) {
    switch (row) {
        case form_rows::name:
            return form_rows::end;
        case form_rows::end:
            return form_rows::start;
        case form_rows::start:
            return form_rows::birth;
        default:
            return form_rows::name;
    }
}

int16_t row_below(int16_t row) {
    switch (row) {
        case form_rows::name:
            return form_rows::birth;
        case form_rows::birth:
            return form_rows::start;
        case form_rows::start:
            return form_rows::end;
        default:
            return form_rows::name;
    }
}

// Text starts one column inside the 52-wide window, so a line may have at most 51 characters. The
// loop in show_help repeats the count of 14.
constexpr const char* help_lines[14] = {
    "    Cursor control realizes by moving with  help",
    " control keys <LEFT>,<RIGHT>,<UP>,<DOWN> or mouse.",
    " ",
    "    Enter of incorrect information doesn't make",
    " until enter of correct infotmation.",
    "                       ",
    "    Correction of data may make using control keys",
    " <DELETE>,<BACKSPACE>,<CTRL-LEFT>,<CTRL-RIGHT>.",
    "               ",
    "    After enter or correction of data press",
    "<ENTER>.",
    "      To exit to DOS press <ESC>.",
    " ",
    "      To continue press <SPASE>.",
};

}  // namespace

void move_focus(Focus& focus, uint8_t code) {
    // Tested separately because date_part keeps a remembered value on the name line, which Left
    // and Right must not step through.
    const bool on_name = focus.field_row == form_rows::name;
    switch (code) {
        case textscreen::scan_codes::up:
            focus.field_row = row_above(focus.field_row);
            break;
        case textscreen::scan_codes::down:
            focus.field_row = row_below(focus.field_row);
            break;
        case textscreen::scan_codes::left:
            if (on_name) {
                focus = {form_rows::end, date_parts::year};
            } else if (focus.date_part > date_parts::day) {
                --focus.date_part;
            } else {
                // From the birth day this lands on the name line with year remembered, so Down
                // then leads to the birth year.
                focus = {row_above(focus.field_row), date_parts::year};
            }
            break;
        case textscreen::scan_codes::right:
            if (on_name) {
                focus = {form_rows::birth, date_parts::day};
            } else if (focus.date_part < date_parts::year) {
                ++focus.date_part;
            } else {
                focus = {row_below(focus.field_row), date_parts::day};
            }
            break;
        default:
            break;
    }
}

void show_help(pc::Machine& m) {
    using namespace textscreen;
    copy_page(m, pages::form, pages::dialog);
    // Rows 4 to 19 leave one empty row above and below the text in rows 5 to 18.
    fill_cells(m, pages::dialog, 4, 15, 16, 52, 0x21, ' ');
    for (int16_t i = 0; i < 14; ++i) put_string(m, pages::dialog, 5 + i, 16, help_lines[i]);
    show_page(m, pages::dialog);
    // Only Space closes it; the mouse is not read meanwhile.
    while (get_key(m) != key_codes::space) {
    }
    show_page(m, pages::form);
}

}  // namespace app

// The entry form's drawing, the checks of a request and the error dialog.
#include "app/entry_form.h"

#include "i18n/messages.h"
#include "platform/machine/code_page_866.h"
#include "textscreen/console.h"
#include "textscreen/text_pages.h"

namespace app {

using namespace textscreen;

namespace {

// Paints the entry form, judges a finished request and explains a refusal. check_request yields a
// code that show_error and error_message both look up in one message table. prepare_dialog_page
// must run before show_error, which only writes text onto page 2. The form's own page is left
// untouched by the dialog, so closing it is a mere page switch.
constexpr int16_t blank = ' ';
// The gaps hold the input fields: drawn from column 8, the labels leave columns 12, 21 and 29
// free, which are form_columns day, month and year.
constexpr const char* date_labels = "Day:   Month:   Year:";

struct ErrorMessage {
    const char* text;
    int16_t column;
};

// Indexed by validation code 1..6. The dialog shows them as they are; marked, they are also in
// the catalogues for the command line's refusals, which are said in the user's language.
constexpr ErrorMessage error_messages[7] = {
    {"", 0},
    {i18n::marked("You want calculate negative time period"), 19},
    {i18n::marked("You want calculate time period before birthday"), 16},
    {i18n::marked("This month hasn't so many days"), 21},
    {i18n::marked("This month hasn't so many days"), 21},
    {i18n::marked("This month hasn't so many days"), 21},
    {i18n::marked("You want calculate time period more that one year"), 17},
};

}  // namespace

// Later calls paint over earlier ones, so order matters: background first, shadow before title
// box, and a row's base colour before its highlights.
void draw_form(pc::Machine& m) {
    constexpr int16_t p = pages::form;
    fill_cells(m, p, 0, 0, 25, 80, 0x79, blank);
    draw_frame(m, p, frame_styles::double_line, 0, 0, 24, 79, 0x70);
    fill_cells(m, p, 4, 12, 5, 59, 0x00, blank);  // shadow of the title box
    fill_cells(m, p, 3, 10, 5, 59, 0x1F, blank);  // title box
    draw_frame(m, p, frame_styles::double_line, 3, 10, 4, 58, 0x1F);
    put_string(m, p, 4, 25, "     B I O R I T H M S    ");
    put_string(m, p, 5, 25, "  B i o e n e r g e t i c ");
    put_string(m, p, 6, 25, "  s t a t e   o f   m e n ");
    put_string(m, p, 11, 5, "Your name:");
    put_string(m, p, 13, 5, "Your birthday:");
    fill_attr(m, p, 13, 0, 1, 79, 0x70);
    put_string(m, p, 13, 44, "Result file => \"bio.tab\"");
    // Column 44 plus the 15 characters before the opening quote gives 59.
    fill_attr(m, p, 13, 59, 1, 9, 0x7C);  // the quoted file name
    fill_attr(m, p, 16, 0, 1, 79, 0x70);
    put_string(m, p, 16, 3, "What is period to calculate your biorithms? (Max period is 1 year)");
    fill_attr(m, p, 16, 47, 1, 22, 0x7A);  // the bracketed words
    put_string(m, p, 14, 8, date_labels);
    put_string(m, p, 17, 8, date_labels);
    put_string(m, p, 19, 8, date_labels);
    put_string(m, p, 17, 2, "From");
    put_string(m, p, 19, 4, "to");
    fill_attr(m, p, 17, 2, 3, 4, 0x70);
    put_string(m, p, 23, 33, "Help: F1");
    fill_attr(m, p, 23, 33, 1, 15, 0x7A);
}

// Equal start and end are refused, but a start on the birthday passes. An impossible date still
// gets a number (31 April counts as 1 May), so the comparisons work before the month lengths are
// tested.
int16_t check_request(const calendar::Date& birth, const calendar::Date& start,
                      const calendar::Date& end) {
    const int32_t birth_number = calendar::day_number(birth);
    const int32_t start_number = calendar::day_number(start);
    const int32_t end_number = calendar::day_number(end);
    int16_t code = validation::accepted;
    if (start_number >= end_number) code = validation::negative_period;
    if (birth_number > start_number) code = validation::before_birth;
    if (calendar::month_overflow(birth) == 1) code = validation::birth_month_overflow;
    if (calendar::month_overflow(start) == 1) code = validation::start_month_overflow;
    if (calendar::month_overflow(end) == 1) code = validation::end_month_overflow;
    // A difference of exactly 366 passes: from 1.1.2001, 2.1.2002 is accepted and 3.1.2002
    // refused. Being last, this code hides a month-length error, and the focus then stays put.
    if (end_number - start_number > 366) code = validation::longer_than_a_year;
    return code;
}

const char* error_message(int16_t code) {
    // Guards the table index; the empty text for 0 is what refusal_of reads as acceptance.
    if (code < validation::negative_period || code > validation::longer_than_a_year) return "";
    return error_messages[code].text;
}

void prepare_dialog_page(pc::Machine& m) {
    // Copying the whole form also wipes an earlier message or the help window from page 2.
    copy_page(m, pages::form, pages::dialog);
    fill_cells(m, pages::dialog, 4, 12, 3, 55, pc::box::double_horizontal, blank);
}

void show_error(pc::Machine& m, int16_t code, Focus& focus, int16_t& field_column) {
    if (code < validation::negative_period || code > validation::longer_than_a_year) return;
    const ErrorMessage& message = error_messages[code];
    put_string(m, pages::dialog, 5, message.column, message.text);
    switch (code) {
        case validation::birth_month_overflow:
            focus.field_row = form_rows::birth;
            // focus.date_part is not touched, so it may name another part than the column until
            // the caller derives the column from it again.
            field_column = form_columns::day;
            break;
        case validation::start_month_overflow:
            focus.field_row = form_rows::start;
            field_column = form_columns::day;
            break;
        case validation::end_month_overflow:
            focus.field_row = form_rows::end;
            field_column = form_columns::day;
            break;
        default:
            break;
    }
    put_string(m, pages::dialog, 7, 22, " To continue press <SPASE>");
    show_page(m, pages::dialog);
    while (get_key(m) != key_codes::space) {
    }
    show_page(m, pages::form);
}

}  // namespace app

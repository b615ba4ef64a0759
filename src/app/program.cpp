// The entry function: opening picture, entry form, result file, and the loop over requests.
#include "app/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/entry_form.h"
#include "app/focus.h"
#include "app/make_report.h"
#include "app/result_file.h"
#include "calendar/calendar.h"
#include "i18n/messages.h"
#include "i18n/problem.h"
#include "pictures/opening_picture.h"
#include "platform/graph/graph.h"
#include "platform/pcx/pcx.h"
#include "report/series.h"
#include "textscreen/console.h"
#include "textscreen/field_editors.h"
#include "textscreen/key_source.h"
#include "textscreen/text_pages.h"

namespace app {

namespace {

// Closes the result file at the end of the run; reports that did not all reach the file turn
// the status into 1, or into the status of the signal that ended the wait for them.
int finish(pc::Machine& machine, ResultFile& result, int status) {
    const std::string problem = result.close();
    if (!problem.empty()) {
        machine.write_stderr(problem);
        if (const std::optional<int> ending = result.interrupted_by()) {
            status = *ending;
        } else if (status == 0) {
            status = 1;
        }
    }
    return status;
}

bool in_range(int16_t value, int16_t low, int16_t high) { return value >= low && value <= high; }

int16_t column_of(uint8_t date_part) {
    switch (date_part) {
        case date_parts::month:
            return form_columns::month;
        case date_parts::year:
            return form_columns::year;
        default:
            return form_columns::day;
    }
}

// The whole run; returns the exit status. `result` is owned by the caller so that it is
// closed even when the run is ended from below.
int run(pc::Machine& machine, ResultFile& result, graph::Observer* observer) {
    using namespace textscreen;
    graph::Graphics bgi(machine);
    bgi.set_observer(observer);
    pcx::DisplayKit kit(machine);
    MouseState mouse;
    report::MonthLengths month_lengths;

    Focus focus;  // the name line, with the day as the remembered date part
    pictures::show_opening_picture(machine, bgi, kit);
    draw_form(machine);
    int16_t field_column = form_columns::day;
    if (!result.open()) {
        machine.write_stderr(i18n::problem_line(
            ResultFile::file_problem(i18n::marked("cannot create \"%s\": %s"), result.error())));
        return i18n::exit_status::failed;
    }

    // Never-entered date parts hold 1.1.1900, inside every range, so no request can carry a
    // month or year the calendar tables cannot take. The entered value starts at 0: leaving a
    // date field before anything was typed in any of them keeps the focus there.
    calendar::Date birth;
    calendar::Date start;
    calendar::Date end;
    int16_t entered = 0;
    float entered_real = 0;
    char name[name_length + 1];
    std::memset(name, ' ', name_length);
    name[name_length] = '\0';

    show_page(machine, pages::form);
    for (;;) {
        uint8_t key;
        if (focus.field_row == form_rows::name) {
            key = edit_text(machine, mouse, pages::form, form_rows::name, form_columns::name,
                            name_length, form_attributes::finished, form_attributes::editing,
                            form_attributes::cursor, name);
            name[name_length] = '\0';
        } else {
            const int16_t length = field_column == form_columns::year ? 4 : 2;
            key = edit_number(machine, mouse, pages::form, focus.field_row, field_column, length,
                              form_attributes::finished, form_attributes::editing,
                              form_attributes::cursor, 1, entered, entered_real);
        }

        if (key == key_codes::escape) {
            const int status = finish(machine, result, 0);
            show_page(machine, pages::report);
            return status;
        }

        if (focus.field_row != form_rows::name) {
            calendar::Date& date = focus.field_row == form_rows::birth   ? birth
                                   : focus.field_row == form_rows::start ? start
                                                                         : end;
            bool valid;
            if (field_column == form_columns::day) {
                date.day = entered;
                valid = in_range(entered, calendar::date_limits::min_day,
                                 calendar::date_limits::max_day);
            } else if (field_column == form_columns::month) {
                date.month = entered;
                valid = in_range(entered, calendar::date_limits::min_month,
                                 calendar::date_limits::max_month);
            } else {
                date.year = entered;
                valid = in_range(entered, calendar::date_limits::min_year,
                                 calendar::date_limits::max_year);
            }
            if (!valid) {
                // The key only restarts the field. The scan code of an extended key is
                // dropped: left pending, it would come back as the next key read, where a
                // scan code such as Alt+]'s 27 reads as Esc.
                if (key == 0) get_key(machine);
                continue;
            }
        }

        if (key == 0) {
            key = get_key(machine);
            if (key == scan_codes::f1) {
                show_help(machine);
            } else if (key == scan_codes::up || key == scan_codes::down ||
                       key == scan_codes::left || key == scan_codes::right) {
                move_focus(focus, key);
            }
        }
        field_column = column_of(focus.date_part);

        if (key != key_codes::enter) continue;
        const int16_t code = check_request(birth, start, end);
        prepare_dialog_page(machine);
        if (code != validation::accepted) {
            show_error(machine, code, focus, field_column);
            continue;
        }
        SavedPage saved_form;
        save_page(machine, pages::form, saved_form);
        show_page(machine, pages::report);
        make_report(machine, bgi, month_lengths, name, birth, start, end, result);
        result.check_name();
        restore_page(machine, pages::form, saved_form);
        show_page(machine, pages::form);
    }
}

}  // namespace

int run_program(pc::Machine& machine, graph::Observer* observer) {
    ResultFile result(machine);
    try {
        return run(machine, result, observer);
    } catch (const pc::ProgramExit& exit) {
        // The run is over: closing the file must not wait for it any more.
        machine.end_run_at_next_wait(exit.status);
        return finish(machine, result, exit.status);
    }
}

int run_to_exit_status(pc::Machine& machine, graph::Observer* observer, std::string& error) {
    try {
        return run_program(machine, observer);
    } catch (const pc::ProgramExit& exit) {
        return exit.status;
    } catch (const std::exception& failure) {
        error = i18n::problem_line(failure.what());
    } catch (...) {
        error = i18n::problem_line(i18n::tr("internal error"));
    }
    return i18n::exit_status::internal;
}

}  // namespace app

// The web page host: canvas, key and pointer events, asynchronous waits (emscripten only).
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "host/web/page_frame.h"
#include "host/web/web_keys.h"
#include "platform/machine/hardware.h"
#include "platform/machine/rasterizer.h"

namespace host::web {

namespace {

// One input event as the page hands it over; page.js writes this layout.
struct PageEvent {
    // One of the page_events values. page_next_event also returns it, so the event loop reads its
    // end from the return value and not from this field.
    int32_t kind;
    uint32_t modifiers;  // page_modifiers bits
    double x;            // pointer position in picture pixels
    double y;
    // Each text is cut to 31 bytes and a terminating zero, the 32 that stringToUTF8 is allowed.
    char code[32];  // KeyboardEvent.code and .key, UTF-8
    char key[32];
};
// page_next_event writes at these offsets as plain numbers: 4 + 4 = 8, then 16, 24 and 24 + 32 =
// 56. A field moved or resized here must be changed there too.
static_assert(offsetof(PageEvent, x) == 8 && offsetof(PageEvent, y) == 16 &&
              offsetof(PageEvent, code) == 24 && offsetof(PageEvent, key) == 56);

namespace page_events {
// Stands for an empty queue, so no real event may use it: take_page_events would stop there.
constexpr int32_t none = 0;
constexpr int32_t key = 1;
constexpr int32_t modifiers = 2;
constexpr int32_t pointer_move = 3;
constexpr int32_t pointer_leave = 4;
constexpr int32_t left_press = 5;
}  // namespace page_events

namespace output_streams {
constexpr int standard_output = 1;
constexpr int standard_error = 2;
}  // namespace output_streams

// The page's side of the seam is Module.page in page.js.

EM_JS(int, page_next_event, (PageEvent * out), {
    const e = Module.page.nextEvent();
    if (!e) return 0;
    HEAP32[out >> 2] = e.kind;
    HEAPU32[(out + 4) >> 2] = e.modifiers || 0;
    HEAPF64[(out + 8) >> 3] = e.x || 0;
    HEAPF64[(out + 16) >> 3] = e.y || 0;
    stringToUTF8(e.code || "", out + 24, 32);
    stringToUTF8(e.key || "", out + 56, 32);
    return e.kind;
});

// Resolves at the page's next input event or after timeout_ms (never, when negative).
EM_ASYNC_JS(void, page_sleep, (double timeout_ms), { await Module.page.sleep(timeout_ms); });

// The rows from `first` (`count` of them, perhaps none) of a width x height picture.
EM_JS(void, page_draw, (const uint8_t* rows, int width, int height, int first, int count), {
    Module.page.draw(HEAPU8.subarray(rows, rows + width * count * 4), width, height, first, count);
});

// slice copies, so the page may keep the bytes after the caller's text is gone. The length goes
// along because a string_view need not end in a zero.
EM_JS(void, page_output, (int stream, const char* text, int length),
      { Module.page.output(stream, HEAPU8.slice(text, text + length)); });

// Decoded here as UTF-8, unlike the other texts, which reach the page as raw bytes.
EM_JS(void, page_problem, (const char* text, int length),
      { Module.page.problem(new TextDecoder().decode(HEAPU8.slice(text, text + length))); });

// The pointer is a byte address while HEAPU16 counts 16-bit units, hence the shift; count is in
// cells, not bytes.
EM_JS(void, page_show_text_screen, (const uint16_t* cells, int count),
      { Module.page.showTextScreen(HEAPU16.slice(cells >> 1, (cells >> 1) + count)); });

// Left undecoded because the lines are in code page 866, not UTF-8.
EM_JS(void, page_show_picture_texts, (const char* text, int length),
      { Module.page.showPictureTexts(HEAPU8.slice(text, text + length)); });

EM_JS(void, page_files_may_have_changed, (), { Module.page.filesMayHaveChanged(); });
EM_JS(void, page_run_started, (), { Module.page.runStarted(); });
EM_JS(void, page_run_ended, (int status), { Module.page.runEnded(status); });
EM_ASYNC_JS(void, page_wait_for_new_run, (), { await Module.page.newRunRequested(); });

}  // namespace

int64_t WebHost::now_ms() { return static_cast<int64_t>(emscripten_get_now()); }

void WebHost::present(const pc::DisplaySource& source, int64_t now) {
    const uint64_t generation = source.display_generation();
    if (!shown_.out_of_date(generation, now)) return;
    const bool visible = pc::blink_phase_visible(now);
    const pc::Display display = source.display();
    pc::rasterize(display, visible, pixels_);
    // Only the rows that changed cross to the page: a key in a field is a row of cells.
    const std::optional<ChangedRows> rows = update_rgba(pixels_, pc::ega::width, rgba_);
    const ChangedRows drawn = rows.value_or(ChangedRows{});
    page_draw(rgba_.data() + static_cast<size_t>(drawn.first) * pc::ega::width * 4, pc::ega::width,
              pc::ega::height, drawn.first, drawn.count);
    if (!shown_.shows(generation)) mirror(display);
    shown_.drawn(generation, display.has_blinking_cells(), visible);
}

// Gives the page the display's content as data beside the pixels: the cells in text mode, the
// drawn texts in graphics mode.
void WebHost::mirror(const pc::Display& display) {
    if (!display.graphics) {
        page_show_text_screen(display.cells.data(), static_cast<int>(display.cells.size()));
        return;
    }
    std::string lines;
    for (const std::string& line : picture_texts_.lines()) {
        // lines() returns no empty line, so an empty string here means the first one. With no
        // texts at all the empty result is still sent.
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    page_show_picture_texts(lines.data(), static_cast<int>(lines.size()));
}

// Drains the page's queue. Shift flags go straight to the input; keys, motion and presses collect
// in feed_ until wait delivers them.
void WebHost::take_page_events(pc::InputSide& input) {
    PageEvent e{};
    while (page_next_event(&e) != page_events::none) {
        const bool ctrl = (e.modifiers & page_modifiers::ctrl) != 0;
        switch (e.kind) {
            case page_events::key:
                input.set_shift_flags(shift_flags_of_modifiers(e.modifiers), page_shift_flags_mask);
                // A key without an entry is dropped, but the modifiers it carried have already
                // been taken over.
                if (const auto entry = key_entry_of_dom_event(e.code, e.key, e.modifiers)) {
                    feed_.add_key(*entry);
                }
                break;
            case page_events::modifiers:
                input.set_shift_flags(shift_flags_of_modifiers(e.modifiers), page_shift_flags_mask);
                break;
            case page_events::pointer_move: {
                const common::PointerMeter::Motion motion = pointer_.move_to(e.x, e.y);
                if (motion.dx != 0 || motion.dy != 0) feed_.add_motion(motion.dx, motion.dy, ctrl);
                break;
            }
            case page_events::pointer_leave:
                pointer_.leave();
                break;
            case page_events::left_press:
                feed_.add_left_press(ctrl);
                break;
            default:
                break;
        }
    }
}

// Each round draws, flushes, takes events and only then decides whether to return, so even a
// deadline already past gets one drawing and one look at the input.
void WebHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                   std::optional<int64_t> deadline_ms) {
    for (;;) {
        const int64_t now = now_ms();
        present(display, now);
        // The program writes its reports through a buffered stream and closes it only when it
        // ends; flushed here, each report reaches the page (and its saved copy) once made.
        std::fflush(nullptr);
        // Must follow the flush, or the page would look at files that still lack the buffered
        // text.
        page_files_may_have_changed();
        take_page_events(input);
        // Tested before the deadline, so input that is already there is delivered even when time
        // is up.
        if (feed_.deliver(input)) return;
        if (deadline_ms && now >= *deadline_ms) return;
        const std::optional<int64_t> wake = shown_.wake_ms(deadline_ms, now);
        // A negative time means sleeping until the next input event, so a wake time already past
        // is raised to 0. With now at 990 and a wake at 1000 it sleeps 10 ms, then the loop tests
        // everything afresh.
        page_sleep(wake ? static_cast<double>(std::max<int64_t>(*wake - now, 0)) : -1.0);
    }
}

void WebHost::write_stdout(std::string_view text) {
    page_output(output_streams::standard_output, text.data(), static_cast<int>(text.size()));
}

void WebHost::write_stderr(std::string_view text) {
    page_output(output_streams::standard_error, text.data(), static_cast<int>(text.size()));
}

void WebHost::tell_problem(std::string_view text) {
    page_problem(text.data(), static_cast<int>(text.size()));
}

// Drops what the previous run left: undelivered input, the pointer's last position and the record
// of the shown frame, so that the new run's first frame is drawn whatever its generation.
void WebHost::run_started() {
    feed_.clear();
    pointer_.leave();
    shown_.forget();
    page_run_started();
}

// Draws once more, as the display may have changed since the last wait. The page hears of the end
// last, when the final picture and the flushed files are in place.
void WebHost::run_ended(const pc::DisplaySource& display, int status) {
    present(display, now_ms());
    std::fflush(nullptr);
    page_files_may_have_changed();
    page_run_ended(status);
}

void WebHost::wait_for_new_run() { page_wait_for_new_run(); }

}  // namespace host::web

// The scripted host: one script step per wait for input, virtual time for timed waits.
#include "host/scripted/scripted_host.h"

#include <algorithm>

namespace host::scripted {

std::string ShownScreen::row_text(int row) const {
    std::string s;
    for (int c = 0; c < pc::text_memory::columns; ++c)
        s.push_back(static_cast<char>(char_at(row, c)));
    return s;
}

// With graphics the result borrows this snapshot's pixels, so the snapshot must outlive it.
pc::Display ShownScreen::display() const {
    pc::Display d;
    d.graphics = graphics;
    d.blink_enabled = blink_enabled;
    d.cells = cells;
    if (graphics) d.surface = &pixels;
    d.palette = palette;
    for (size_t i = 0; i < palette.size(); ++i) d.palette_rgb[i] = pc::ega_rgb(palette[i]);
    return d;
}

// Copies everything, so later drawing does not change it. `step` stays -1 until record() sets it.
ShownScreen snapshot(const pc::DisplaySource& source, int64_t at_ms) {
    const pc::Display display = source.display();
    ShownScreen s;
    s.at_ms = at_ms;
    s.graphics = display.graphics;
    s.cells = display.cells;
    s.palette = display.palette;
    s.blink_enabled = display.blink_enabled;
    if (s.graphics && display.surface) s.pixels = *display.surface;
    return s;
}

ScriptedHost& ScriptedHost::key(uint16_t word, bool ctrl) {
    steps_.push_back(Step{.kind = Step::Kind::key, .key = {word, ctrl}});
    return *this;
}

ScriptedHost& ScriptedHost::type(std::string_view text) {
    // Without the cast a signed char would spread its sign into the scan code: 0xE0 would become
    // the word 0xFFE0.
    for (char c : text) key(static_cast<uint8_t>(c));
    return *this;
}

ScriptedHost& ScriptedHost::extended(uint8_t scan_code, bool ctrl) {
    return key(static_cast<uint16_t>(scan_code << 8), ctrl);
}

ScriptedHost& ScriptedHost::motion(int dx, int dy, std::optional<bool> ctrl) {
    steps_.push_back(Step{.kind = Step::Kind::motion, .dx = dx, .dy = dy, .ctrl = ctrl});
    return *this;
}

ScriptedHost& ScriptedHost::presses(int count) {
    steps_.push_back(Step{.kind = Step::Kind::presses, .count = count});
    return *this;
}

ScriptedHost& ScriptedHost::pause_ms(int64_t ms) {
    // `count` holds milliseconds for a pause and a number of presses for presses().
    steps_.push_back(Step{.kind = Step::Kind::pause, .count = ms});
    return *this;
}

const ShownScreen& ScriptedHost::last_shown() const {
    if (shown_.empty()) throw std::logic_error("nothing has been shown yet");
    return shown_.back();
}

// Timed waits are recorded as -1, and so is the wait that finds the script empty; neither matches
// a real step number.
const ShownScreen& ScriptedHost::shown_at_step(int step) const {
    for (const ShownScreen& s : shown_) {
        if (s.step == step) return s;
    }
    throw std::logic_error("no wait delivered step " + std::to_string(step));
}

void ScriptedHost::record(const pc::DisplaySource& display, int step) {
    shown_.push_back(snapshot(display, clock_ms_));
    shown_.back().step = step;
}

void ScriptedHost::wait(const pc::DisplaySource& display, pc::InputSide& input,
                        std::optional<int64_t> deadline_ms) {
    if (deadline_ms) {
        record(display, -1);
        // A timed wait only lets scripted time pass; input is given when the program asks.
        if (!steps_.empty() && steps_.front().kind == Step::Kind::pause) {
            Step& pause = steps_.front();
            // A pause of 100 ms and a deadline 30 ms away advance the clock by 30 and leave 70 at
            // the front for the next wait. A deadline already past advances it by 0.
            const int64_t step =
                std::min(pause.count, std::max<int64_t>(*deadline_ms - clock_ms_, 0));
            clock_ms_ += step;
            pause.count -= step;
            // A pause used up here does not raise steps_delivered_, so step numbers count only
            // what untimed waits delivered.
            if (pause.count <= 0) steps_.pop_front();
        } else {
            // With no pause in front the whole wait passes at once; the maximum keeps the clock
            // from running backwards.
            clock_ms_ = std::max(clock_ms_, *deadline_ms);
        }
        return;
    }
    // Recorded before the step is taken, so the screen is the one the program showed while asking.
    // An empty script still leaves its last screen for last_shown() before the throw.
    record(display, steps_.empty() ? -1 : steps_delivered_);
    if (steps_.empty()) throw ScriptEnded();
    // A copy, since pop_front() destroys the element.
    const Step step = steps_.front();
    steps_.pop_front();
    ++steps_delivered_;
    switch (step.kind) {
        case Step::Kind::key:
            if (!input.push_key(step.key)) throw std::logic_error("keyboard buffer full");
            break;
        case Step::Kind::motion:
            input.add_mouse_motion(step.dx, step.dy, step.ctrl);
            break;
        case Step::Kind::presses:
            input.add_left_presses(static_cast<int>(step.count));
            break;
        case Step::Kind::pause:
            // Here a pause passes in full and the wait returns without any input.
            clock_ms_ += step.count;
            break;
    }
}

}  // namespace host::scripted

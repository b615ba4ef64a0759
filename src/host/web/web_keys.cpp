// Browser key events as the PC's key words, through the platform's key table.
#include "host/web/web_keys.h"

#include "host/common/text.h"
#include "platform/machine/code_page_866.h"
#include "platform/machine/keyboard.h"

namespace host {

namespace {

struct CodeRow {
    std::string_view code;
    uint8_t make_code;
};

// KeyboardEvent.code names the key's position on a US keyboard; the PC's set 1 make codes of
// the same positions (the grey editing keys share the keypad's codes, as the BIOS gives them).
constexpr CodeRow code_rows[] = {
    {"Escape", 0x01},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"KeyQ", 0x10},
    {"KeyW", 0x11},
    {"KeyE", 0x12},
    {"KeyR", 0x13},
    {"KeyT", 0x14},
    {"KeyY", 0x15},
    {"KeyU", 0x16},
    {"KeyI", 0x17},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"KeyA", 0x1E},
    {"KeyS", 0x1F},
    {"KeyD", 0x20},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"Backslash", 0x2B},
    {"KeyZ", 0x2C},
    {"KeyX", 0x2D},
    {"KeyC", 0x2E},
    {"KeyV", 0x2F},
    {"KeyB", 0x30},
    {"KeyN", 0x31},
    {"KeyM", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"NumpadMultiply", 0x37},
    {"Space", 0x39},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},
    {"F11", 0x57},
    {"F12", 0x58},
    {"NumpadEnter", 0x1C},
    {"NumpadDivide", 0x35},
    {"Home", 0x47},
    {"ArrowUp", 0x48},
    {"PageUp", 0x49},
    {"ArrowLeft", 0x4B},
    {"ArrowRight", 0x4D},
    {"End", 0x4F},
    {"ArrowDown", 0x50},
    {"PageDown", 0x51},
    {"Insert", 0x52},
    {"Delete", 0x53},
    {"NumpadEqual", 0x0D},
};

// The code point of a string holding exactly one UTF-8 encoded character.
std::optional<char32_t> single_code_point(std::string_view s) {
    const common::Utf8Sequence sequence = common::utf8_sequence(s);
    if (sequence.length != s.size()) return std::nullopt;
    return sequence.code_point;
}

pc::keyboard::Modifiers modifiers_of(uint32_t m) {
    return pc::keyboard::Modifiers{
        .shift = (m & (page_modifiers::left_shift | page_modifiers::right_shift)) != 0,
        .ctrl = (m & page_modifiers::ctrl) != 0,
        .alt = (m & page_modifiers::alt) != 0};
}

}  // namespace

uint8_t make_code_of_dom_code(std::string_view code) {
    for (const CodeRow& row : code_rows) {
        if (row.code == code) return row.make_code;
    }
    return 0;
}

std::optional<uint8_t> character_of_dom_key(std::string_view key) {
    const std::optional<char32_t> point = single_code_point(key);
    if (!point) return std::nullopt;
    // Printable ASCII is the page's own lower half; control characters are never typed as
    // KeyboardEvent.key (the keys that send them have names).
    if (*point >= 0x20 && *point < 0x7F) return static_cast<uint8_t>(*point);
    if (*point < 0x80) return std::nullopt;
    return pc::unicode_to_cp866(*point);
}

std::optional<pc::KeyEntry> key_entry_of_dom_event(std::string_view code, std::string_view key,
                                                   uint32_t modifiers) {
    const pc::keyboard::Modifiers m = modifiers_of(modifiers);
    const std::optional<uint8_t> typed = character_of_dom_key(key);
    if (const uint8_t make_code = make_code_of_dom_code(code)) {
        return pc::keyboard::physical_key_entry(make_code, m, typed);
    }
    // A key the PC keyboard lacks, or an event without a position (an on-screen keyboard):
    // the key that types the character on the PC.
    if (!typed) return std::nullopt;
    return pc::keyboard::character_entry(*typed, m);
}

uint8_t shift_flags_of_modifiers(uint32_t m) {
    namespace bits = pc::keyboard::shift_flags;
    uint8_t flags = 0;
    if (m & page_modifiers::left_shift) flags |= bits::left_shift;
    if (m & page_modifiers::right_shift) flags |= bits::right_shift;
    if (m & page_modifiers::alt) flags |= bits::alt;
    if (m & page_modifiers::caps_lock) flags |= bits::caps_lock;
    if (m & page_modifiers::num_lock) flags |= bits::num_lock;
    if (m & page_modifiers::scroll_lock) flags |= bits::scroll_lock;
    return flags;
}

}  // namespace host

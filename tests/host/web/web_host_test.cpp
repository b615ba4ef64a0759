// The web page host's own logic, natively: browser key events as BIOS key words, the picture as
// the canvas's bytes with the rows that changed, the opening picture as the rasterizer draws it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "golden.h"
#include "host/scripted/scripted_host.h"
#include "host/web/page_frame.h"
#include "host/web/picture_texts.h"
#include "host/web/web_keys.h"
#include "key_words.h"
#include "platform/machine/hardware.h"
#include "platform/machine/machine.h"
#include "platform/machine/rasterizer.h"
#include "temp_folder.h"
#include "utf8_cases.h"

namespace {

namespace mods = host::web::page_modifiers;

using test_support::describe;

TEST(WebKeys, KeyboardEventsAsKeyWords) {
    struct Case {
        const char* code;
        const char* key;
        uint32_t modifiers;
        const char* word;
    };
    const std::vector<Case> cases = {
        {"KeyA", "a", 0, "1e61"},
        {"KeyA", "A", mods::left_shift, "1e41"},
        {"KeyA", "A", mods::caps_lock, "1e41"},           // the layout typed it capital
        {"KeyB", "\xD0\xB8", 0, "30a8"},                  // и on a Russian layout
        {"KeyQ", "\xD0\x99", mods::right_shift, "1089"},  // Й
        {"Backquote", "\xD1\x91", 0, "29f1"},             // ё
        {"Digit1", "1", 0, "0231"},
        {"Digit1", "!", mods::left_shift, "0221"},
        {"Space", " ", 0, "3920"},
        {"Enter", "Enter", 0, "1c0d"},
        {"NumpadEnter", "Enter", 0, "1c0d"},
        {"Escape", "Escape", 0, "011b"},
        {"Backspace", "Backspace", 0, "0e08"},
        {"Tab", "Tab", 0, "0f09"},
        {"Tab", "Tab", mods::left_shift, "0f00"},
        {"F1", "F1", 0, "3b00"},
        {"F1", "F1", mods::right_shift, "5400"},
        {"F10", "F10", mods::alt, "7100"},
        {"F12", "F12", 0, "8600"},
        {"ArrowUp", "ArrowUp", 0, "4800"},
        {"ArrowLeft", "ArrowLeft", mods::ctrl, "7300c"},
        {"Home", "Home", 0, "4700"},
        {"Delete", "Delete", 0, "5300"},
        {"Numpad7", "7", mods::num_lock, "4737"},  // Num Lock on: the digit
        {"Numpad7", "Home", 0, "4700"},            // off: the editing key
        {"NumpadDecimal", ".", mods::num_lock, "532e"},
        {"NumpadSubtract", "-", 0, "4a2d"},
        {"NumpadDivide", "/", 0, "352f"},
        {"IntlBackslash", "\\", 0, "565c"},
        {"KeyC", "c", mods::ctrl, "2e03c"},
        {"KeyD", "d", mods::alt, "2000"},
        {"Quote", "Dead", 0, "-"},  // a dead key waits for the next one
        {"ShiftLeft", "Shift", mods::left_shift, "-"},
        {"ControlLeft", "Control", mods::ctrl, "-"},
        {"AltLeft", "Alt", mods::alt, "-"},
        {"CapsLock", "CapsLock", mods::caps_lock, "-"},
        {"MetaLeft", "Meta", 0, "-"},
        {"", "\xD1\x91", 0, "29f1"},  // no position: the key that types it
        {"", "z", 0, "2c7a"},
        {"", "\xE2\x82\xAC", 0, "-"},  // € is not on the code page
        {"Unidentified", "Unidentified", 0, "-"},
        {"KeyE", "\xE2\x82\xAC", 0, "-"},  // a layout's € on a letter key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(host::web::key_entry_of_dom_event(c.code, c.key, c.modifiers)), c.word)
            << c.code << " " << c.key;
    }
}

TEST(WebKeys, KeyValuesAsCodePageCharacters) {
    struct Case {
        const char* key;
        int character;  // -1 none
    };
    const std::vector<Case> cases = {
        {"a", 'a'},         {"~", '~'},
        {" ", ' '},         {"\xD0\x90", 0x80},  // А
        {"\xD1\x8F", 0xEF},                      // я
        {"\xD0\x81", 0xF0},                      // Ё
        {"", -1},           {"Enter", -1},
        {"ab", -1},         {"\x7F", -1},
        {"\xD0", -1},                                  // cut short
        {"\xD0\x90x", -1},  {"\xF0\x9F\x98\x80", -1},  // an emoji
        {"\xFF", -1},
    };
    for (const Case& c : cases) {
        const std::optional<uint8_t> got = host::web::character_of_dom_key(c.key);
        EXPECT_EQ(got ? *got : -1, c.character) << c.key;
    }
}

TEST(WebKeys, Utf8BoundaryCasesTypeWhatEveryHostTypes) {
    for (const test_support::Utf8Case& c : test_support::utf8_cases()) {
        const std::optional<uint8_t> got = host::web::character_of_dom_key(c.bytes);
        const std::string typed = got ? std::string(1, static_cast<char>(*got)) : "";
        EXPECT_EQ(typed, c.typed) << c.what;
        // A key value is one character: bytes that are more are no key's.
        EXPECT_FALSE(host::web::character_of_dom_key(c.bytes + "x")) << c.what;
    }
}

TEST(WebKeys, ModifierStateAsShiftFlags) {
    struct Case {
        uint32_t modifiers;
        uint8_t flags;
    };
    const std::vector<Case> cases = {
        {0, 0x00},
        {mods::left_shift, 0x02},
        {mods::right_shift, 0x01},
        {mods::left_shift | mods::right_shift, 0x03},
        {mods::ctrl, 0x00},  // Ctrl travels with each key and report
        {mods::alt, 0x08},
        {mods::scroll_lock, 0x10},
        {mods::num_lock, 0x20},
        {mods::caps_lock | mods::ctrl | mods::alt, 0x48},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::web::shift_flags_of_modifiers(c.modifiers), c.flags) << c.modifiers;
        EXPECT_EQ(
            host::web::shift_flags_of_modifiers(c.modifiers) & ~host::web::page_shift_flags_mask,
            0);
    }
    EXPECT_EQ(host::web::page_shift_flags_mask & pc::bios_data::shift_flag_ctrl, 0);
}

// The picture as the canvas's bytes, and the rows the page must draw again: none when nothing
// changed, the span from the first to the last changed row, all of them the first time.
TEST(WebPictures, RgbaBytesAndTheRowsThatChanged) {
    constexpr int width = 3;
    constexpr int rows = 5;
    const std::vector<uint32_t> start(width * rows, 0x102030);
    const auto with = [&](std::vector<std::pair<int, uint32_t>> changes) {
        std::vector<uint32_t> pixels = start;
        for (const auto& [at, colour] : changes) pixels[at] = colour;
        return pixels;
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> next;
        std::optional<host::web::ChangedRows> rows;
    };
    const std::vector<Case> cases = {
        {"the same picture", start, std::nullopt},
        {"one pixel of the middle row", with({{7, 0xFFFFFF}}), host::web::ChangedRows{2, 1}},
        {"the first and the last row", with({{0, 0x1}, {14, 0x1}}), host::web::ChangedRows{0, 5}},
        {"rows 1 and 3, row 2 as it was", with({{3, 0xAA0000}, {11, 0xAA}}),
         host::web::ChangedRows{1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgba;
        ASSERT_EQ(host::web::update_rgba(start, width, rgba), (host::web::ChangedRows{0, rows}));
        EXPECT_EQ(host::web::update_rgba(c.next, width, rgba), c.rows) << c.what;
        ASSERT_EQ(rgba.size(), c.next.size() * 4);
        for (size_t i = 0; i < c.next.size(); ++i) {
            const uint32_t p = c.next[i];
            const std::vector<uint8_t> bytes(rgba.begin() + 4 * i, rgba.begin() + 4 * i + 4);
            EXPECT_EQ(bytes, (std::vector<uint8_t>{static_cast<uint8_t>(p >> 16),
                                                   static_cast<uint8_t>(p >> 8),
                                                   static_cast<uint8_t>(p), 0xFF}))
                << c.what << ", pixel " << i;
        }
    }
}

// The page's first picture, compared with the canvas by the end-to-end test.
TEST(WebPictures, OpeningPictureAsTheRasterizerDrawsIt) {
    namespace fs = std::filesystem;
    test_support::TempFolder folder("web_pictures");
    fs::copy_file(fs::path(BIORHYTHM_BINARY_DIR) / "first.ecr", folder.path() / "first.ecr");
    folder.enter();

    host::scripted::ScriptedHost h;
    h.type("\x1b");
    pc::Machine machine(pc::Machine::Options{.mouse_driver = true, .ega_adapter = true});
    machine.set_host(&h);
    EXPECT_EQ(app::run_program(machine), 0);

    ASSERT_FALSE(h.shown().empty());
    const host::scripted::ShownScreen& opening = h.shown().front();
    ASSERT_TRUE(opening.graphics);
    test_support::RgbImage image{pc::ega::width, pc::ega::height, {}};
    pc::rasterize(opening.display(), true, image.pixels);
    const std::string problem = test_support::compare_with_golden(
        test_support::golden_path("display", "opening_picture.png"), image);
    EXPECT_TRUE(problem.empty()) << problem;
}

// The picture's texts as the page offers them in words: the worked example's chart, as
// lines read from top to bottom, taken the moment the chart is left.
TEST(WebPictures, TheChartsTextsAsLines) {
    namespace fs = std::filesystem;
    test_support::TempFolder folder("web_chart_texts");
    folder.enter();

    struct LinesAtClose final : graph::Observer {
        host::web::PictureTexts texts;
        std::vector<std::vector<std::string>> shown;
        void on_call(const graph::Call& call) override {
            if (call.operation == graph::Operation::closegraph) shown.push_back(texts.lines());
            texts.on_call(call);
        }
    } observer;

    constexpr uint8_t right = 77;
    host::scripted::ScriptedHost h;
    h.type("John Smith");
    for (const char* part : {"1", "1", "1960", "29", "1", "1991", "3", "2", "1991"}) {
        h.extended(right).type(part);
    }
    h.type("\r").type(" ").type("\x1b");
    pc::Machine machine(pc::Machine::Options{.mouse_driver = true, .ega_adapter = true});
    machine.set_host(&h);
    EXPECT_EQ(app::run_program(machine, &observer), 0);

    // The opening picture (no file here, so none drawn) and the chart.
    ASSERT_FALSE(observer.shown.empty());
    const std::vector<std::string>& lines = observer.shown.back();
    const std::vector<std::string> expected = {
        "<< BIORITHMS >>",
        "John Smith",
        "To 29.1.1991 you live 11351 days",
        "+100%",
        "February",
        "31 2",
        "30 1 3 DAY",
        "January",
        "-100%",
        "Intellectual circle( 33 days)",
        "Emotional circle( 28 days) Life's tonus",
        "Physical circle( 23 days)",
        "Press <SPASE> to continue",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(observer.texts.lines().empty()) << "the texts outlast their picture";
}

}  // namespace

// The window's picture of the monitor: what changes when it blinks, and the pictures of
// the form and the chart pixel for pixel against the monitor's goldens.
#include "host/raster/picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "golden.h"
#include "platform/machine/hardware.h"
#include "scenario.h"

namespace {

using host::raster::Picture;
using host::raster::Rect;

// A monitor whose display the test sets.
class FakeMonitor : public pc::DisplaySource {
  public:
    uint64_t display_generation() const override { return d.generation; }
    pc::Display display() const override { return d; }
    pc::Display d;
};

FakeMonitor text_with_blinking_cell() {
    FakeMonitor m;
    for (auto& cell : m.d.cells) cell = 0x1F20;  // white on blue, blank
    m.d.cells[3 * 80 + 10] = 0x9F41;             // a blinking A at row 3, column 10
    m.d.cells[3 * 80 + 11] = 0x9F20;             // a blinking blank: nothing to blink
    m.d.palette_rgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    m.d.generation = 1;
    return m;
}

// White pixels of the cell at this row and column.
int ink_in_cell(const Picture& picture, int row, int column) {
    int ink = 0;
    for (int y = row * 14; y < row * 14 + 14; ++y) {
        for (int x = column * 8; x < column * 8 + 8; ++x) {
            ink += picture.pixels()[static_cast<size_t>(y * 640 + x)] == 0xFFFFFF;
        }
    }
    return ink;
}

TEST(WindowPicture, BlinkPhasesRedrawOnlyTheBlinkingCell) {
    FakeMonitor m = text_with_blinking_cell();
    Picture picture;
    EXPECT_EQ(picture.update(m, 0), (Rect{0, 0, 640, 350}));
    EXPECT_TRUE(picture.blinking());
    EXPECT_GT(ink_in_cell(picture, 3, 10), 10) << "the A is shown in the first half period";
    EXPECT_FALSE(picture.update(m, 100));
    const std::optional<Rect> hidden = picture.update(m, 267);
    ASSERT_TRUE(hidden);
    // Only inside the A's cell.
    EXPECT_GE(hidden->x, 80);
    EXPECT_LE(hidden->x + hidden->w, 88);
    EXPECT_GE(hidden->y, 42);
    EXPECT_LE(hidden->y + hidden->h, 56);
    EXPECT_EQ(ink_in_cell(picture, 3, 10), 0);
    EXPECT_FALSE(picture.update(m, 400));
    EXPECT_TRUE(picture.update(m, 534));
    EXPECT_GT(ink_in_cell(picture, 3, 10), 10);
    const std::vector<uint32_t> a_shown = picture.pixels();
    EXPECT_EQ(picture.update(m, 801), hidden);
    EXPECT_EQ(ink_in_cell(picture, 3, 10), 0);
    EXPECT_TRUE(picture.update(m, 1068));
    EXPECT_EQ(picture.pixels(), a_shown);

    // The program writes another letter there: the phases drawn before are not reused.
    m.d.cells[3 * 80 + 10] = 0x9F42;  // B
    ++m.d.generation;
    ASSERT_TRUE(picture.update(m, 1100));
    const std::vector<uint32_t> b_shown = picture.pixels();
    EXPECT_NE(b_shown, a_shown);
    ASSERT_TRUE(picture.update(m, 1335));
    EXPECT_EQ(ink_in_cell(picture, 3, 10), 0);
    ASSERT_TRUE(picture.update(m, 1602));
    EXPECT_EQ(picture.pixels(), b_shown);
}

TEST(WindowPicture, WithBlinkOffNothingChangesUntilTheDisplayDoes) {
    FakeMonitor m = text_with_blinking_cell();
    m.d.blink_enabled = false;  // bit 7 is the background's intensity instead
    Picture picture;
    ASSERT_TRUE(picture.update(m, 0));
    EXPECT_FALSE(picture.blinking());
    EXPECT_EQ(picture.pixels()[static_cast<size_t>(3 * 14 * 640 + 80)], 0x5555FFu);
    EXPECT_FALSE(picture.update(m, 267));
    EXPECT_FALSE(picture.update(m, 10000));
    // A new generation showing the same picture draws nothing either.
    ++m.d.generation;
    EXPECT_FALSE(picture.update(m, 10001));
    // A new border colour is a change of everything.
    m.d.overscan_rgb = 0xAAAAAA;
    ++m.d.generation;
    EXPECT_EQ(picture.update(m, 10002), (Rect{0, 0, 640, 350}));
    EXPECT_EQ(picture.border_rgb(), 0xAAAAAAu);
}

// The window draws the form and the chart exactly as the monitor's goldens show them.
using WindowGoldens = scenario::Run;

void expect_window_picture(const std::string& name, const host::scripted::ShownScreen& screen) {
    struct Shown : pc::DisplaySource {
        explicit Shown(const host::scripted::ShownScreen& s) : screen(s) {}
        uint64_t display_generation() const override { return 1; }
        pc::Display display() const override { return screen.display(); }
        const host::scripted::ShownScreen& screen;
    } shown(screen);
    Picture picture;
    ASSERT_TRUE(picture.update(shown, 0));
    const test_support::RgbImage image{pc::ega::width, pc::ega::height, picture.pixels()};
    const std::string problem =
        test_support::compare_with_golden(scenario::golden_path("display", name).string(), image);
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(WindowGoldens, FormAndChartOfTheWorkedExample) {
    request("John Smith", {1, 1, 1960}, {29, 1, 1991}, {3, 2, 1991});
    enter();
    const int chart = mark();
    type(" ");
    const int back = mark();
    esc();
    ASSERT_EQ(run(), 0);
    expect_window_picture("chart_29jan_3feb_1991.png", at(chart));
    expect_window_picture("form_worked_example.png", at(back));
}

}  // namespace

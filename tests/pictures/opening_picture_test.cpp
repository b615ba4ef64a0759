// The opening picture on an emulated PC: what is shown for how long, and the ways it fails.
#include "pictures/opening_picture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "logged_graphics.h"
#include "platform/pcx/pcx_writer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the test in a fresh working folder, since the picture is read from the current one.
class InTempFolder : public ::testing::Test {
  protected:
    // The folder is entered before the test body runs, so the relative name used by write_picture
    // and the lookup by the code under test meet in the same place.
    InTempFolder() { folder_.enter(); }

    static void write_picture(const std::vector<uint8_t>& bytes) {
        std::ofstream out("first.ecr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Keeps the names and drops the arguments, so a comparison with a full list checks both the
    // order of the library calls and that no others were made.
    static std::vector<std::string> operations(const test_support::LoggedGraphics& bgi) {
        std::vector<std::string> names;
        for (const graph::Call& call : bgi.calls())
            names.push_back(graph::operation_name(call.operation));
        return names;
    }

    // Every snapshot taken while the program waited, which is the four-second pause.
    static void expect_one_pause_of_four_seconds(host::scripted::ScriptedHost& h) {
        // The size is asserted first because front() on an empty list is undefined.
        ASSERT_EQ(h.shown().size(), 1u);
        // The scripted clock starts at 0, so a snapshot at 0 ms and an end at 4000 ms leave the
        // whole time to this one pause.
        EXPECT_EQ(h.shown().front().at_ms, 0);
        EXPECT_EQ(h.now_ms(), 4000);
    }

    test_support::TempFolder folder_{"opening_picture"};
};

// An emulated PC with the graphics library and the PCX kit, as the program owns them.
struct Rig {
    explicit Rig(pc::Machine::Options options = {}) : m(options), bgi(m), kit(m) { m.set_host(&h); }
    void show() { pictures::show_opening_picture(m, bgi, kit); }

    // The library and the kit are built over m, so m must be declared before them. The tests
    // unpack a Rig by position as m, h, bgi, kit, so a new or moved field has to be followed in
    // those bindings.
    pc::Machine m;
    host::scripted::ScriptedHost h;
    test_support::LoggedGraphics bgi;
    pcx::DisplayKit kit;
};

constexpr int picture_width = 200;
constexpr int picture_height = 100;

// Colour 0 of the file is bright red, so a dark blue colour 0 on screen is the program's own.
std::array<uint32_t, 16> file_palette() {
    std::array<uint32_t, 16> rgb{};
    rgb[0] = 0xFF5555;
    // Runs from 60 for colour 1 down to 4 for colour 15, within the 6-bit range of EGA colour
    // values; the tests expect the same numbers back in the palette.
    for (int i = 1; i < 16; ++i)
        rgb[static_cast<size_t>(i)] = pc::ega_rgb(static_cast<uint8_t>(64 - i * 4));
    return rgb;
}

// Squares of 10 by 10 pixels whose colour grows along both axes and wraps at 16: x 150, y 30 gives
// (15 + 3) % 16 = 2. The list runs row by row, so pixel (x, y) sits at y * picture_width + x.
std::vector<uint8_t> picture_indexes() {
    std::vector<uint8_t> indexes;
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x)
            indexes.push_back(static_cast<uint8_t>((x / 10 + y / 10) % 16));
    return indexes;
}

TEST_F(InTempFolder, PictureIsShownFourSecondsWithColourZeroDarkBlue) {
    const std::vector<uint8_t> indexes = picture_indexes();
    write_picture(pcx::encode_pcx16(indexes, picture_width, picture_height, file_palette()));
    Rig rig;
    auto& [m, h, bgi, kit] = rig;

    rig.show();

    expect_one_pause_of_four_seconds(h);
    const host::scripted::ShownScreen& pause = h.shown().front();
    ASSERT_TRUE(pause.graphics);
    // The file's own colour 0 is bright red, so 0x08 shows that its entry did not win over the
    // program's.
    EXPECT_EQ(pause.palette[0], 0x08);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(pause.palette[static_cast<size_t>(i)], 64 - i * 4) << i;
    int wrong = 0;
    for (int y = 0; y < pc::ega::height; ++y)
        for (int x = 0; x < pc::ega::width; ++x) {
            // The picture lies at the top left corner; the rest of the screen must stay colour 0.
            const bool inside = x < picture_width && y < picture_height;
            const uint8_t expected =
                inside ? indexes[static_cast<size_t>(y * picture_width + x)] : 0;
            // Mismatches are summed, so a shifted picture gives one failure instead of thousands.
            if (pause.pixels[static_cast<size_t>(y * pc::ega::width + x)] != expected) ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    EXPECT_EQ(m.video_mode(), pc::video_modes::text_80x25_colour);
    EXPECT_EQ(kit.display_type(), pcx::display_ega_640x350x16);
    EXPECT_EQ(operations(bgi), (std::vector<std::string>{"initgraph", "closegraph"}));
    EXPECT_EQ(bgi.calls().front().arguments, (std::vector<int>{3, 1}));
    EXPECT_EQ(bgi.calls().front().text, " ");
}

TEST_F(InTempFolder, MissingPictureGivesFourSecondsOfDarkBlue) {
    // No picture is written first, so the fresh folder has no first.ecr to read.
    Rig rig;
    auto& [m, h, bgi, kit] = rig;

    rig.show();

    expect_one_pause_of_four_seconds(h);
    const host::scripted::ShownScreen& pause = h.shown().front();
    ASSERT_TRUE(pause.graphics);
    EXPECT_EQ(pause.palette[0], 0x08);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(pause.palette[static_cast<size_t>(i)],
                  pc::default_palette[static_cast<size_t>(i)]);
    // The dark blue comes from palette entry 0; the border register keeps 0.
    EXPECT_EQ(m.attribute_register(pc::attribute_controller::overscan), 0);
    EXPECT_EQ(std::count(pause.pixels.begin(), pause.pixels.end(), 0),
              pc::ega::width * pc::ega::height);
    EXPECT_EQ(pc::ega_rgb(pause.palette[0]), 0x000055u);
    EXPECT_FALSE(m.in_graphics_mode());
    EXPECT_EQ(operations(bgi), (std::vector<std::string>{"initgraph", "closegraph"}));
}

TEST_F(InTempFolder, FileThatIsNotPcxLendsOnlyItsPalette) {
    std::vector<uint8_t> file =
        pcx::encode_pcx16(picture_indexes(), picture_width, picture_height, file_palette());
    // A PCX file begins with 0x0A. Changing that one byte spoils the signature and leaves the
    // palette bytes as they were.
    file[0] = 0x0B;
    write_picture(file);
    Rig rig;
    auto& [m, h, bgi, kit] = rig;

    rig.show();

    expect_one_pause_of_four_seconds(h);
    const host::scripted::ShownScreen& pause = h.shown().front();
    EXPECT_EQ(pause.palette[0], 0x08);
    // 36, the value file_palette gives colour 7, so the palette was taken although no pixel was
    // drawn.
    EXPECT_EQ(pause.palette[7], 64 - 7 * 4);
    EXPECT_EQ(std::count(pause.pixels.begin(), pause.pixels.end(), 0),
              pc::ega::width * pc::ega::height);
}

TEST_F(InTempFolder, WithoutAnAdapterThereIsNoPictureAndNoPause) {
    write_picture(
        pcx::encode_pcx16(picture_indexes(), picture_width, picture_height, file_palette()));
    // A valid picture is in place, so the missing pause can be put down to the adapter alone.
    Rig rig(pc::Machine::Options{.ega_adapter = false});
    auto& [m, h, bgi, kit] = rig;
    // A structured binding is passed by an init-capture: clang 14 cannot capture one directly.
    const std::array<uint8_t, 16> palette_before = [&machine = m] {
        // Read before the picture is attempted, to be compared entry by entry afterwards.
        std::array<uint8_t, 16> p{};
        for (uint8_t i = 0; i < 16; ++i) p[i] = machine.palette_value(i);
        return p;
    }();

    rig.show();

    EXPECT_TRUE(h.shown().empty());
    EXPECT_EQ(h.now_ms(), 0);
    EXPECT_EQ(m.video_mode(), pc::video_modes::text_80x25_colour);
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(m.palette_value(i), palette_before[i]);
    EXPECT_EQ(operations(bgi), (std::vector<std::string>{"initgraph"}));  // no closegraph
    // The kit reports the EGA display type even though graphics mode was not entered.
    EXPECT_EQ(kit.display_type(), pcx::display_ega_640x350x16);
}

}  // namespace

// The picture's terminal bytes stay bounded whatever size the terminal claims.
#include "host/vt/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace host::vt {
namespace {

// Noise in all sixteen colours: the most a picture can cost, every cell a change of pen.
std::vector<uint8_t> noise() {
    std::vector<uint8_t> pixels(640 * 350);
    uint32_t seed = 7;
    for (uint8_t& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<uint8_t>(seed >> 28);
    }
    return pixels;
}

IndexedImage image_of(const std::vector<uint8_t>& pixels) {
    IndexedImage image;
    image.width = 640;
    image.height = 350;
    image.pixels = &pixels;
    for (uint32_t c = 0; c < 16; ++c) image.rgb[c] = c * 0x0F0A05u;
    return image;
}

// The raster size a sixel image declares ("1;1;width;height after its introducer).
PixelSize sixel_size(const std::string& bytes) {
    PixelSize size;
    const size_t at = bytes.find("\"1;1;");
    if (at != std::string::npos)
        std::sscanf(bytes.c_str() + at, "\"1;1;%d;%d", &size.width, &size.height);
    return size;
}

TEST(Picture, HostileSizesGiveABoundedPicture) {
    const std::vector<uint8_t> pixels = noise();
    const IndexedImage image = image_of(pixels);
    // The chart's line art (braille with its texts) and a loaded picture (shaded blocks).
    DrawnTexts line_art;
    graph::Call line;
    line.operation = graph::Operation::line;
    line_art.on_call(line);
    const DrawnTexts loaded;
    struct Case {
        const char* what;
        int columns, rows;
        PixelSize area;
    };
    const Case cases[] = {
        {"an ordinary terminal", 80, 25, {640, 400}},
        {"a text area of 99999 pixels each way", 80, 25, {99999, 99999}},
        {"the most cells a pty can have", 65535, 65535, {1 << 30, 1 << 30}},
        {"one tall column of cells", 80, 65535, {640, 1 << 30}},
    };
    for (const Case& c : cases) {
        for (const DrawnTexts* drawn_texts : {static_cast<const DrawnTexts*>(&line_art), &loaded}) {
            const DrawnTexts& drawn = *drawn_texts;
            PictureTarget target{.colours = ColourMode::truecolor,
                                 .columns = c.columns,
                                 .rows = c.rows,
                                 .area = c.area};
            target.kind = ImageKind::symbols;
            EXPECT_LT(encode_picture(image, drawn, target).size(), 600'000u) << c.what;
            target.kind = ImageKind::sixel;
            const PixelSize sixel = sixel_size(encode_picture(image, drawn, target));
            EXPECT_GT(sixel.width, 0) << c.what;
            EXPECT_LE(sixel.width, largest_picture_width) << c.what;
            EXPECT_LE(sixel.height, largest_picture_height) << c.what;
            target.kind = ImageKind::kitty;
            EXPECT_LT(encode_picture(image, drawn, target).size(), 600'000u) << c.what;
        }
    }
}

// From the answers to the picture's size: what is not believed falls back to 8x16 cells.
TEST(Picture, AreaFromHostileAnswersIsAnOrdinaryOne) {
    struct Case {
        const char* answers;
        std::optional<PixelSize> tty;
        PixelSize area;
    };
    const Case cases[] = {
        {"\x1b[4;99999;99999t", std::nullopt, {640, 400}},
        {"\x1b[6;65535;65535t", std::nullopt, {640, 400}},
        {"", believed_text_area(65535, 65535), {640, 400}},
        {"\x1b[6;20;10t", std::nullopt, {800, 500}},
        {"\x1b[4;500;800t", std::nullopt, {800, 500}},
    };
    for (const Case& c : cases) {
        const TerminalAnswers a = scan_answers(c.answers);
        EXPECT_EQ(picture_area(a.cell, a.window ? a.window : c.tty, 80, 25), c.area)
            << c.answers + 1;
    }
}

// Within the largest image the terminal shows, as large as it may be in the grid's proportions.
TEST(Picture, AreaFitsTheTerminalsLimit) {
    struct Case {
        PixelSize cell;
        int columns, rows;
        std::optional<PixelSize> limit;
        PixelSize area;
    };
    const Case cases[] = {
        {{6, 13}, 80, 25, PixelSize{1000, 1000}, {480, 325}},
        {{6, 13}, 200, 60, PixelSize{1000, 1000}, {1000, 677}},
        {{6, 13}, 200, 60, PixelSize{2000, 400}, {590, 400}},
        {{6, 13}, 200, 60, std::nullopt, {1152, 780}},
        {{64, 128}, 200, 60, PixelSize{1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_area(c.cell, std::nullopt, c.columns, c.rows, c.limit), c.area)
            << c.columns << "x" << c.rows;
    }
}

}  // namespace
}  // namespace host::vt

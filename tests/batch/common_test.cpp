// What the hosts share: UTF-8 decoding, typed text, DOS text for a terminal, PNG pictures
// (read back by the tests' own reader), screenshot names and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/picture_file.h"
#include "host/common/png.h"
#include "host/common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/rasterizer.h"
#include "png.h"
#include "temp_folder.h"

namespace {

namespace common = host::common;
namespace fs = std::filesystem;

// The decoder takes the position by reference and moves it past what it read, so one call gives
// one code point or one rejected byte. A bad sequence costs a single byte and decoding resumes at
// the next one: the three bytes of the encoded surrogate give three failures, not one.
TEST(Utf8, StrictDecodingStepsOverEachMalformedByte) {
    struct Case {
        std::string text;
        std::vector<int64_t> decoded;  // -1 for each malformed byte
    };
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"Ж€😀", {0x416, 0x20AC, 0x1F600}},
        {"\xC0\xAF", {-1, -1}},                  // an overlong "/"
        {"\xE0\x80\xAF", {-1, -1, -1}},          // overlong in three bytes
        {"\xED\xA0\x80", {-1, -1, -1}},          // a surrogate
        {"\xF4\x90\x80\x80", {-1, -1, -1, -1}},  // beyond U+10FFFF
        {"\xD0", {-1}},                          // cut short at the end
        {"\xD0x", {-1, 'x'}},                    // cut short by the next character
        {"\x80\xBF", {-1, -1}},                  // continuation bytes alone
        {"\xF8\x88\x80\x80\x80", {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> got;
        size_t at = 0;
        // This ends only because a failed decode also advances the position; a decoder that stayed
        // on the bad byte would hang the test here.
        while (at < c.text.size()) {
            const auto cp = common::next_code_point(c.text, at);
            // No code point is negative, so -1 cannot be mistaken for a decoded value.
            got.push_back(cp ? static_cast<int64_t>(*cp) : -1);
        }
        EXPECT_EQ(got, c.decoded) << testing::PrintToString(c.text);
    }
}

// Input splits three ways: characters that CP866 can hold become bytes, control characters and
// characters without a CP866 code are collected in order, and malformed bytes are only counted. In
// "x\xFFy\xC3" the result is "xy" with a count of 2 and nothing collected, since a broken byte is
// no character that could be named.
TEST(TypedText, GivesWhatTypingGivesAndSaysWhatItLeftOut) {
    struct Case {
        std::string utf8;
        std::string cp866;
        // Still UTF-8, unlike the converted bytes.
        std::string left_out;
        size_t malformed;
    };
    const Case cases[] = {
        {"Pasted Person", "Pasted Person", "", 0},
        {"Иван Ёлкин", "\x88\xA2\xA0\xAD \xF0\xAB\xAA\xA8\xAD", "", 0},
        {"a\tb\x7f\r", "ab", "\t\x7f\r", 0},
        {"€uro ½", "uro ", "€½", 0},
        {"╔═╗", "\xC9\xCD\xBB", "", 0},
        {"x\xFFy\xC3", "xy", "", 2},
    };
    for (const Case& c : cases) {
        const common::TypedText typed = common::typed_text(c.utf8);
        EXPECT_EQ(std::string(typed.bytes.begin(), typed.bytes.end()), c.cp866) << c.utf8;
        EXPECT_EQ(typed.left_out, c.left_out) << c.utf8;
        EXPECT_EQ(typed.malformed_bytes, c.malformed) << c.utf8;
    }
}

// The cut falls at the first CR or LF, so a CR LF pair leaves no CR behind. A leading line end
// gives an empty line; the search does not go on to the next one with text.
TEST(TypedText, FirstLineEndsAtEitherLineEnd) {
    EXPECT_EQ(common::first_line("Pasted Person\nsecond"), "Pasted Person");
    EXPECT_EQ(common::first_line("Pasted Person\r\nsecond"), "Pasted Person");
    EXPECT_EQ(common::first_line("one\rtwo"), "one");
    EXPECT_EQ(common::first_line("only"), "only");
    EXPECT_EQ(common::first_line("\nsecond"), "");
}

// Only the pair CR LF becomes LF. Box-drawing and Cyrillic bytes turn into multi-byte UTF-8, while
// a tab passes unchanged.
TEST(DosText, ReadsInAUtf8Terminal) {
    struct Case {
        std::string cp866;
        std::string utf8;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"\xC9\xCD\xBB\r\n\xBA \xB3", "╔═╗\n║ │"},
        {"\t\x88\xA2\xA0\xAD", "\tИван"},
        {"100 %\r", "100 %\r"},  // a CR alone is no line end of the file
        {"\xF0\xF1\xFF", "Ёё\u00A0"},
    };
    for (const Case& c : cases) EXPECT_EQ(common::utf8_of_dos_text(c.cp866), c.utf8);
}

// The shared writer against the tests' own reader: every size and kind of palette.
TEST(Png, PaletteAndRgbPicturesReadBackExactly) {
    struct Case {
        int width, height, colours;
    };
    // The sizes sit on the edges of the format: at 4 bits a pixel, a row 7 wide takes 28 bits and
    // ends in half a byte; 17 colours are the first to need 8 bits, 256 the last to fit a palette,
    // and 300 must go out as RGB.
    for (const Case c : {Case{640, 350, 16}, Case{3, 2, 2}, Case{7, 5, 16}, Case{33, 9, 17},
                         Case{300, 2, 256}, Case{300, 2, 300}}) {
        std::vector<uint32_t> palette;
        for (int i = 0; i < c.colours; ++i) {
            // The entries have to differ, or a picture would hold fewer colours than its case
            // says. The low byte is 5 * i mod 256, which repeats only after 256 steps, and there
            // the higher bytes differ: entry 0 is 0x000000, entry 256 is 0x830500.
            palette.push_back(static_cast<uint32_t>(i * 0x010305 + (i % 7) * 0x200000) & 0xFFFFFF);
        }
        std::vector<uint8_t> indexes;
        std::vector<uint32_t> rgb;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // In the top row this is 7x mod the colour count. As 7 shares no factor with 256
                // or 300, a row 300 wide uses every colour of those cases.
                const int i = (x * 7 + y * 13 + x * y) % c.colours;
                // The wrap matters only with 300 colours, where the indexes go unused.
                indexes.push_back(static_cast<uint8_t>(i % 256));
                rgb.push_back(palette[static_cast<size_t>(i)]);
            }
        }
        // No palette is passed here: the encoder has to find the colours in the pixels itself.
        const std::vector<uint8_t> from_rgb = common::encode_png(c.width, c.height, rgb);
        std::vector<std::vector<uint8_t>> files = {from_rgb};
        if (c.colours <= 256) {
            files.push_back(common::encode_palette_png(
                common::PaletteImage{c.width, c.height, indexes, palette}));
        }
        for (const std::vector<uint8_t>& file : files) {
            const auto image = test_support::decode_png(file);
            ASSERT_TRUE(image) << c.width << "x" << c.height << " " << c.colours;
            EXPECT_EQ(image->width, c.width);
            EXPECT_EQ(image->height, c.height);
            EXPECT_EQ(image->pixels, rgb) << c.width << "x" << c.height << " " << c.colours;
        }
        // Colour type 3 (palette) where the picture allows it, else 2 (RGB); 4 bits a pixel
        // up to 16 colours.
        ASSERT_GT(from_rgb.size(), 26u);
        // A PNG opens with 8 signature bytes, then 4 of chunk length, 4 of chunk type, 4 of width
        // and 4 of height, which puts the bit depth at offset 24 and the colour type at 25.
        EXPECT_EQ(from_rgb[25], c.colours <= 256 ? 3 : 2);
        EXPECT_EQ(from_rgb[24], c.colours <= 16 ? 4 : 8);
    }
}

// An empty result is the encoders' only sign of refusal. In turn: two indexes for three pixels,
// index 2 into two entries, no palette, no width, and two RGB values for four pixels.
TEST(Png, MalformedPicturesGiveNoFile) {
    const std::vector<uint32_t> palette = {0, 0xFFFFFF};
    const std::vector<uint8_t> two = {0, 1};
    const std::vector<uint8_t> beyond = {0, 2};
    EXPECT_TRUE(common::encode_palette_png(common::PaletteImage{3, 1, two, palette}).empty());
    EXPECT_TRUE(common::encode_palette_png(common::PaletteImage{2, 1, beyond, palette}).empty());
    EXPECT_TRUE(common::encode_palette_png(common::PaletteImage{2, 1, two, {}}).empty());
    EXPECT_TRUE(common::encode_palette_png(common::PaletteImage{0, 1, two, palette}).empty());
    EXPECT_TRUE(common::encode_png(2, 2, palette).empty());
}

// The machine has run no program, so this is its starting screen. One snapshot feeds both the
// rasterizer and the encoder, which lets their pixels be compared exactly.
TEST(Png, TheDisplayAsTheMonitorShowsIt) {
    pc::Machine machine;
    // Text mode: the rasterizer's picture of the cells.
    const pc::Display text = machine.display();
    std::vector<uint32_t> raster;
    pc::rasterize(text, true, raster);
    auto image = test_support::decode_png(common::display_png(text));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 350);
    EXPECT_EQ(image->pixels, raster);
}

TEST(ScreenshotFiles, NamedByTheLocalTimeAndNeverOverwritten) {
    std::tm t{};
    // Years count from 1900 and months from 0, so 124 and 2 mean March 2024.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    EXPECT_EQ(common::screenshot_name(t), "biorhythm-2024-03-05-09-07-03.png");
    EXPECT_EQ(common::screenshot_name(t, 2), "biorhythm-2024-03-05-09-07-03-2.png");

    const test_support::TempFolder folder("biorhythm-screenshots");
    const std::time_t when = std::mktime(&t);
    const std::vector<uint8_t> first = {1, 2, 3};
    const std::vector<uint8_t> second = {4, 5};
    const common::WrittenFile a = common::save_screenshot(folder.path(), when, first);
    // Same folder and same second: the plain name is taken, so this save moves on to the suffix 2.
    const common::WrittenFile b = common::save_screenshot(folder.path(), when, second);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(b.error, "");
    EXPECT_EQ(a.path.filename(), "biorhythm-2024-03-05-09-07-03.png");
    EXPECT_EQ(b.path.filename(), "biorhythm-2024-03-05-09-07-03-2.png");
    // Reading the first file after the second save shows that it kept its bytes. The contents hold
    // no zero byte, which would end the expected literal early.
    EXPECT_EQ(test_support::read_bytes(a.path), "\x01\x02\x03");
    EXPECT_EQ(test_support::read_bytes(b.path), "\x04\x05");
}

TEST(ScreenshotFiles, AFolderThatTakesNoFileSaysWhy) {
    const test_support::TempFolder folder("biorhythm-screenshots");
    // Never created: both writers must report the system's reason rather than make the folder.
    const fs::path missing = folder.path() / "gone";
    const common::WrittenFile shot = common::save_screenshot(missing, std::time(nullptr), {1});
    EXPECT_EQ(shot.error, "No such file or directory");
    const common::WrittenFile chart = common::write_file(missing / "c.png", {1});
    EXPECT_EQ(chart.error, "No such file or directory");
    // A full disk: nothing half-written is left under a screenshot's name.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(common::write_file("/dev/full", std::vector<uint8_t>(4096, 1)).error,
                  "No space left on device");
    }
}

}  // namespace

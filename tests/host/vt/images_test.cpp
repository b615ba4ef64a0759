// Sixel and kitty images decoded back to pixels, the symbol fallback, and the probe replies.
#include "host/vt/images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/vt/blocks.h"
#include "host/vt/kitty.h"
#include "host/vt/sixel.h"
#include "png.h"

namespace host::vt {
namespace {

IndexedImage image_of(const std::vector<uint8_t>& pixels, int width, int height) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels = &pixels;
    for (uint8_t i = 0; i < 16; ++i) image.rgb[i] = pc::ega_rgb(pc::default_palette[i]);
    return image;
}

// Every colour index in a pattern that crosses band and run boundaries.
std::vector<uint8_t> pattern(int width, int height) {
    std::vector<uint8_t> px(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            px[static_cast<size_t>(y * width + x)] =
                static_cast<uint8_t>(x < width / 2 ? (x / 3 + y) % 16 : (y / 4) % 3 * 5);
        }
    }
    return px;
}

// A small sixel reader: colour registers and pixels as register numbers (-1 never painted);
// a later colour paints over an earlier one, as on a terminal.
struct Sixel {
    int width = 0, height = 0;
    std::map<int, std::array<int, 3>> registers;
    std::vector<int> pixels;
    int painted_outside = 0;  // pixels set beyond the raster's width or height
};

Sixel read_sixel(const std::string& s) {
    Sixel out;
    const size_t q = s.find('q');
    EXPECT_TRUE(s.starts_with("\x1bP"));
    EXPECT_TRUE(s.ends_with("\x1b\\"));
    size_t i = q + 1;
    auto number = [&] {
        int n = 0;
        while (i < s.size() && isdigit(static_cast<unsigned char>(s[i])))
            n = n * 10 + (s[i++] - '0');
        return n;
    };
    EXPECT_EQ(s[i], '"');
    ++i;
    number(), ++i, number(), ++i;
    out.width = number();
    ++i;
    out.height = number();
    out.pixels.assign(static_cast<size_t>(out.width * out.height), -1);
    int colour = 0, x = 0, band = 0;
    while (i < s.size() - 2) {
        const char c = s[i];
        if (c == '#') {
            ++i;
            colour = number();
            if (s[i] == ';') {
                ++i;
                number();
                std::array<int, 3> rgb{};
                for (int& v : rgb) ++i, v = number();
                out.registers[colour] = rgb;
            }
        } else if (c == '$') {
            x = 0, ++i;
        } else if (c == '-') {
            x = 0, ++band, ++i;
        } else {
            int repeat = 1;
            if (c == '!') ++i, repeat = number();
            const int bits = s[i++] - 63;
            EXPECT_GE(bits, 0);
            for (int r = 0; r < repeat; ++r, ++x) {
                for (int k = 0; k < 6; ++k) {
                    const int y = band * 6 + k;
                    if (!(bits >> k & 1)) continue;
                    if (y < out.height && x < out.width)
                        out.pixels[static_cast<size_t>(y * out.width + x)] = colour;
                    else
                        ++out.painted_outside;
                }
            }
        }
    }
    return out;
}

TEST(Sixel, PixelsAndColoursRoundTrip) {
    // Thin lines of several colours across a background, as on a chart.
    const auto lines = [](int width, int height) {
        std::vector<uint8_t> px(static_cast<size_t>(width * height), 0);
        for (int x = 0; x < width; ++x) {
            px[static_cast<size_t>((x * 7 / 5 % height) * width + x)] = 10;
            px[static_cast<size_t>((height - 1 - x % height) * width + x)] = 12;
            if (x % 3 == 0) px[static_cast<size_t>((height / 2) * width + x)] = 15;
        }
        return px;
    };
    // One colour with a single pixel of another in its last column.
    const auto dot = [](int width, int height) {
        std::vector<uint8_t> px(static_cast<size_t>(width * height), 4);
        px.back() = 9;
        return px;
    };
    struct Case {
        const char* what;
        int width, height;
        std::function<std::vector<uint8_t>(int, int)> pixels;
    };
    const Case cases[] = {
        {"every colour, not a whole number of bands", 37, 20, pattern},
        {"lines on a background", 64, 23, lines},
        {"lines, a last band of one row", 50, 13, lines},
        {"one colour and a dot", 9, 7, dot},
        {"one column", 1, 11, pattern},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> px = c.pixels(c.width, c.height);
        const Sixel read = read_sixel(encode_sixel(image_of(px, c.width, c.height)));
        ASSERT_EQ(read.width, c.width) << c.what;
        ASSERT_EQ(read.height, c.height) << c.what;
        EXPECT_EQ(read.painted_outside, 0) << c.what;
        for (int i = 0; i < c.width * c.height; ++i)
            ASSERT_EQ(read.pixels[static_cast<size_t>(i)], px[static_cast<size_t>(i)])
                << c.what << ", pixel " << i;
    }
}

TEST(Sixel, RegistersInPercent) {
    const std::vector<uint8_t> px = pattern(37, 20);
    const Sixel read = read_sixel(encode_sixel(image_of(px, 37, 20)));
    // 0x55 is 33, 0xAA is 67, 0xFF 100.
    EXPECT_EQ(read.registers.at(6), (std::array<int, 3>{67, 33, 0}));     // brown
    EXPECT_EQ(read.registers.at(12), (std::array<int, 3>{100, 33, 33}));  // light red
    EXPECT_EQ(read.registers.size(), 16u);
}

TEST(Sixel, PaletteRegistersFollowTheAttributeController) {
    const std::vector<uint8_t> px(12, 1);
    IndexedImage image = image_of(px, 4, 3);
    image.rgb[1] = pc::ega_rgb(0x3E);  // colour 1 shown as yellow
    const Sixel read = read_sixel(encode_sixel(image));
    EXPECT_EQ(read.registers.at(1), (std::array<int, 3>{100, 100, 33}));
}

TEST(Sixel, RunsAreCoded) {
    const std::vector<uint8_t> px(640 * 6, 4);
    const std::string s = encode_sixel(image_of(px, 640, 6));
    EXPECT_NE(s.find("#4!640~"), std::string::npos);
}

// The band's background goes down whole, under the line drawn across it, rather than as a run
// for each stretch between the line's pixels.
TEST(Sixel, BackgroundLaidWholeUnderTheLinesOfItsBand) {
    std::vector<uint8_t> px(640 * 10, 0);
    for (int x = 0; x < 640; x += 2) px[static_cast<size_t>(2 * 640 + x)] = 14;
    const std::string s = encode_sixel(image_of(px, 640, 10));
    EXPECT_NE(s.find("#0!640~$#14"), std::string::npos) << s;
    EXPECT_NE(s.find("-#0!640N"), std::string::npos) << "the last band is 4 rows: " << s;
    EXPECT_EQ(read_sixel(s).pixels, std::vector<int>(px.begin(), px.end()));
}

std::vector<uint8_t> from_base64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

TEST(Kitty, ChunksCarryAPaletteImageWithTheExactRgbOfEveryPixel) {
    const int width = 640, height = 350;
    // Noise, so that even compressed the image takes many chunks.
    std::vector<uint8_t> px(static_cast<size_t>(width * height));
    uint32_t state = 12345;
    for (uint8_t& p : px) p = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 28);
    const std::string s = encode_kitty(image_of(px, width, height), 80, 25, 1);
    std::string data;
    size_t chunks = 0;
    for (size_t at = 0; at < s.size();) {
        ASSERT_TRUE(s.compare(at, 3, "\x1b_G") == 0);
        const size_t end = s.find("\x1b\\", at);
        const std::string chunk = s.substr(at + 3, end - at - 3);
        const std::string control = chunk.substr(0, chunk.find(';'));
        const std::string payload = chunk.substr(chunk.find(';') + 1);
        EXPECT_LE(payload.size(), 4096u);
        if (chunks == 0) {
            EXPECT_NE(control.find("a=T"), std::string::npos);
            EXPECT_NE(control.find("f=100"), std::string::npos);
            EXPECT_NE(control.find("c=80,r=25"), std::string::npos) << "the text screen's cells";
            EXPECT_NE(control.find("C=1"), std::string::npos) << "the cursor stays";
        }
        at = end + 2;
        EXPECT_EQ(control.ends_with("m=0"), at == s.size()) << "only the last chunk ends";
        data += payload;
        ++chunks;
    }
    EXPECT_GT(chunks, 1u);
    const std::vector<uint8_t> png = from_base64(data);
    EXPECT_EQ(png[25], 3) << "a palette image";
    EXPECT_EQ(png[24], 4) << "of 4 bits a pixel";
    const std::optional<test_support::RgbImage> decoded = test_support::decode_png(png);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, width);
    ASSERT_EQ(decoded->height, height);
    for (size_t i = 0; i < px.size(); ++i)
        ASSERT_EQ(decoded->pixels[i], pc::ega_rgb(pc::default_palette[px[i]])) << i;
}

TEST(ScaleImage, ToTheCellsOfTheTextScreenAtEachCellSize) {
    // A one-pixel frame and a one-pixel line of another colour inside it, on black.
    std::vector<uint8_t> px(640 * 350, 0);
    for (int x = 0; x < 640; ++x) px[x] = px[349 * 640 + x] = 15;
    for (int y = 0; y < 350; ++y) px[y * 640] = px[y * 640 + 639] = 15;
    for (int x = 10; x < 630; ++x) px[171 * 640 + x] = 13;
    const IndexedImage image = image_of(px, 640, 350);
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{480, 325}, Case{640, 400}, Case{800, 550}}) {
        const std::vector<uint8_t> scaled = scale_image(image, c.width, c.height, true);
        ASSERT_EQ(scaled.size(), static_cast<size_t>(c.width * c.height));
        const Sixel back =
            read_sixel(encode_sixel(IndexedImage{c.width, c.height, &scaled, image.rgb}));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        // The frame on every edge and the line across, whole, at every size.
        int frame = 0, line = 0;
        for (int x = 0; x < c.width; ++x) {
            frame += scaled[x] == 15 && scaled[(c.height - 1) * c.width + x] == 15;
            for (int y = 0; y < c.height; ++y) line += scaled[y * c.width + x] == 13 ? 1 : 0;
        }
        EXPECT_EQ(frame, c.width) << c.width << "x" << c.height;
        EXPECT_GE(line, c.width * 620 / 640 - 1) << c.width << "x" << c.height;
    }
    // Without keeping thin lines, a box takes its most common colour: the line shrunk to half
    // height falls between the rows kept where it is only one of two pixels.
    const std::vector<uint8_t> half = scale_image(image, 320, 175, false);
    int line = 0;
    for (uint8_t p : half) line += p == 13 ? 1 : 0;
    EXPECT_EQ(line, 0);
}

TEST(Symbols, FillTheScreenAreaInTheImagesColours) {
    std::vector<uint8_t> px(640 * 350, 1);  // blue, with a white lower half
    for (size_t i = px.size() / 2; i < px.size(); ++i) px[i] = 15;
    const std::string s = encode_symbols(image_of(px, 640, 350), 80, 25, ColourMode::truecolor);
    EXPECT_NE(s.find("\x1b[1H"), std::string::npos);
    EXPECT_NE(s.find("\x1b[25H"), std::string::npos);
    EXPECT_EQ(s.find("\x1b[26H"), std::string::npos);
    EXPECT_NE(s.find("0;0;170"), std::string::npos);
    EXPECT_NE(s.find("255;255;255"), std::string::npos);
    const std::string sixteen = encode_symbols(image_of(px, 640, 350), 80, 25, ColourMode::ansi16);
    EXPECT_EQ(sixteen.find("38;2"), std::string::npos);
    EXPECT_NE(sixteen.find("44"), std::string::npos);  // blue background
}

// One 8x16 cell (eighths of two pixels down) painted by a rule, drawn as one block symbol.
struct ShadeCase {
    const char* name;
    std::function<uint8_t(int x, int y)> colour;
    char32_t symbol;
    uint8_t ink;  // colour indexes whose 24-bit colours the parts must have
    uint8_t paper;
};

TEST(ShadedBlocks, EachCellIsTheShapeAndColoursNearestItsPixels) {
    const ShadeCase cases[] = {
        {"one colour is a blank", [](int, int) { return uint8_t{1}; }, U' ', 1, 1},
        {"lower three eighths", [](int, int y) { return uint8_t(y >= 10 ? 14 : 1); }, U'\u2583', 14,
         1},
        {"upper half", [](int, int y) { return uint8_t(y < 8 ? 12 : 0); }, U'\u2580', 12, 0},
        {"left quarter", [](int x, int) { return uint8_t(x < 2 ? 15 : 1); }, U'\u258E', 15, 1},
        // The same picture as the left seven eighths in the other colour, which comes first.
        {"right eighth", [](int x, int) { return uint8_t(x == 7 ? 10 : 0); }, U'\u2589', 0, 10},
        {"one quadrant", [](int x, int y) { return uint8_t(x >= 4 && y >= 8 ? 13 : 1); }, U'\u2597',
         13, 1},
        {"diagonal quadrants", [](int x, int y) { return uint8_t((x < 4) == (y < 8) ? 11 : 4); },
         U'\u259A', 11, 4},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> px(8 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) px[static_cast<size_t>(y * 8 + x)] = c.colour(x, y);
        const IndexedImage image = image_of(px, 8, 16);
        const std::vector<ShadedCell> cells = shade_blocks(image, CellGrid{1, 1});
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(cells[0].symbol), static_cast<uint32_t>(c.symbol));
        EXPECT_EQ(cells[0].paper, image.rgb[c.paper]);
        EXPECT_EQ(cells[0].paper_index, c.paper);
        if (c.symbol != U' ') {
            EXPECT_EQ(cells[0].ink, image.rgb[c.ink]);
            EXPECT_EQ(cells[0].ink_index, c.ink);
        }
    }
}

// A line thinner than any shape's part: the part's mean is a mix, one part's index the line's.
TEST(ShadedBlocks, ThinLinesKeepTheirColourIndex) {
    const struct {
        const char* name;
        std::function<bool(int x, int y)> line;
    } cases[] = {
        {"diagonal", [](int x, int y) { return y / 2 == x; }},
        {"one row", [](int, int y) { return y == 11; }},
        {"one column", [](int x, int) { return x == 5; }},
        {"two dots", [](int x, int y) { return (x == 1 && y == 3) || (x == 6 && y == 12); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> px(8 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) px[static_cast<size_t>(y * 8 + x)] = c.line(x, y) ? 12 : 1;
        const std::vector<ShadedCell> cells = shade_blocks(image_of(px, 8, 16), CellGrid{1, 1});
        ASSERT_EQ(cells.size(), 1u);
        ASSERT_NE(static_cast<uint32_t>(cells[0].symbol), static_cast<uint32_t>(U' '));
        // Both colours shown, whichever part the line's falls in.
        EXPECT_EQ(std::min(cells[0].ink_index, cells[0].paper_index), 1);
        EXPECT_EQ(std::max(cells[0].ink_index, cells[0].paper_index), 12);
    }
}

// In 16 colours the picture's dark blue (0,0,85), as near black as blue, is the blue its index
// stands for, and a thin light red line stays light red rather than a grey or purple mean.
TEST(Symbols, SixteenColoursShowEachCellInItsIndexesColours) {
    const int width = 64, height = 56;
    std::vector<uint8_t> px(static_cast<size_t>(width * height), 1);
    for (int x = 0; x < width; ++x) px[static_cast<size_t>((x * height / width) * width + x)] = 12;
    IndexedImage image = image_of(px, width, height);
    image.rgb[1] = 0x000055;  // as the attribute controller shows the register value 0x08
    image.meant[1] = static_cast<uint8_t>(meant_pc_colour(0x08));
    const std::string s = encode_symbols(image, 8, 4, ColourMode::ansi16);
    EXPECT_NE(s.find(";44m"), std::string::npos) << s;
    EXPECT_EQ(s.find(";40m"), std::string::npos) << "black paper: " << s;
    for (const char* ink : {"[0;91;", "[91;", ";91;"}) {
        if (s.find(ink) != std::string::npos) return;
    }
    ADD_FAILURE() << "no light red ink: " << s;
}

}  // namespace
}  // namespace host::vt

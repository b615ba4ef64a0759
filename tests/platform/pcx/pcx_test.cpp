// The PCX display kit against netpbm as an independent peer, and its handling of broken files.
#include "platform/pcx/pcx.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/pcx/pcx_writer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test's files, removed afterwards.
struct TempFolder : test_support::TempFolder {
    TempFolder() : test_support::TempFolder("pcx_test") {}
};

// Tests that need the peer call this first and skip when either tool is absent, so a machine
// without netpbm reports a skip and not a failure.
bool netpbm_installed() {
    return std::system(
               "command -v ppmtopcx >/dev/null 2>&1 && command -v pcxtoppm >/dev/null 2>&1") == 0;
}

// Runs a netpbm tool with fixed arguments inside the folder; true when it succeeded.
bool run_in(const TempFolder& folder, const std::string& command) {
    // The tool runs only if the cd succeeds, so its relative file names cannot land in the current
    // directory. The quotes keep a path with spaces in one piece. A failed cd and a failed tool
    // both come back as false, with the tool's own messages discarded.
    const std::string line = "cd '" + folder.path().string() + "' && " + command + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector and no error, so callers notice it by the
    // size or by a later check.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    // Pixels are stored row by row, so (2, 1) in an image 10 wide is entry 12. There is no bounds
    // check here, and callers must test the position first, as expect_screen_shows does.
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

void write_ppm(const std::string& path, const RgbImage& image) {
    std::vector<uint8_t> bytes;
    const std::string head =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    bytes.assign(head.begin(), head.end());
    for (uint32_t p : image.pixels) {
        // Red, green and blue go out as one byte each, the order that a P6 file with maxval 255
        // requires.
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
    }
    write_bytes(path, bytes);
}

// Reads the binary PPM that pcxtoppm writes (maxval 255).
RgbImage read_ppm(const std::string& path) {
    // A file that is not a usable P6 image comes back with width 0 and no pixels, so the size
    // checks in the tests also catch a failed read. A header that ends before its numbers makes
    // std::stoi throw.
    const std::vector<uint8_t> bytes = read_bytes(path);
    size_t at = 0;
    // Returns the next header word, skipping blanks and comments that run from # to the end of the
    // line. It stops on the blank after the word without consuming it. At the end of the data it
    // returns what it has, possibly nothing.
    auto token = [&]() {
        std::string t;
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (std::isspace(bytes[at])) {
                if (!t.empty()) break;
                ++at;
            } else {
                t.push_back(static_cast<char>(bytes[at++]));
            }
        }
        return t;
    };
    RgbImage image;
    if (token() != "P6") return image;
    image.width = std::stoi(token());
    image.height = std::stoi(token());
    if (token() != "255") return {};
    // The token reader stopped on this blank. Skipping more than one byte would be wrong, because
    // the first pixel byte may itself have the value of a blank.
    ++at;  // the single blank after maxval
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // The declared size is compared with what was really read before the loop, which then needs no
    // check for each pixel.
    if (bytes.size() < at + count * 3) return {};
    for (size_t i = 0; i < count; ++i, at += 3) {
        image.pixels.push_back(uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 |
                               bytes[at + 2]);
    }
    return image;
}

// Colours an EGA shows exactly, so that the register conversion loses nothing.
uint32_t test_colour(int index) { return pc::ega_rgb(pc::default_palette[index & 15]); }

// A pattern of long runs, single pixels and diagonals over `colours` colours.
std::vector<uint8_t> pattern_indexes(int width, int height, int colours) {
    std::vector<uint8_t> indexes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Steps of 13 columns and 7 lines give horizontal runs that do not line up with the
            // 8-pixel bytes of a plane. The remainder keeps the index below `colours`.
            int c = (x / 13 + y / 7) % colours;
            // One pixel on each diagonal takes the next colour and so breaks up the runs. At the
            // highest colour the remainder brings it back to 0.
            if ((x + y) % 17 == 0) c = (c + 1) % colours;
            if (y % 11 == 3 && x % 3 == 0) c = colours - 1;
            indexes.push_back(static_cast<uint8_t>(c));
        }
    return indexes;
}

// The vector must hold width times height indexes, because its length is not compared with the
// given size.
RgbImage rgb_of(const std::vector<uint8_t>& indexes, int width, int height) {
    RgbImage image{width, height, {}};
    for (uint8_t i : indexes) image.pixels.push_back(test_colour(i));
    return image;
}

// Shows a file with the kit on a Machine in the 16-colour mode, palette from the file.
struct Shown {
    // The kit is built from the machine, so the machine has to stay declared before it.
    pc::Machine machine;
    pcx::DisplayKit kit{machine};
    int palette_result = 0;
    int display_result = 0;

    // Goes through the kit calls in the order a program would and keeps both results instead of
    // checking them, so that a test can assert on each one separately.
    explicit Shown(const std::string& file) {
        // The mode must be set first: setting it later would clear the picture and put the default
        // palette back over the one from the file.
        machine.bios_set_video_mode(pc::video_modes::ega_640x350x16);
        kit.select_display(pcx::display_ega_640x350x16);
        pcx::PaletteRecord record;
        palette_result = kit.read_file_palette(pcx::display_ega_640x350x16, file.c_str(), record);
        kit.set_display_palette(record);
        display_result = kit.display_file(file.c_str(), 0, 0, 0);
    }
    uint32_t rgb(int x, int y) const {
        // Resolves a pixel the way the adapter does, from colour index through palette register to
        // RGB. A wrong register therefore shows up as clearly as a wrong pixel.
        return pc::ega_rgb(machine.palette_value(machine.surface().pixel(x, y)));
    }
};

// Every screen pixel: the peer's colour inside the visible part of the image, colour index 0
// (still the cleared screen) outside it.
void expect_screen_shows(const Shown& shown, const RgbImage& expected) {
    int wrong = 0;
    for (int y = 0; y < pc::ega::height; ++y)
        for (int x = 0; x < pc::ega::width; ++x) {
            // For an image larger than the screen this is true across the whole screen, so the
            // cut-off part is not looked at.
            const bool inside = x < expected.width && y < expected.height;
            const bool good = inside ? shown.rgb(x, y) == expected.at(x, y)
                                     : shown.machine.surface().pixel(x, y) == 0;
            // The counter goes up for each bad pixel, but only the first five are described. A
            // picture that is wrong throughout could otherwise print 224000 messages.
            if (!good && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << std::hex
                              << shown.rgb(x, y) << " index "
                              << int{shown.machine.surface().pixel(x, y)} << ", expected "
                              << (inside ? expected.at(x, y) : 0u);
            }
        }
    EXPECT_EQ(wrong, 0);
}

TEST(PaletteConversion, ComponentBitsGiveRegisterBits) {
    struct Case {
        uint8_t r, g, b, value;
    };
    // Bit 3 of a component gives its two-thirds bit and bit 6 its one-third bit. Red 0x08, green
    // 0x40 and blue 0x48 give 0x04 + 0x10 + 0x01 + 0x08 = 0x1D.
    const Case cases[] = {
        {0x00, 0x00, 0x00, 0x00},
        {0xAA, 0x00, 0x00, 0x04},
        {0x55, 0x00, 0x00, 0x20},
        {0xFF, 0x00, 0x00, 0x24},
        {0x00, 0xAA, 0x00, 0x02},
        {0x00, 0x55, 0x00, 0x10},
        {0x00, 0x00, 0xAA, 0x01},
        {0x00, 0x00, 0x55, 0x08},
        {0xAA, 0x55, 0x00, 0x14},
        {0xFF, 0xFF, 0xFF, 0x3F},
        {0x08, 0x40, 0x48, 0x1D},
        // Only bits 3 and 6 count: 0x80 and 0x37 have neither, 0x7F has both.
        {0x80, 0x37, 0x7F, 0x09},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcx::ega_register_value(c.r, c.g, c.b), c.value)
            << std::hex << int{c.r} << " " << int{c.g} << " " << int{c.b};
    }
    // The 64 register values must survive the way to RGB and back. The peer tests depend on this,
    // since they compare colours and not register values.
    for (int v = 0; v < 64; ++v) {
        const uint32_t rgb = pc::ega_rgb(static_cast<uint8_t>(v));
        EXPECT_EQ(
            pcx::ega_register_value(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                    static_cast<uint8_t>(rgb)),
            v);
    }
}

TEST(PaletteConversion, RecordTakesSixteenTriplesAndZeroOverscan) {
    std::array<uint8_t, 48> triples{};
    for (int i = 0; i < 16; ++i) {
        // The colours go in backwards, so a record that merely held the default palette would fail
        // the comparison below.
        const uint32_t rgb = test_colour(15 - i);
        triples[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(rgb >> 16);
        triples[static_cast<size_t>(i * 3 + 1)] = static_cast<uint8_t>(rgb >> 8);
        triples[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(rgb);
    }
    const pcx::PaletteRecord record = pcx::palette_from_triples(triples);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(record.registers[i], pc::default_palette[15 - i]);
    EXPECT_EQ(record.registers[16], 0);
}

TEST(SelectDisplay, StoresTypesUpTo21) {
    pc::Machine m;
    pcx::DisplayKit kit(m);
    EXPECT_EQ(kit.select_display(5), pcx::results::ok);
    EXPECT_EQ(kit.display_type(), 5);
    EXPECT_EQ(kit.select_display(22), pcx::results::bad_display_type);
    EXPECT_EQ(kit.select_display(-1), pcx::results::bad_display_type);
    // A refused type must leave the earlier one in force, so 5 is still stored after both 22 and
    // -1.
    EXPECT_EQ(kit.display_type(), 5);
    EXPECT_EQ(kit.select_display(21), pcx::results::ok);
    EXPECT_EQ(kit.display_type(), 21);
}

TEST(SetDisplayPalette, LoadsAllSixteenRegistersAndOverscan) {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    pcx::DisplayKit kit(m);
    pcx::PaletteRecord record;
    // The values run from 63 down to 47 and differ from one another, so a register loaded from the
    // wrong place is noticed.
    for (int i = 0; i < 17; ++i) record.registers[i] = static_cast<uint8_t>(63 - i);
    EXPECT_EQ(kit.set_display_palette(record), pcx::results::ok);
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(m.palette_value(i), 63 - i);
    // The seventeenth entry belongs to the overscan register, which palette_value does not cover
    // in the loop above.
    EXPECT_EQ(m.attribute_register(pc::attribute_controller::overscan), 63 - 16);
}

// Peer test: netpbm makes the file, our kit shows it, netpbm's reader says what it holds.
struct PeerCase {
    int width;
    int height;
    int planes;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter in failure messages.
void PrintTo(const PeerCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " with " << c.planes << " planes";
}

class AgainstNetpbm : public ::testing::TestWithParam<PeerCase> {};

// The picture goes from our pattern through ppmtopcx to a PCX file, which is then read twice: by
// pcxtoppm and by the kit. An error shared by our own writer and reader could not hide here,
// because our writer takes no part.
TEST_P(AgainstNetpbm, ShownPixelsEqualWhatPcxtoppmDecodes) {
    if (!netpbm_installed()) {
        GTEST_SKIP() << "netpbm (ppmtopcx, pcxtoppm) is not installed; scripts/install-deps.sh "
                        "installs it";
    }
    const PeerCase c = GetParam();
    TempFolder folder;
    // The pattern uses as many colours as the planes can tell apart: 2 for one plane, 4 for two, 8
    // for three and 16 for four.
    const RgbImage source =
        rgb_of(pattern_indexes(c.width, c.height, 1 << c.planes), c.width, c.height);
    write_ppm(folder.file("source.ppm"), source);
    ASSERT_TRUE(
        run_in(folder, "ppmtopcx -planes=" + std::to_string(c.planes) + " source.ppm > image.pcx"));
    ASSERT_TRUE(run_in(folder, "pcxtoppm image.pcx > decoded.ppm"));
    const RgbImage decoded = read_ppm(folder.file("decoded.ppm"));
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    // With the peer shown to agree with the source, any difference found later belongs to the kit.
    ASSERT_EQ(decoded.pixels, source.pixels) << "the peer does not round-trip its own file";
    const std::vector<uint8_t> file = read_bytes(folder.file("image.pcx"));
    // Makes sure the tool used the requested number of planes; otherwise the case would silently
    // test a different layout.
    ASSERT_EQ(file[pcx::header::planes], c.planes);

    Shown shown(folder.file("image.pcx"));
    // The palette result is checked before the pixels, since a palette that was not read would
    // make the colours wrong everywhere.
    EXPECT_EQ(shown.palette_result, pcx::results::ok);
    EXPECT_EQ(shown.display_result, pcx::results::ok);
    expect_screen_shows(shown, decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AgainstNetpbm,
    ::testing::Values(PeerCase{203, 77, 4},    // smaller, odd width: padding bits
                      PeerCase{640, 350, 4},   // the whole screen
                      PeerCase{700, 413, 4},   // larger: cut at the right and bottom
                      PeerCase{1203, 351, 4},  // lines longer than two screens
                      PeerCase{37, 20, 1}, PeerCase{50, 9, 2}, PeerCase{61, 33, 3}),
    [](const ::testing::TestParamInfo<PeerCase>& param_info) {
        // Gives names such as 203x77_4planes. GoogleTest accepts only letters, digits and
        // underscores here, and the names must differ from one another.
        const PeerCase& c = param_info.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
               std::to_string(c.planes) + "planes";
    });

TEST(OurWriter, PcxtoppmReadsBackTheSource) {
    if (!netpbm_installed()) {
        GTEST_SKIP() << "netpbm (pcxtoppm) is not installed; scripts/install-deps.sh installs it";
    }
    TempFolder folder;
    struct Size {
        int width, height;
    };
    // The sizes cover a full screen, a width of 17 that needs a third byte for one pixel, the
    // smallest possible picture, and a wide one with just two lines.
    for (const Size size : {Size{640, 350}, Size{17, 3}, Size{1, 1}, Size{300, 2}}) {
        const std::vector<uint8_t> indexes = pattern_indexes(size.width, size.height, 16);
        std::array<uint32_t, 16> palette{};
        for (int i = 0; i < 16; ++i) palette[static_cast<size_t>(i)] = test_colour(i);
        // The same file name is used again in each round, so the peer must be run after this
        // write.
        write_bytes(folder.file("ours.pcx"),
                    pcx::encode_pcx16(indexes, size.width, size.height, palette));
        ASSERT_TRUE(run_in(folder, "pcxtoppm ours.pcx > back.ppm"));
        const RgbImage back = read_ppm(folder.file("back.ppm"));
        EXPECT_EQ(back.width, size.width);
        EXPECT_EQ(back.height, size.height);
        EXPECT_EQ(back.pixels, rgb_of(indexes, size.width, size.height).pixels)
            << size.width << "x" << size.height;
    }
}

// Needs no outside tool: the kit's decoder reads what our writer made of a real screen, palette
// included, so this round trip is also checked where netpbm is absent.
TEST(OurWriter, KitShowsTheScreenItWrote) {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    const std::vector<uint8_t> indexes = pattern_indexes(640, 350, 16);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) m.surface().set_pixel(x, y, indexes[y * 640 + x]);
    const std::vector<uint8_t> file = pcx::encode_ega_screen(m);
    // Half a byte for each pixel, 112000 bytes, is what the four planes take without packing.
    EXPECT_LT(file.size(), 640u * 350 / 2) << "run-length coding should shrink this pattern";

    pc::EgaSurface surface;
    EXPECT_EQ(pcx::draw_image(file, surface, 0, 0), pcx::results::ok);
    EXPECT_EQ(surface.pixels(), m.surface().pixels());
    const pcx::PaletteRecord record = pcx::palette_from_triples(
        std::span<const uint8_t, 48>(file.data() + pcx::header::palette, 48));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(record.registers[i], pc::default_palette[i]);
}

// A small hand-made file: 1 bit, `planes` planes, the given window and line length, then data.
std::vector<uint8_t> handmade(int planes, int xmax, int ymax, int bytes_per_line,
                              std::vector<uint8_t> data, int bits_per_pixel = 1) {
    // The upper left corner stays at 0, 0 from the zero fill, so xmax 15 means a width of 16 and
    // ymax 1 means two lines. Sizes are written low byte first. Nothing is checked, so that tests
    // can build contradictory headers on purpose.
    std::vector<uint8_t> file(128, 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = static_cast<uint8_t>(bits_per_pixel);
    file[8] = static_cast<uint8_t>(xmax & 0xFF);
    file[9] = static_cast<uint8_t>(xmax >> 8);
    file[10] = static_cast<uint8_t>(ymax & 0xFF);
    file[11] = static_cast<uint8_t>(ymax >> 8);
    // Palette bytes that rise in steps of 5, from 0 to 235. The tests that draw these files
    // compare colour indexes and do not depend on them.
    for (int i = 0; i < 48; ++i) file[static_cast<size_t>(16 + i)] = static_cast<uint8_t>(i * 5);
    file[65] = static_cast<uint8_t>(planes);
    file[66] = static_cast<uint8_t>(bytes_per_line & 0xFF);
    file[67] = static_cast<uint8_t>(bytes_per_line >> 8);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A surface with a pattern in all four planes, so any stray write shows.
pc::EgaSurface patterned_surface() {
    // Neighbouring pixels differ by 3 and neighbouring lines by 1, modulo 16, so a shifted or
    // cleared area does not look like its surroundings.
    pc::EgaSurface s;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) s.set_pixel(x, y, static_cast<uint8_t>((x * 3 + y) % 16));
    return s;
}

TEST(Decoding, RunsCrossPlaneAndLineBoundaries) {
    // 16x2, 2 planes of 2 bytes: one run of 8 bytes covers both lines and both planes.
    pc::EgaSurface s = patterned_surface();
    // 0xC8 is a run of 8, exactly 2 lines of 2 planes of 2 bytes. A decoder that ended runs at a
    // plane or line boundary would run out of data here.
    EXPECT_EQ(pcx::draw_image(handmade(2, 15, 1, 2, {0xC8, 0xA5}), s, 0, 0), pcx::results::ok);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            const int bit = (0xA5 >> (7 - x % 8)) & 1;
            // Both planes hold the same bit at each position, so a pixel is either 0 or 1 + 2 = 3.
            EXPECT_EQ(s.pixel(x, y), bit * 3) << x << "," << y;
        }
    // A count of 0 gives nothing; 0xC1 0xC0 is a literal 0xC0.
    s = patterned_surface();
    // The pair 0xC0 0xFF is used up without giving a byte. The next pair gives one byte 0xC0,
    // whose top two bits light pixels 0 and 1.
    EXPECT_EQ(pcx::draw_image(handmade(1, 7, 0, 1, {0xC0, 0xFF, 0xC1, 0xC0}), s, 0, 0),
              pcx::results::ok);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.pixel(x, 0), x < 2 ? 1 : 0) << x;
}

TEST(Decoding, ImageOnlyTouchesItsOwnPixels) {
    // 10x2 with 2 planes at (3, 1): pixels beside it, and the padding bits of its lines, and
    // the two planes it lacks, keep nothing of the screen inside and everything outside.
    const pc::EgaSurface before = patterned_surface();
    pc::EgaSurface s = before;
    // The set bytes also have ones in the 6 padding bits, since 10 pixels fill only part of 16. If
    // the padding were drawn, pixels 13 to 18 of the screen would change.
    const std::vector<uint8_t> data = {0xC2, 0xFF, 0x00, 0x00,   // line 0: plane 0 set
                                       0x00, 0x00, 0xC2, 0xFF};  // line 1: plane 1 set
    EXPECT_EQ(pcx::draw_image(handmade(2, 9, 1, 2, data), s, 3, 1), pcx::results::ok);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 3 && x < 13 && y >= 1 && y < 3;
            // Inside the image the two planes it lacks must be cleared, so the result is exactly 1
            // or 2 and not a mix with the old pattern.
            const int expected = inside ? (y == 1 ? 1 : 2) : before.pixel(x, y);
            ASSERT_EQ(s.pixel(x, y), expected) << x << "," << y;
        }
}

// Standard run-length code of decoded bytes: runs of up to 63 as a count and the byte, other
// bytes as themselves when they cannot be taken for a count.
std::vector<uint8_t> run_length_coded(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> coded;
    for (size_t i = 0; i < bytes.size();) {
        // A count has six bits, so a longer run is split after 63 and the rest starts a new one.
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 63) ++run;
        // A lone byte of 0xC0 or more would be read as a count, so it gets a count of 1 in front:
        // 0xF0 becomes 0xC1 0xF0. A lone 0x12 goes out as it is.
        if (run > 1 || bytes[i] >= 0xC0) coded.push_back(static_cast<uint8_t>(0xC0 | run));
        coded.push_back(bytes[i]);
        i += run;
    }
    return coded;
}

TEST(Decoding, PlacedAnywhereShowsItsOwnPixelsCutAtTheEdges) {
    // 203 wide (padding bits in every line), lines one byte longer than needed, 3 planes; the
    // data mixes runs with single bytes, some of them 0xC0 or more.
    const int width = 203, height = 77, planes = 3, bytes_per_line = (width + 7) / 8 + 1;
    std::vector<uint8_t> decoded;
    uint32_t seed = 12345;
    // Of 87 bytes in a row, the first 29 are 0xF0 and the others pseudo-random. With 27 bytes to a
    // line, those runs cross plane boundaries at changing places.
    for (int i = 0; i < height * planes * bytes_per_line; ++i) {
        // The fixed seed makes the data the same in each run, and unsigned arithmetic may wrap
        // without harm. The top byte is taken because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1103515245u + 12345u;
        decoded.push_back(i / 29 % 3 == 0 ? 0xF0 : static_cast<uint8_t>(seed >> 24));
    }
    const std::vector<uint8_t> file =
        handmade(planes, width - 1, height - 1, bytes_per_line, run_length_coded(decoded));
    // The colour of image pixel (column, row), read bit by bit from the plane lines.
    const auto colour = [&](int column, int row) {
        int c = 0;
        for (int plane = 0; plane < planes; ++plane) {
            const uint8_t byte =
                decoded[static_cast<size_t>((row * planes + plane) * bytes_per_line + column / 8)];
            c |= ((byte >> (7 - column % 8)) & 1) << plane;
        }
        return c;
    };
    // Offsets that are not multiples of 8 force bits to be shifted between bytes. At (437, 273)
    // the image ends exactly in the lower right corner, (639, 349) leaves one pixel, and (-203,
    // 0), (640, 0), (0, 350) and (-1, -77) are just outside.
    const struct {
        int x, y;
    } places[] = {{0, 0},    {3, 1},     {8, 0},     {-5, -2},  {-13, 0},  {-200, 10},
                  {-203, 0}, {630, 340}, {639, 349}, {640, 0},  {0, 350},  {437, 273},
                  {7, -76},  {-1, -77},  {100, 349}, {-8, 300}, {1000, 0}, {0, -1000}};
    const pc::EgaSurface before = patterned_surface();
    for (const auto& place : places) {
        // Starting from the untouched pattern keeps the marks of one position from hiding an error
        // at the next.
        pc::EgaSurface s = before;
        // A picture entirely off the screen still counts as drawn: the result is ok and the
        // surface stays the same.
        ASSERT_EQ(pcx::draw_image(file, s, place.x, place.y), pcx::results::ok);
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) {
                const int column = x - place.x, row = y - place.y;
                const bool inside = column >= 0 && column < width && row >= 0 && row < height;
                ASSERT_EQ(s.pixel(x, y), inside ? colour(column, row) : before.pixel(x, y))
                    << "pixel " << x << "," << y << " with the image at " << place.x << ","
                    << place.y;
            }
    }
}

// Each case spoils one property while the data would be long enough for the rest, so the expected
// result points to a single check in the decoder.
TEST(Decoding, BrokenOrUnsupportedHeadersDrawNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int result;
    };
    const std::vector<uint8_t> line(64, 0x55);
    std::vector<uint8_t> not_pcx = handmade(4, 7, 0, 1, {1, 2, 3, 4});
    // The rest of this file is a valid picture, so the first byte alone must be the reason for
    // refusing it.
    not_pcx[0] = 0x0B;
    const std::vector<uint8_t> whole_header = handmade(4, 7, 0, 1, {});
    const Case cases[] = {
        {"empty", {}, pcx::results::read_error},
        {"first byte only", {0x0A}, pcx::results::read_error},
        {"other first byte", not_pcx, pcx::results::not_pcx},
        {"header cut short",
         {whole_header.begin(), whole_header.begin() + 100},
         pcx::results::read_error},
        {"8 bits per pixel", handmade(1, 7, 0, 8, line, 8), pcx::results::unsupported_image},
        {"0 planes", handmade(0, 7, 0, 1, line), pcx::results::unsupported_image},
        {"5 planes", handmade(5, 7, 0, 1, line), pcx::results::unsupported_image},
        {"255 planes", handmade(255, 7, 0, 1, line), pcx::results::unsupported_image},
        {"0 bytes per line", handmade(4, 7, 0, 0, line), pcx::results::unsupported_image},
        {"lines shorter than the window", handmade(1, 63, 0, 7, line),
         pcx::results::unsupported_image},
        {"xmax below xmin",
         [&] {
             std::vector<uint8_t> f = handmade(1, 0, 0, 1, line);
             // Byte 4 is the low byte of xmin. With xmin 5 and xmax 0 the width would come out
             // negative.
             f[4] = 5;
             return f;
         }(),
         pcx::results::unsupported_image},
    };
    for (const Case& c : cases) {
        pc::EgaSurface s = patterned_surface();
        EXPECT_EQ(pcx::draw_image(c.file, s, 0, 0), c.result) << c.what;
        // Refusal must come before the first write, so the surface is compared in full with a
        // freshly made pattern.
        EXPECT_EQ(s.pixels(), patterned_surface().pixels()) << c.what;
    }
}

TEST(Decoding, LyingSizesEndAtTheDataWithAReadError) {
    // Window and line length far beyond the few data bytes there are.
    const std::vector<uint8_t> data = {0xFF, 0x12, 0x34, 0xC5, 0xFF};
    for (const auto& file : {handmade(4, 65535, 65535, 65535, data),
                             handmade(1, 639, 65535, 80, data), handmade(4, 8, 1, 65535, data)}) {
        pc::EgaSurface s;
        EXPECT_EQ(pcx::draw_image(file, s, 0, 0), pcx::results::read_error);
    }
    // Lines below the screen are never needed: 351 lines declared, data for 350.
    std::vector<uint8_t> full;
    // Each pair decodes to the single byte 0x80, which is one whole line with its leftmost pixel
    // set.
    for (int i = 0; i < 350; ++i) full.push_back(0xC1), full.push_back(0x80);
    pc::EgaSurface s;
    EXPECT_EQ(pcx::draw_image(handmade(1, 7, 350, 1, full), s, 0, 0), pcx::results::ok);
    // The last line on the screen did get drawn, so the decoder stopped after it and not before.
    EXPECT_EQ(s.pixel(0, 349), 1);
}

// Depends on a file produced by the build, so the test asserts that it exists and names the target
// to build, instead of skipping.
TEST(TitlePicture, BuiltPictureIsAFullScreenWithTheCurveColours) {
    const std::string path = std::string(BIORHYTHM_BINARY_DIR) + "/first.ecr";
    ASSERT_TRUE(fs::exists(path)) << path << " is missing: build the title_picture_file target";
    const std::vector<uint8_t> file = read_bytes(path);
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[pcx::header::planes], 4);
    EXPECT_EQ(file[pcx::header::bits_per_pixel], 1);
    Shown shown(path);
    ASSERT_EQ(shown.palette_result, pcx::results::ok);
    ASSERT_EQ(shown.display_result, pcx::results::ok);
    std::array<int, 16> counts{};
    for (uint8_t p : shown.machine.surface().pixels()) ++counts[p];
    // The thresholds are rough on purpose: they show that these colours are really used without
    // fixing the exact drawing.
    for (int colour : {13, 10, 14, 15})
        EXPECT_GT(counts[static_cast<size_t>(colour)], 500) << colour;
    EXPECT_GT(counts[0], 640 * 350 / 2) << "the background should be colour 0";

    // Placed after the checks that need no peer, so those still count on a machine without netpbm.
    if (!netpbm_installed()) GTEST_SKIP() << "netpbm (pcxtoppm) is not installed";
    TempFolder folder;
    write_bytes(folder.file("first.pcx"), file);
    ASSERT_TRUE(run_in(folder, "pcxtoppm first.pcx > first.ppm"));
    const RgbImage decoded = read_ppm(folder.file("first.ppm"));
    ASSERT_EQ(decoded.width, 640);
    ASSERT_EQ(decoded.height, 350);
    expect_screen_shows(shown, decoded);
}

class KitFiles : public ::testing::Test {
  protected:
    // Runs before each test of the class. The stripes make the screen visibly non-empty, so a call
    // that should leave it alone is caught even if it merely clears it.
    KitFiles() {
        m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) m.surface().set_pixel(x, y, static_cast<uint8_t>(x % 16));
        before = m.surface().pixels();
        // A filler value in all registers shows whether a failed palette read has touched the
        // caller's record.
        for (auto& r : sentinel.registers) r = 0x2A;
    }
    int read_palette(const std::string& path, pcx::PaletteRecord& record) {
        return kit.read_file_palette(5, path.c_str(), record);
    }
    // 40x30 in 4 planes from our writer.
    std::vector<uint8_t> valid_file() {
        // The palette is the default one reversed, so colours read from the file cannot be
        // confused with those the mode set loaded.
        std::array<uint32_t, 16> palette{};
        for (int i = 0; i < 16; ++i) palette[static_cast<size_t>(i)] = test_colour(15 - i);
        return pcx::encode_pcx16(pattern_indexes(40, 30, 16), 40, 30, palette);
    }

    TempFolder folder;
    pc::Machine m;
    pcx::DisplayKit kit{m};
    std::vector<uint8_t> before;
    pcx::PaletteRecord sentinel;
};

TEST_F(KitFiles, BadFirstByteDrawsNothingButGivesItsPalette) {
    std::vector<uint8_t> file = valid_file();
    file[0] = 0x0B;
    write_bytes(folder.file("a.pcx"), file);
    pcx::PaletteRecord record = sentinel;
    // Reading the palette does not look at the first byte, while display_file refuses the same
    // file. A caller therefore cannot take a good palette result as proof of a PCX file.
    EXPECT_EQ(read_palette(folder.file("a.pcx"), record), pcx::results::ok);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(record.registers[i], pc::default_palette[15 - i]);
    EXPECT_EQ(kit.display_file(folder.file("a.pcx").c_str(), 0, 0, 0), pcx::results::not_pcx);
    EXPECT_EQ(m.surface().pixels(), before);

    // 64 bytes are enough for the palette, 63 are not.
    file.resize(64);
    write_bytes(folder.file("b.pcx"), file);
    record = sentinel;
    EXPECT_EQ(read_palette(folder.file("b.pcx"), record), pcx::results::ok);
    // The last register comes from bytes 61 to 63, the final three of the shortened file.
    EXPECT_EQ(record.registers[15], pc::default_palette[0]);
    file.resize(63);
    write_bytes(folder.file("c.pcx"), file);
    record = sentinel;
    EXPECT_EQ(read_palette(folder.file("c.pcx"), record), pcx::results::read_error);
    // A partly read palette must not reach the record: 15 complete colours were there, yet none of
    // them is stored.
    EXPECT_EQ(record.registers, sentinel.registers);
}

TEST_F(KitFiles, ShortFileLeavesRecordAndScreenAlone) {
    const std::vector<uint8_t> whole = valid_file();
    // The lengths cover an empty file, the first byte alone, a cut just inside the palette, and
    // one byte short of its end.
    for (size_t size : {size_t{0}, size_t{1}, size_t{17}, size_t{63}}) {
        const std::vector<uint8_t> file(whole.begin(), whole.begin() + static_cast<long>(size));
        write_bytes(folder.file("short.pcx"), file);
        pcx::PaletteRecord record = sentinel;
        EXPECT_EQ(read_palette(folder.file("short.pcx"), record), pcx::results::read_error) << size;
        EXPECT_EQ(record.registers, sentinel.registers) << size;
        EXPECT_EQ(kit.display_file(folder.file("short.pcx").c_str(), 0, 0, 0),
                  pcx::results::read_error)
            << size;
        EXPECT_EQ(m.surface().pixels(), before) << size;
    }
}

TEST_F(KitFiles, TruncatedDataShowsTheLinesBeforeTheCut) {
    const std::vector<uint8_t> whole = valid_file();
    write_bytes(folder.file("whole.pcx"), whole);
    ASSERT_EQ(kit.display_file(folder.file("whole.pcx").c_str(), 0, 0, 0), pcx::results::ok);
    const std::vector<uint8_t> complete = m.surface().pixels();

    // A second machine is needed because the first already shows the whole picture, which would
    // make missing lines look correct.
    pc::Machine fresh;
    fresh.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    pcx::DisplayKit fresh_kit(fresh);
    std::vector<uint8_t> cut = whole;
    // Keeps the 128 header bytes and half of the packed data, so the header is valid and the end
    // comes in the middle of the image.
    cut.resize(128 + (whole.size() - 128) / 2);
    write_bytes(folder.file("cut.pcx"), cut);
    EXPECT_EQ(fresh_kit.display_file(folder.file("cut.pcx").c_str(), 0, 0, 0),
              pcx::results::read_error);
    EXPECT_EQ(fresh.surface().pixel(5, 0), complete[5]);  // the first line arrived
    int lines_shown = 0;
    for (int y = 0; y < 30; ++y) {
        bool same = true;
        for (int x = 0; x < 40; ++x)
            same = same && fresh.surface().pixel(x, y) == complete[y * 640 + x];
        // Counts complete lines from the top and stops at the first that differs, so later lines
        // that match by chance are not included.
        if (!same) break;
        ++lines_shown;
    }
    EXPECT_GT(lines_shown, 5);
    // The exact number depends on how the lines are packed, so the test asks just for some lines
    // and not all 30.
    EXPECT_LT(lines_shown, 30);
}

// Neither the open nor a read may wait for a writer: a FIFO (or a device) is a file that
// cannot be read.
TEST_F(KitFiles, FifoOrDeviceIsAFileThatCannotBeRead) {
    // Its signal ends the whole test process after 20 seconds unless it is cancelled below.
    alarm(20);  // an open that blocks fails the test rather than hanging it
    const std::string fifo = folder.file("first.ecr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An ordinary open of a FIFO for reading waits for a writer, and /dev/zero would supply data
    // without end. Both have to be refused with cannot_open before the record or the screen is
    // touched.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        pcx::PaletteRecord record = sentinel;
        EXPECT_EQ(read_palette(path, record), pcx::results::cannot_open) << path;
        EXPECT_EQ(record.registers, sentinel.registers);
        EXPECT_EQ(kit.display_file(path.c_str(), 0, 0, 0), pcx::results::cannot_open) << path;
    }
    // Cancels the timer, which would otherwise go off during a later test in the same process.
    alarm(0);
    EXPECT_EQ(m.surface().pixels(), before);
}

// A host that ends the run at the first wait it is given.
struct EndingHost : pc::Host {
    // A clock that stands still is enough, because the first wait already leaves by an exception.
    int64_t now_ms() override { return 0; }
    void wait(const pc::DisplaySource&, pc::InputSide&, std::optional<int64_t>) override {
        // Counted before the throw, so that the test can see that the wait took place and happened
        // once.
        ++waits;
        throw pc::ProgramExit{143};
    }
    int waits = 0;
};

// Runs of length 0 draw nothing however many there are: a long file of them is read through
// with waits between, where the host answers signals as at any wait.
TEST_F(KitFiles, LongFileOfEmptyRunsLetsTheHostEndTheRun) {
    std::vector<uint8_t> file = valid_file();
    file.resize(pcx::header::size);
    // The shift comes to 4194304 pairs, 8 MiB of data that decodes to nothing, so the picture
    // stays at its first byte throughout.
    for (int i = 0; i < 4 << 20; ++i) {
        file.push_back(0xC0);
        file.push_back(0x00);
    }
    write_bytes(folder.file("empty_runs.pcx"), file);
    EndingHost host;
    m.set_host(&host);
    const auto show = [&] { kit.display_file(folder.file("empty_runs.pcx").c_str(), 0, 0, 0); };
    // The exception has to pass through the kit's reading code to the caller; if it were turned
    // into a result code the program would not end.
    EXPECT_THROW(show(), pc::ProgramExit);
    EXPECT_EQ(host.waits, 1);
    // The machine belongs to the fixture and outlives the local host, so the pointer must be taken
    // back before the host is gone.
    m.set_host(nullptr);
}

// The lines below the screen are never read: a picture taller than 350 lines ends at the
// screen's last line, whatever (or however little) follows.
TEST_F(KitFiles, ReadingEndsAtTheScreensLastLine) {
    constexpr int height = 2000;
    // Takes a header from our writer for its valid fixed fields and then replaces the planes, the
    // window and the line length. Both bytes of each size are set, since leftovers of the 40x30
    // picture would change the value.
    std::vector<uint8_t> file = valid_file();
    file.resize(pcx::header::size);
    file[pcx::header::planes] = 1;
    file[pcx::header::xmin] = file[pcx::header::ymin] = 0;
    file[pcx::header::xmin + 1] = file[pcx::header::ymin + 1] = 0;
    file[pcx::header::xmax] = 7;
    file[pcx::header::xmax + 1] = 0;
    // The last line is 1999 = 0x07CF, stored as 0xCF and then 0x07.
    file[pcx::header::ymax] = static_cast<uint8_t>((height - 1) & 0xFF);
    file[pcx::header::ymax + 1] = static_cast<uint8_t>((height - 1) >> 8);
    file[pcx::header::bytes_per_line] = 2;
    file[pcx::header::bytes_per_line + 1] = 0;
    for (int line = 0; line < pc::ega::height; ++line) {
        file.push_back(0xFF);
        file.push_back(0x00);
    }
    write_bytes(folder.file("tall.pcx"), file);
    EXPECT_EQ(kit.display_file(folder.file("tall.pcx").c_str(), 0, 0, 0), pcx::results::ok);
}

TEST_F(KitFiles, MissingFileAndWrongModeAndPage) {
    pcx::PaletteRecord record = sentinel;
    EXPECT_EQ(read_palette(folder.file("none.pcx"), record), pcx::results::cannot_open);
    EXPECT_EQ(record.registers, sentinel.registers);
    EXPECT_EQ(kit.display_file(folder.file("none.pcx").c_str(), 0, 0, 0),
              pcx::results::cannot_open);
    // The type is checked before the file is opened: the file is missing here too, yet the result
    // names the type.
    EXPECT_EQ(kit.read_file_palette(22, folder.file("none.pcx").c_str(), record),
              pcx::results::bad_display_type);

    write_bytes(folder.file("a.pcx"), valid_file());
    // The file is good and the mode is right, so page 1 alone causes the refusal.
    EXPECT_EQ(kit.display_file(folder.file("a.pcx").c_str(), 0, 0, 1),
              pcx::results::unsupported_image);
    EXPECT_EQ(m.surface().pixels(), before);
    m.bios_set_video_mode(pc::video_modes::text_80x25_colour);
    EXPECT_EQ(kit.display_file(folder.file("a.pcx").c_str(), 0, 0, 0),
              pcx::results::wrong_video_mode);
    // Entering text mode does not clear the graphics surface, so the stripes are still there to
    // show that the refused call drew nothing.
    EXPECT_EQ(m.surface().pixels(), before);
}

}  // namespace

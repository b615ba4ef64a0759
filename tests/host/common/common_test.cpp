// What the hosts share: UTF-8 decoding, typed text, DOS text for a terminal, the blink clock,
// the pointer meter, PNG pictures (read back by the tests' own reader), screenshot names and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/common/blink_clock.h"
#include "host/common/picture_file.h"
#include "host/common/png.h"
#include "host/common/pointer_meter.h"
#include "host/common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/rasterizer.h"
#include "png.h"
#include "temp_folder.h"
#include "utf8_cases.h"

namespace {

namespace common = host::common;
namespace fs = std::filesystem;

// The strict rules show in the lengths of the expected lists: an overlong or surrogate sequence of
// three bytes gives three failures, not one. A valid character cut short costs only its lead byte,
// so in "\xD0x" the 'x' still decodes.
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
        // next_code_point takes the position by reference and moves it past what it read, and the
        // loop has no step of its own. It ends only because a malformed byte moves the position
        // too: "\xD0x" goes from 0 to 1 with no code point, then from 1 to 2 with 'x'.
        while (at < c.text.size()) {
            const auto cp = common::next_code_point(c.text, at);
            got.push_back(cp ? static_cast<int64_t>(*cp) : -1);
        }
        EXPECT_EQ(got, c.decoded) << testing::PrintToString(c.text);
    }
}

// A sequence is unfinished while its bytes could still begin a valid character, and its length is
// then all of them. Once they cannot, the length is 1, so that a caller steps over the first byte
// alone and tries again at the next. "\xE2\x95" is unfinished with length 2; with an 'x' after it
// the same start is malformed with length 1.
TEST(Utf8, SequencesSayWhetherMoreMayFollow) {
    struct Case {
        std::string bytes;
        int64_t code_point;  // -1 none
        size_t length;
        bool unfinished;
    };
    const Case cases[] = {
        {"A", 'A', 1, false},
        {"\xD0\x96\xD0", 0x416, 2, false},  // the first character only
        {"\xF0\x9F\x98\x80", 0x1F600, 4, false},
        {"", -1, 0, true},
        {"\xD0", -1, 1, true},
        {"\xE2\x95", -1, 2, true},
        {"\xF0\x9F\x98", -1, 3, true},
        // Known to be malformed at their second byte, however many more would follow.
        {"\xE0\x90", -1, 1, false},  // overlong
        {"\xED\xA0", -1, 1, false},  // a surrogate
        {"\xF0\x8F", -1, 1, false},  // overlong
        {"\xF4\x90", -1, 1, false},  // beyond U+10FFFF
        {"\xE2\x95x", -1, 1, false},
        {"\xC1", -1, 1, false},
        {"\xF5", -1, 1, false},
        {"\xBF", -1, 1, false},
    };
    for (const Case& c : cases) {
        const common::Utf8Sequence got = common::utf8_sequence(c.bytes);
        const std::string what = testing::PrintToString(c.bytes);
        // The code point is widened to a signed type so that -1 can stand for none, which no real
        // code point equals.
        EXPECT_EQ(got.code_point ? static_cast<int64_t>(*got.code_point) : -1, c.code_point)
            << what;
        EXPECT_EQ(got.length, c.length) << what;
        EXPECT_EQ(got.unfinished, c.unfinished) << what;
    }
}

TEST(TypedText, Utf8BoundaryCasesTypeWhatEveryHostTypes) {
    for (const test_support::Utf8Case& c : test_support::utf8_cases()) {
        // The added "x" follows whatever the case ends with. It must come out as typed, so a
        // sequence cut short at the end of a case may not swallow the character after it.
        const std::vector<uint8_t> typed = common::typed_text(c.bytes + "x").bytes;
        EXPECT_EQ(std::string(typed.begin(), typed.end()), c.typed + "x") << c.what;
    }
}

// The input is split three ways: characters that can be typed become CP866 bytes, well-formed
// characters that cannot are kept in left_out as UTF-8 in their order, and malformed bytes are
// only counted. In "x\xFFy\xC3" both 0xFF and the unfinished 0xC3 count, which makes 2, while
// left_out stays empty. Tab, DEL and CR belong to the characters left out.
TEST(TypedText, GivesWhatTypingGivesAndSaysWhatItLeftOut) {
    struct Case {
        std::string utf8;
        std::string cp866;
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

// The line stops at whichever of CR and LF comes first, so a CR LF pair leaves no CR behind, and
// text that begins with a line end gives an empty line.
TEST(TypedText, FirstLineEndsAtEitherLineEnd) {
    EXPECT_EQ(common::first_line("Pasted Person\nsecond"), "Pasted Person");
    EXPECT_EQ(common::first_line("Pasted Person\r\nsecond"), "Pasted Person");
    EXPECT_EQ(common::first_line("one\rtwo"), "one");
    EXPECT_EQ(common::first_line("only"), "only");
    EXPECT_EQ(common::first_line("\nsecond"), "");
}

// Only the pair CR LF turns into one LF. The bytes above 0x7F are read as CP866, where 0xFF is the
// no-break space and so becomes two bytes of UTF-8.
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

// Phases change at multiples of 267 ms, and the wake time is the first multiple strictly after
// now, or the deadline if that is earlier. At 1000 three whole phases have passed, so the next
// change is at 4 * 267 = 1068; at exactly 267 it is 534, not 267, or the host would wake again at
// once.
TEST(BlinkClock, WakesForTheNextPhaseOnlyWhileSomethingBlinks) {
    struct Case {
        bool blinking;
        std::optional<int64_t> deadline;
        int64_t now;
        std::optional<int64_t> wake;
    };
    const std::vector<Case> cases = {
        {false, std::nullopt, 1000, std::nullopt},  // the form: sleep until input
        {false, 5000, 1000, 5000},                  // the opening picture's pause
        {true, std::nullopt, 0, 267},               // the error dialog
        {true, std::nullopt, 266, 267},
        {true, std::nullopt, 267, 534},
        {true, std::nullopt, 1000, 1068},
        {true, 300, 0, 267},  // the blink comes first
        {true, 100, 0, 100},  // the deadline comes first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::wake_ms(c.blinking, c.deadline, c.now), c.wake)
            << c.blinking << " at " << c.now;
    }
}

// A new generation makes the picture out of date whatever blinks. With the same generation only a
// blinking picture can age, and what counts is the phase shown, not the time gone by: drawn at 0
// and asked at 534, two changes have brought the same phase back, so nothing needs drawing.
TEST(BlinkClock, APictureIsOutOfDateWhenTheDisplayOrTheShownPhaseChanges) {
    struct Case {
        const char* what;
        bool blinking;
        int64_t drawn_at;
        uint64_t generation;
        int64_t now;
        bool out_of_date;
    };
    const std::vector<Case> cases = {
        {"still, nothing blinks", false, 0, 1, 100000, false},
        {"a new display", false, 0, 2, 0, true},
        {"blinking, the same phase", true, 0, 1, 266, false},
        {"blinking, the other phase", true, 0, 1, 267, true},
        {"blinking, the first phase again", true, 0, 1, 534, false},
        {"drawn hidden, shown again", true, 300, 1, 534, true},
        {"blinking and a new display", true, 0, 2, 1, true},
    };
    for (const Case& c : cases) {
        common::BlinkClock clock;
        EXPECT_TRUE(clock.out_of_date(1, c.drawn_at)) << "nothing drawn yet";
        // The clock is told the phase that was drawn, not the time, so the caller must work it out
        // from the moment used for the drawing. For 300 that is the second phase, which is hidden.
        clock.drawn(1, c.blinking, pc::blink_phase_visible(c.drawn_at));
        EXPECT_EQ(clock.out_of_date(c.generation, c.now), c.out_of_date) << c.what;
        // shows compares the generation alone. In the case of the other phase it stays true
        // although out_of_date is true as well.
        EXPECT_EQ(clock.shows(c.generation), c.generation == 1) << c.what;
        clock.forget();
        // This asks about the very generation and time that were drawn, which would be up to date
        // if the clock still remembered them.
        EXPECT_TRUE(clock.out_of_date(1, c.drawn_at)) << c.what << ", forgotten";
    }
}

// The member wake_ms takes whether anything blinks from the last call of drawn. The second call
// replaces the first, so the same question at 1000 changes from no wake at all to 1068.
TEST(BlinkClock, WakesAsTheDrawnPictureNeeds) {
    common::BlinkClock clock;
    clock.drawn(1, false, true);
    EXPECT_EQ(clock.wake_ms(std::nullopt, 1000), std::nullopt);
    clock.drawn(2, true, true);
    EXPECT_EQ(clock.wake_ms(std::nullopt, 1000), 1068);
    EXPECT_EQ(clock.wake_ms(1010, 1000), 1010);
}

// The default screen is 640 by 350 pixels and answers to 640 by 400 mickeys, so a pixel is 1
// mickey across and 8/7 down. Each move reports the difference between the whole mickeys of the
// new and the old position: from row 100 to 114 is from 114.29 to 130.29, hence 16. A NaN in one
// coordinate drops the whole position and keeps the last good one, so going on from 5 to 6 still
// gives 1.
TEST(PointerMeter, PositionsAsMickeysAtThePcsRate) {
    using Motion = common::PointerMeter::Motion;
    struct Step {
        double x, y;
        Motion motion;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"the first position is a start, not a move", {{320, 175, {0, 0}}}},
        {"a column across is 8 mickeys, a row down 16",
         {{100, 100, {0, 0}}, {108, 100, {8, 0}}, {108, 114, {0, 16}}, {100, 86, {-8, -32}}}},
        {"fractions of a mickey add up",
         {{0, 0, {0, 0}}, {0.4, 0.4, {0, 0}}, {0.8, 0.8, {0, 0}}, {1.2, 1.2, {1, 1}}}},
        {"seven pixels down are eight mickeys", {{10, 7, {0, 0}}, {10, 14, {0, 8}}}},
        {"a position that is no number moves nothing",
         {{5, 5, {0, 0}}, {std::nan(""), 5, {0, 0}}, {6, 5, {1, 0}}}},
    };
    for (const Case& c : cases) {
        // Each case needs a meter of its own, since the first position given to a new one only
        // sets the start.
        common::PointerMeter meter;
        for (const Step& s : c.steps) {
            const Motion got = meter.move_to(s.x, s.y);
            EXPECT_EQ(got.dx, s.motion.dx) << c.what << " at " << s.x << "," << s.y;
            EXPECT_EQ(got.dy, s.motion.dy) << c.what << " at " << s.x << "," << s.y;
        }
    }
}

TEST(PointerMeter, ManySmallMovesSumToTheWholeWay) {
    common::PointerMeter meter;
    meter.move_to(3.3, 2.9);
    int dx = 0;
    int dy = 0;
    // One step is 0.37 mickeys across and about 0.26 down, so rounding each step by itself would
    // give 0 every time. The sum comes out right only if the fractions are carried from move to
    // move.
    for (int i = 1; i <= 700; ++i) {
        const auto m = meter.move_to(3.3 + i * 0.37, 2.9 + i * 0.23);
        dx += m.dx;
        dy += m.dy;
    }
    // From 3.3 to 262.3 pixels across (3 to 262 mickeys); from 2.9 to 163.9 down at 8/7 (3 to
    // 187 mickeys).
    EXPECT_EQ(dx, 262 - 3);
    EXPECT_EQ(dy, 187 - 3);
}

TEST(PointerMeter, LeavingTheCanvasForgetsWhereThePointerWas) {
    common::PointerMeter meter;
    meter.move_to(600, 300);
    // Without this call the next position would be reported as a move of 10 - 600 = -590 across.
    // After it, (10, 10) is a new start and the move to (18, 24) is measured from there.
    meter.leave();
    EXPECT_EQ(meter.move_to(10, 10), (common::PointerMeter::Motion{0, 0}));
    EXPECT_EQ(meter.move_to(18, 24), (common::PointerMeter::Motion{8, 16}));
}

TEST(PointerMeter, TravelInAnyUnitsAtTheRateOfTheScreenShown) {
    using Motion = common::PointerMeter::Motion;
    struct Case {
        const char* what;
        double screen_w, screen_h;
        std::vector<std::pair<double, double>> travel;
        Motion summed;
    };
    const std::vector<Case> cases = {
        {"the whole screen of cells", 80, 25, {{80, 25}}, {640, 400}},
        {"a cell is a column and a row", 80, 25, {{1, 0}, {0, 1}, {-2, -3}}, {-8, -32}},
        {"the picture's own pixels", 640, 350, {{8, 14}}, {8, 16}},
        {"a window's picture three times as large", 1920, 1050, {{24, 42}}, {8, 16}},
        {"one pixel at a time is not lost",
         933,
         700,
         std::vector<std::pair<double, double>>(933, {1, 0}),
         {640, 0}},
        {"nor back", 933, 700, std::vector<std::pair<double, double>>(700, {0, -1}), {0, -400}},
        {"travel that is no number moves nothing", 640, 350, {{std::nan(""), 5}, {8, 0}}, {8, 0}},
    };
    for (const Case& c : cases) {
        common::PointerMeter meter(c.screen_w, c.screen_h);
        Motion sum;
        for (const auto& [dx, dy] : c.travel) {
            const Motion m = meter.move_by(dx, dy);
            sum.dx += m.dx;
            sum.dy += m.dy;
        }
        EXPECT_EQ(sum, c.summed) << c.what;
    }
}

// A double such as 1e300 does not fit an int, and converting it would be undefined behaviour. The
// motion therefore has to be limited to 1 << 24 mickeys either way before the conversion, with its
// direction kept.
TEST(PointerMeter, AJumpBeyondAnyScreenStaysWithinBounds) {
    common::PointerMeter meter;
    meter.move_to(0, 0);
    const auto far = meter.move_to(1e300, -1e300);
    EXPECT_GT(far.dx, 0);
    EXPECT_LT(far.dy, 0);
    EXPECT_LE(far.dx, 1 << 24);
    EXPECT_GE(far.dy, -(1 << 24));
}

TEST(PointerMeter, ANewScreenSizeOrLeavingIsANewStart) {
    using Motion = common::PointerMeter::Motion;
    common::PointerMeter meter(933, 700);
    // One pixel is 640 / 933 = 0.69 mickeys across and 400 / 700 = 0.57 down, so nothing whole is
    // reported yet, but both fractions are pending when leave is called.
    EXPECT_EQ(meter.move_by(1, 1), (Motion{0, 0}));
    meter.leave();
    // Had the way gone before been kept, this would be 2 across.
    EXPECT_EQ(meter.move_by(2, 0), (Motion{1, 0}));
    meter.set_screen_size(1400, 1050);
    // Two pixels are now 2 * 640 / 1400 = 0.91 mickeys. The 0.37 left over from the move before
    // would have lifted this to 1, so the 0 shows that a changed size drops the remainder.
    EXPECT_EQ(meter.move_by(2, 0), (Motion{0, 0}));
    // The same size again keeps the way: 3 pixels are 1.37 mickeys.
    meter.set_screen_size(1400, 1050);
    EXPECT_EQ(meter.move_by(1, 0), (Motion{1, 0}));
}

// The shared writer against the tests' own reader: every size and kind of palette.
TEST(Png, PaletteAndRgbPicturesReadBackExactly) {
    struct Case {
        int width, height, colours;
    };
    for (const Case c : {Case{640, 350, 16}, Case{3, 2, 2}, Case{1, 1, 2}, Case{4, 1, 3},
                         Case{7, 5, 16}, Case{33, 9, 17}, Case{300, 2, 256}, Case{300, 2, 300}}) {
        std::vector<uint32_t> palette;
        for (int i = 0; i < c.colours; ++i) {
            // No two entries are equal: the low 16 bits are i * 0x0305 modulo 65536, which differ
            // for every i here because 0x0305 is odd, and the second term touches only higher
            // bits. Otherwise the picture could hold fewer colours than the case names and get a
            // smaller format than expected.
            palette.push_back(static_cast<uint32_t>(i * 0x010305 + (i % 7) * 0x200000) & 0xFFFFFF);
        }
        std::vector<uint8_t> indexes;
        std::vector<uint32_t> rgb;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The pattern reaches enough colours to force the format expected below. With 300
                // colours the first row is x * 7 % 300 for x from 0 to 299, which meets all 300
                // since 7 and 300 have no common factor.
                const int i = (x * 7 + y * 13 + x * y) % c.colours;
                // The remainder matters only with 300 colours, where an index does not fit a byte;
                // the indexes are then not used, as no palette picture is encoded above 256
                // colours.
                indexes.push_back(static_cast<uint8_t>(i % 256));
                rgb.push_back(palette[static_cast<size_t>(i)]);
            }
        }
        const std::vector<uint8_t> from_rgb = common::encode_png(c.width, c.height, rgb);
        std::vector<std::vector<uint8_t>> files;
        // Every packing, the rows less the rows above them included.
        for (const common::Packing packing :
             {common::best_compression, common::fastest_compression, common::run_compression}) {
            files.push_back(common::encode_png(c.width, c.height, rgb, packing));
            if (c.colours <= 256) {
                files.push_back(common::encode_palette_png(
                    common::PaletteImage{c.width, c.height, indexes, palette}, packing));
            }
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
        // In a PNG file the signature takes 8 bytes, the header chunk's length and type 8 more,
        // and width and height another 8. Byte 24 is therefore the bit depth and byte 25 the
        // colour type.
        EXPECT_EQ(from_rgb[25], c.colours <= 256 ? 3 : 2);
        EXPECT_EQ(from_rgb[24], c.colours <= 16 ? 4 : 8);
    }
}

TEST(Png, RgbaPicturesKeepTheirTransparency) {
    const int width = 5;
    const int height = 3;
    std::vector<uint32_t> rgba;
    for (int i = 0; i < width * height; ++i) {
        // The pixels are 0xRRGGBBAA. Pixel 1 is 0x01020304 + 0x7F = 0x01020383, alpha 0x83; the
        // second term makes alpha jump between neighbours instead of rising evenly.
        rgba.push_back(static_cast<uint32_t>(i) * 0x01020304u +
                       static_cast<uint32_t>(i % 3) * 0x7F);
    }
    const std::vector<uint8_t> file = common::encode_rgba_png(width, height, rgba);
    ASSERT_GT(file.size(), 41u);
    EXPECT_EQ(file[24], 8);  // bits a channel
    EXPECT_EQ(file[25], 6);  // RGBA
    const auto image = test_support::decode_png(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixels.size(), rgba.size());
    // The tests' reader returns colours as 0xRRGGBB, so this compares all but the alpha, which is
    // checked below in the unpacked data.
    for (size_t i = 0; i < rgba.size(); ++i) EXPECT_EQ(image->pixels[i], rgba[i] >> 8) << i;
    // The one IDAT after the header holds each row's filter byte and its pixels, alpha last.
    const size_t idat = 8 + 25;
    // Chunk lengths are big-endian. The length is followed by four bytes of type, so the packed
    // data begins at idat + 8.
    const uint32_t length = static_cast<uint32_t>(file[idat] << 24 | file[idat + 1] << 16 |
                                                  file[idat + 2] << 8 | file[idat + 3]);
    ASSERT_EQ(std::string(file.begin() + idat + 4, file.begin() + idat + 8), "IDAT");
    std::vector<uint8_t> raw(static_cast<size_t>(height * (1 + width * 4)));
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_size, file.data() + idat + 8, length), Z_OK);
    ASSERT_EQ(raw_size, raw.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A row is 1 filter byte and 5 * 4 bytes of pixels, 21 in all. For x = 1, y = 1 this
            // gives 21 + 1 + 4 + 3 = 29. The byte found there is the alpha itself only while rows
            // are written with filter type 0; another filter would store differences.
            const size_t at = static_cast<size_t>(y * (1 + width * 4) + 1 + x * 4 + 3);
            EXPECT_EQ(raw[at], rgba[static_cast<size_t>(y * width + x)] & 0xFF) << x << "," << y;
        }
    }
    // Four pixels are too few for 5 by 3, and a width of 0 is no picture: both give an empty
    // result instead of a file.
    EXPECT_TRUE(common::encode_rgba_png(width, height, std::span(rgba).first(4)).empty());
    EXPECT_TRUE(common::encode_rgba_png(0, height, rgba).empty());
}

// Each call breaks one rule: two indexes for three pixels, index 2 in a palette whose last entry
// is 1, a palette without colours, a width of 0, and two RGB values for four pixels.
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

TEST(Png, TheDisplayAsTheMonitorShowsIt) {
    pc::Machine machine;
    // Text mode: the rasterizer's picture of the cells.
    const pc::Display text = machine.display();
    std::vector<uint32_t> raster;
    // The picture in the file must equal the one rasterize makes with true as its second argument,
    // pixel for pixel.
    pc::rasterize(text, true, raster);
    auto image = test_support::decode_png(common::display_png(text));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 350);
    EXPECT_EQ(image->pixels, raster);
}

TEST(ScreenshotFiles, NamedByTheLocalTimeAndNeverOverwritten) {
    // std::tm counts years from 1900 and months from 0, so 124 and 2 are March 2024. The name pads
    // each field with zeros.
    std::tm t{};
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
    // Folder and time are the same as in the save before, so the plain name is taken and the
    // number 2 is added. Reading both files back shows that the first kept its bytes.
    const common::WrittenFile b = common::save_screenshot(folder.path(), when, second);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(b.error, "");
    EXPECT_EQ(a.path.filename(), "biorhythm-2024-03-05-09-07-03.png");
    EXPECT_EQ(b.path.filename(), "biorhythm-2024-03-05-09-07-03-2.png");
    EXPECT_EQ(test_support::read_bytes(a.path), "\x01\x02\x03");
    EXPECT_EQ(test_support::read_bytes(b.path), "\x04\x05");
}

// A missing folder is reported with the system's own text and is not created. On Linux /dev/full
// can be opened but fails on writing for lack of space, so the different message expected for it
// shows that no write was tried.
TEST(ScreenshotFiles, AFolderThatTakesNoFileSaysWhy) {
    const test_support::TempFolder folder("biorhythm-screenshots");
    const fs::path missing = folder.path() / "gone";
    const common::WrittenFile shot = common::save_screenshot(missing, std::time(nullptr), {1});
    EXPECT_EQ(shot.error, "No such file or directory");
    const common::WrittenFile chart = common::write_file(missing / "c.png", {1});
    EXPECT_EQ(chart.error, "No such file or directory");
    // What is not a regular file is refused before it is opened: a device, a folder.
    EXPECT_EQ(common::write_file("/dev/full", std::vector<uint8_t>(4096, 1)).error,
              "not a regular file");
    EXPECT_EQ(common::write_file(folder.path(), {1}).error, "Is a directory");
}

TEST(ScreenshotFiles, AppearWholeUnderANameNobodyHasAndLeaveNoPartFile) {
    const test_support::TempFolder folder("biorhythm-screenshots");
    const std::time_t when = std::time(nullptr);
    const common::WrittenFile first = common::save_screenshot(folder.path(), when, {1, 2, 3});
    const common::WrittenFile second = common::save_screenshot(folder.path(), when, {4, 5});
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(second.error, "");
    EXPECT_NE(first.path, second.path);
    EXPECT_TRUE(second.path.string().ends_with("-2.png")) << second.path;
    // A chart written over an existing file replaces it whole, through a link too.
    const fs::path chart = folder.path() / "c.png";
    const fs::path link = folder.path() / "link.png";
    // The link's target is the bare file name, which is resolved in the link's own folder. The
    // chart does not exist yet, so the link dangles until the next write.
    fs::create_symlink(chart.filename(), link);
    ASSERT_EQ(common::write_file(chart, {9, 9, 9, 9}).error, "");
    ASSERT_EQ(common::write_file(link, {7}).error, "");
    // Renaming a finished file onto the link's path would have put a regular file in its place.
    // The link survives only if the write goes to the file it points to.
    EXPECT_TRUE(fs::is_symlink(link));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order. Sorted, the two screenshots come first, as
    // "biorhythm" stands before "c.png" and "link.png", which fixes the positions checked below.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], "c.png");
    EXPECT_EQ(names[3], "link.png");
    // The four bytes written first are gone and only the one written through the link remains.
    EXPECT_EQ(fs::file_size(chart), 1u);
    for (const std::string& name : names) EXPECT_EQ(name.find(".part"), std::string::npos);
}

}  // namespace

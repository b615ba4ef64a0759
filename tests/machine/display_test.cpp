// The display value hosts read: its generation, its contents, attribute decoding, the rasterizer.
#include "platform/machine/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/hardware.h"
#include "platform/machine/machine.h"
#include "platform/machine/rasterizer.h"
#include "platform/machine/text_font.h"

namespace {

// Every way the picture can change moves the generation; reads and writes elsewhere do not.
TEST(DisplayValue, GenerationMovesExactlyWhenThePictureMayHaveChanged) {
    // One action on a new machine and whether it should change the display generation. A
    // captureless lambda converts to the plain function pointer in `act`.
    struct Case {
        const char* what;
        void (*act)(pc::Machine&);
        bool moves;
    };
    // The addresses test both edges of the text window: 0xBFFF:0x000F is linear 0xBFFFF, its last
    // byte, while 0xB7FF:0x000F is 0xB7FFF, one byte below 0xB8000.
    const std::vector<Case> cases = {
        {"text memory write", [](pc::Machine& m) { m.poke(0xB800, 10, 'x'); }, true},
        {"last byte of the text window", [](pc::Machine& m) { m.poke(0xBFFF, 0x000F, 1); }, true},
        {"write below the text window", [](pc::Machine& m) { m.poke(0xB7FF, 0x000F, 1); }, false},
        {"write above it", [](pc::Machine& m) { m.poke(0xC000, 0, 1); }, false},
        {"BIOS data write", [](pc::Machine& m) { m.set_bios_byte(0x17, 4); }, false},
        {"port read", [](pc::Machine& m) { m.in(pc::ports::input_status_colour); }, false},
        {"CRT controller write",
         [](pc::Machine& m) {
             // The index port chooses the register that the next data write reaches, so this order
             // matters.
             m.out(pc::ports::crtc_index_colour, pc::crtc::start_address_high);
             m.out(pc::ports::crtc_data_colour, 0x10);
         },
         true},
        {"attribute controller write",
         [](pc::Machine& m) { m.out(pc::ports::attribute_controller, 0x20); }, true},
        {"mode set", [](pc::Machine& m) { m.bios_set_video_mode(0x10); }, true},
        {"surface pixel", [](pc::Machine& m) { m.surface().set_pixel(3, 3, 5); }, true},
        {"surface pixel off the screen", [](pc::Machine& m) { m.surface().set_pixel(-1, 3, 5); },
         false},
        {"plane byte", [](pc::Machine& m) { m.surface().write_plane_byte(1, 0, 0, 0xFF); }, true},
        {"run of pixels",
         [](pc::Machine& m) {
             // Starting at x = 637 in row 349, three pixels end exactly on the last pixel of the
             // screen.
             const uint8_t run[3] = {1, 2, 3};
             m.surface().write_pixels(637, 349, run);
         },
         true},
        {"run of pixels off the screen",
         [](pc::Machine& m) {
             // x = 640 is one past the right edge. Without clipping, offset 640 would land on the
             // first pixel of row 1 and change the picture.
             const uint8_t run[3] = {1, 2, 3};
             m.surface().write_pixels(640, 0, run);
         },
         false},
        {"pixels taken for drawing",
         [](pc::Machine& m) { m.surface().pixels_for_drawing()[0] = 7; }, true},
        {"key typed",
         [](pc::Machine& m) {
             m.push_key({0x1E61, false});
         },
         false},
    };
    for (const Case& c : cases) {
        // A new machine for each case keeps a mode or register set by one from affecting the next.
        pc::Machine m;
        const uint64_t before = m.display_generation();
        c.act(m);
        // Only a difference is checked, not its size, since an action such as the CRT controller
        // one makes several writes.
        EXPECT_EQ(m.display_generation() != before, c.moves) << c.what;
        EXPECT_EQ(m.display().generation, m.display_generation()) << c.what;
    }
}

TEST(DisplayValue, ShowsTheSelectedPageThroughThePalette) {
    pc::Machine m;
    // Page 1 starts 0x800 cells in; show it, then write its first cell.
    m.out(pc::ports::crtc_index_colour, pc::crtc::start_address_high);
    m.out(pc::ports::crtc_data_colour, 0x08);
    // A cell is two bytes, character then attribute, so cell 0x800 lies at byte offset 0x1000.
    m.poke(0xB800, 0x1000, 'Q');
    m.poke(0xB800, 0x1001, 0x1F);
    // Sixteen palette registers, then the overscan colour as the seventeenth value.
    m.bios_set_all_palette_registers(
        {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01});
    const pc::Display d = m.display();
    EXPECT_FALSE(d.graphics);
    EXPECT_EQ(d.char_at(0, 0), 'Q');
    EXPECT_EQ(d.attr_at(0, 0), 0x1F);
    // Entry 6 holds 0x14: bit 2 gives red 0xAA and bit 4 gives green 0x55, hence 0xAA5500. A plain
    // 6 would give 0xAAAA00.
    EXPECT_EQ(d.palette_rgb[6], 0xAA5500u);  // brown, not dark yellow
    EXPECT_EQ(d.palette_rgb[15], 0xFFFFFFu);
    EXPECT_EQ(d.overscan_rgb, 0x0000AAu);
    EXPECT_TRUE(d.blink_enabled);
    // Text mode offers no pixel surface, so a reader must check `graphics` or the pointer before
    // using it.
    EXPECT_EQ(d.surface, nullptr);

    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    m.surface().set_pixel(639, 349, 12);
    const pc::Display g = m.display();
    ASSERT_TRUE(g.graphics);
    ASSERT_NE(g.surface, nullptr);
    // The last pixel is 349 * 640 + 639 = 640 * 350 - 1. The surface holds the colour number 12,
    // not yet looked up in the palette.
    EXPECT_EQ((*g.surface)[640 * 350 - 1], 12);
}

TEST(DisplayValue, AttributeDecodingWithBlinkOnAndOff) {
    struct Case {
        uint8_t attribute;
        bool blink_enabled;
        uint8_t foreground, background;
        bool blink;
    };
    // With blink on, bit 7 is the blink flag and the background has only bits 4 to 6; with it off,
    // bit 7 belongs to the background. So 0xCD gives background 4 and blinking, or background 12
    // and steady.
    const std::vector<Case> cases = {
        {0x1F, true, 15, 1, false}, {0xCD, true, 13, 4, true}, {0xCD, false, 13, 12, false},
        {0x79, true, 9, 7, false},  {0xF0, true, 0, 7, true},  {0xF0, false, 0, 15, false},
    };
    for (const Case& c : cases) {
        const pc::CellColours got = pc::decode_attribute(c.attribute, c.blink_enabled);
        // The cast makes a failure print the attribute as a number; a uint8_t would be streamed as
        // a character.
        EXPECT_EQ(got.foreground, c.foreground) << int(c.attribute);
        EXPECT_EQ(got.background, c.background) << int(c.attribute);
        EXPECT_EQ(got.blink, c.blink) << int(c.attribute);
    }
}

TEST(DisplayValue, BlinkingCellsAreThoseThatChangeWithThePhase) {
    pc::Display d;
    // A cell word has the attribute in its high byte and the character in its low byte: 0x07 and a
    // space.
    d.cells.fill(0x0720);
    EXPECT_FALSE(d.has_blinking_cells());
    d.cells[5] = 0xCD20;  // a blinking blank shows the same in both phases
    EXPECT_FALSE(d.has_blinking_cells());
    d.cells[6] = 0xCD41;
    EXPECT_TRUE(d.has_blinking_cells());
    // The cells stay the same, but bit 7 of 0xCD now only selects a brighter background.
    d.blink_enabled = false;
    EXPECT_FALSE(d.has_blinking_cells());
}

// Pixels are stored row by row. Nothing checks the range here, so the picture must be rasterized
// and x and y must lie on the screen.
uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y * pc::ega::width + x)];
}

TEST(Rasterizer, TextCellsAreGlyphsOfTheFontInTheirColours) {
    pc::Display d;
    d.cells.fill(0x0720);
    // This display is built by hand, without a machine, so the test supplies the palette. Yellow,
    // 0xFFFF55, is entry 14.
    d.palette_rgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    d.cells[static_cast<size_t>(24 * 80 + 79)] = 0x1EDB;  // full block, yellow on blue
    d.cells[0] = 0x8E41;                                  // blinking A, yellow on black
    std::vector<uint32_t> pixels;
    pc::rasterize(d, true, pixels);
    ASSERT_EQ(pixels.size(), 640u * 350u);
    // The full block fills the whole 8x14 cell at the bottom right.
    for (int y = 336; y < 350; ++y)
        for (int x = 632; x < 640; ++x) ASSERT_EQ(at(pixels, x, y), 0xFFFF55u) << x << "," << y;
    // The A's pixels are the font's.
    const auto& glyph = pc::text_font_8x14['A'];
    int ink = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x) {
            // Bit 7 of a glyph row is its leftmost pixel, so x = 0 tests 0x80 and x = 7 tests
            // 0x01.
            const bool on = (glyph[static_cast<size_t>(y)] >> (7 - x)) & 1;
            ink += on;
            EXPECT_EQ(at(pixels, x, y), on ? 0xFFFF55u : 0u);
        }
    // Guards against a blank glyph, which would pass the pixel comparison without proving
    // anything.
    EXPECT_GT(ink, 10);
    // In the hidden phase the blinking A is gone and the block stays.
    pc::rasterize(d, false, pixels);
    // The vector still holds the visible phase, so these zeros also show that the second call
    // overwrites the old ink.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(at(pixels, x, y), 0u);
    EXPECT_EQ(at(pixels, 639, 349), 0xFFFF55u);
}

TEST(Rasterizer, GraphicsThroughThePaletteAndABlankedDisplay) {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    m.surface().set_pixel(100, 200, 1);
    std::vector<uint32_t> pixels;
    pc::rasterize(m.display(), true, pixels);
    EXPECT_EQ(at(pixels, 100, 200), 0x0000AAu);
    EXPECT_EQ(at(pixels, 101, 200), 0u);
    // An index byte with bit 5 clear blanks the picture to the overscan colour.
    m.bios_set_all_palette_registers(
        {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x04});
    // Reading the status port makes the attribute controller take its next write as an index.
    // Without it, 0x01 could be taken as data for a register.
    m.in(pc::ports::input_status_colour);
    m.out(pc::ports::attribute_controller, 0x01);
    pc::rasterize(m.display(), true, pixels);
    // Overscan value 0x04 is red, 0xAA0000, and it covers the drawn pixel as well as the empty
    // corner.
    EXPECT_EQ(at(pixels, 100, 200), 0xAA0000u);
    EXPECT_EQ(at(pixels, 0, 0), 0xAA0000u);
}

TEST(Rasterizer, BlinkPhases) {
    // Each phase includes its first millisecond and excludes its last boundary: visible from 0,
    // hidden from one half period, visible again from two.
    EXPECT_TRUE(pc::blink_phase_visible(0));
    EXPECT_TRUE(pc::blink_phase_visible(pc::blink_half_period_ms - 1));
    EXPECT_FALSE(pc::blink_phase_visible(pc::blink_half_period_ms));
    EXPECT_TRUE(pc::blink_phase_visible(2 * pc::blink_half_period_ms));
    EXPECT_EQ(pc::next_blink_change_ms(0), pc::blink_half_period_ms);
    // Exactly on a change, the answer is the following one, so a wait until that time always moves
    // forward.
    EXPECT_EQ(pc::next_blink_change_ms(pc::blink_half_period_ms), 2 * pc::blink_half_period_ms);
    // About 1.9 Hz, as the EGA blinks at 60 Hz every 32 frames.
    EXPECT_NEAR(1000.0 / (2 * pc::blink_half_period_ms), 1.875, 0.05);
}

// Every code page 866 glyph the program can show is drawn; box lines reach the cell edges so
// that neighbouring frame cells join.
TEST(TextFont, EveryPrintableGlyphHasInkAndBoxLinesJoin) {
    // Starts after the space, code 32, which has no ink.
    for (int code = 33; code < 256; ++code) {
        if (code == 0xFF) continue;  // the non-breaking space
        int ink = 0;
        // Counts rows with any pixel set, not the pixels themselves.
        for (uint8_t row : pc::text_font_8x14[static_cast<size_t>(code)]) ink += row != 0;
        EXPECT_GT(ink, 0) << "code " << code;
    }
    const auto& horizontal_double = pc::text_font_8x14[0xCD];  // ═
    bool left_and_right = false;
    // 0x81 is the leftmost and rightmost pixel together, so a single row must touch both edges.
    for (uint8_t row : horizontal_double) left_and_right |= (row & 0x81) == 0x81;
    EXPECT_TRUE(left_and_right);
    const auto& vertical_double = pc::text_font_8x14[0xBA];  // ║
    // The first and last rows need ink for the line to meet the cells above and below.
    EXPECT_NE(vertical_double.front(), 0);
    EXPECT_NE(vertical_double.back(), 0);
}

}  // namespace

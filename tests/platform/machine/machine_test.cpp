// The emulated PC: memory bounds, BIOS data, controllers, keyboard rules and mouse driver.
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/scripted/scripted_host.h"

namespace {

using pc::Machine;

// A linear address is segment times 16 plus offset, cut to 20 bits. FFFF:0010 is 0xFFFF0 + 0x10 =
// 0x100000, which becomes 0, and FFFF:FFFF is 0x10FFEF, which becomes 0x0FFEF.
TEST(Memory, AddressesWrapAtOneMebibyte) {
    Machine m;
    EXPECT_EQ(Machine::linear(0xFFFF, 0x0010), 0x00000u);
    EXPECT_EQ(Machine::linear(0xFFFF, 0xFFFF), 0x0FFEFu);
    EXPECT_EQ(Machine::linear(0xB800, 0x0002), 0xB8002u);
    // The byte accessors must use the same wrap, so this write has to be readable at the very
    // first byte.
    m.poke(0xFFFF, 0x0010, 0x5A);
    EXPECT_EQ(m.peek(0x0000, 0x0000), 0x5A);
    // A word at the top of a segment wraps its offset, not the segment.
    m.poke_word(0x1000, 0xFFFF, 0xBEEF);
    // Words are stored low byte first. The high byte goes to 1000:0000, linear 0x10000, and not to
    // 0x20000, the next linear address after 1000:FFFF.
    EXPECT_EQ(m.peek(0x1000, 0xFFFF), 0xEF);
    EXPECT_EQ(m.peek(0x1000, 0x0000), 0xBE);
}

TEST(Memory, StartsZeroedButForTheBiosDataAreaAndBlankTextMemory) {
    // A machine before it that filled its memory leaves nothing behind in the next one, which
    // may well be given the same storage.
    {
        Machine scribbled;
        for (uint32_t a = 0; a < Machine::memory_size; ++a) {
            // Splitting the address into a >> 4 and a & 0xF gives back exactly a when recombined,
            // so the loop reaches each byte once.
            scribbled.poke(static_cast<uint16_t>(a >> 4), static_cast<uint16_t>(a & 0xF), 0xAA);
        }
    }
    Machine m;
    const uint8_t* memory = m.memory();
    for (uint32_t a = 0; a < Machine::memory_size; ++a) {
        if (a >= 0x400 && a < 0x500) continue;  // the BIOS data area
        // Text memory from B8000 up to C0000 holds pairs: a space at the even address and
        // attribute 0x07 at the odd one. An assertion that stops at the first bad byte keeps a
        // failure from printing a message for a whole range.
        const bool text = a >= 0xB8000 && a < 0xC0000;
        ASSERT_EQ(memory[a], text ? (a % 2 == 0 ? 0x20 : 0x07) : 0) << std::hex << a;
    }
}

TEST(BiosDataArea, StartsAsColourTextWithAnEgaClassAdapter) {
    Machine m;
    EXPECT_EQ(m.bios_byte(pc::bios_data::text_columns), 80);
    EXPECT_EQ(m.bios_byte(pc::bios_data::video_mode), 0x03);
    EXPECT_NE(m.bios_byte(pc::bios_data::ega_information), 0);
    // The byte has to be nonzero to announce the adapter while its bit 0 stays clear, so both
    // properties are checked separately.
    EXPECT_EQ(m.bios_byte(pc::bios_data::ega_information) & 1, 0);
    EXPECT_EQ(m.bios_byte(pc::bios_data::equipment_low) & 0x30, 0x20);  // 80x25 colour
    EXPECT_EQ(m.peek_word(pc::bios_data::segment, pc::bios_data::shown_page_start), 0);
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags), 0);

    // Without the adapter the same byte reads 0, which is how a program looking at it can tell the
    // two machines apart.
    Machine cga(Machine::Options{.mouse_driver = true, .ega_adapter = false});
    EXPECT_EQ(cga.bios_byte(pc::bios_data::ega_information), 0);
}

// Both directions of a mode change are tried, because text memory and the graphics surface are
// cleared by different mode sets.
TEST(Video, ModeSetsClearTheirMemoryAndResetThePalette) {
    Machine m;
    m.poke(0xB800, 0, 'X');
    // Seventeen values: sixteen palette registers and then the overscan. Register 0 gets 8, so the
    // check after the mode set can tell a reset palette from the loaded one.
    m.bios_set_all_palette_registers({8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 9});
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    EXPECT_TRUE(m.in_graphics_mode());
    EXPECT_EQ(m.palette_value(0), 0x00);
    m.surface().set_pixel(3, 4, 12);
    m.bios_set_video_mode(pc::video_modes::text_80x25_colour);
    EXPECT_FALSE(m.in_graphics_mode());
    EXPECT_EQ(m.peek(0xB800, 0), 0x20);
    EXPECT_EQ(m.peek(0xB800, 1), 0x07);
    // The loaded value for register 6 was 6, so 0x14 here can come only from the default palette.
    EXPECT_EQ(m.palette_value(6), 0x14);
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    // The pixel set before the visit to text mode must be gone once graphics mode is set again.
    EXPECT_EQ(m.surface().pixel(3, 4), 0);
}

TEST(Video, WithoutAnEgaAdapterGraphicsModeIsNotEntered) {
    Machine m(Machine::Options{.mouse_driver = false, .ega_adapter = false});
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    EXPECT_FALSE(m.in_graphics_mode());
}

// The first argument is a mask of planes and the last holds eight pixels, leftmost in the top bit.
// Mask 1 with 0x80 and mask 4 with 0xC0 give pixel 0 the colour 1 + 4 = 5 and pixel 1 the colour
// 4.
TEST(Video, PlaneBytesSetOnlyTheirPlanesAndStayOnTheSurface) {
    pc::EgaSurface s;
    s.write_plane_byte(1, 0, 0, 0x80);
    s.write_plane_byte(4, 0, 0, 0xC0);
    EXPECT_EQ(s.pixel(0, 0), 5);
    EXPECT_EQ(s.pixel(1, 0), 4);
    EXPECT_EQ(s.pixel(2, 0), 0);
    s.write_plane_byte(1, 0, 0, 0x00);  // clears plane 0 only
    EXPECT_EQ(s.pixel(0, 0), 4);
    // Horizontal positions count bytes of eight pixels, so column 80 starts at pixel 640, just off
    // the screen.
    s.write_plane_byte(15, 80, 0, 0xFF);   // past the right edge
    s.write_plane_byte(15, 0, 350, 0xFF);  // past the bottom
    s.write_plane_byte(15, -1, 0, 0xFF);
    // A stray write with mask 15 and 0xFF would leave colour 15 somewhere, well above the 5 that
    // the earlier writes can reach.
    for (uint8_t p : s.pixels()) ASSERT_LE(p, 5);
}

TEST(Video, PixelRunsAreCutAtTheEdgesAndKeepFourPlanes) {
    const struct {
        int64_t x;
        int y;
        int length;
        int first_shown;  // screen x of the first pixel that lands, or -1 for none
        int shown;
    } cases[] = {
        {0, 0, 640, 0, 640},      {5, 3, 13, 5, 13},  {-3, 0, 20, 0, 17},
        {630, 349, 25, 630, 10},  {640, 0, 8, -1, 0}, {-20, 0, 20, -1, 0},
        {0, 350, 8, -1, 0},       {0, -1, 8, -1, 0},  {-1000000, 7, 700, -1, 0},
        {-1000, 1, 2000, 0, 640},
    };
    for (const auto& c : cases) {
        pc::EgaSurface s;
        // The low four bits run from 1 to 15 and skip 0, so a pixel that was drawn cannot be
        // mistaken for the cleared background.
        std::vector<uint8_t> colours;
        // Values above 15 keep only their four plane bits.
        for (int i = 0; i < c.length; ++i)
            colours.push_back(static_cast<uint8_t>(0x30 + i % 15 + 1));
        s.write_pixels(c.x, c.y, colours);
        for (int y = 0; y < pc::ega::height; ++y)
            for (int x = 0; x < pc::ega::width; ++x) {
                const bool shown = y == c.y && c.first_shown >= 0 && x >= c.first_shown &&
                                   x < c.first_shown + c.shown;
                // Cutting on the left must drop colours from the start of the run and not shift
                // it. For a run at -3, screen pixel 0 shows the fourth value, 3 % 15 + 1 = 4.
                const int expected = shown ? static_cast<int>(x - c.x) % 15 + 1 : 0;
                ASSERT_EQ(s.pixel(x, y), expected)
                    << x << "," << y << " for a run at " << c.x << "," << c.y;
            }
    }
}

// One port takes both index and data bytes, alternating between them. Bit 5 of an index byte also
// switches the display on, so indexes are written as 0x20 plus the register when the picture
// should stay visible.
TEST(Ports, AttributeControllerFlipFlopAndDisplayEnable) {
    Machine m;
    // Reading the status port makes the next byte an index. Without it the sequence would depend
    // on what was written before.
    m.in(pc::ports::input_status_colour);
    m.out(pc::ports::attribute_controller, 0x00);  // index 0, bit 5 clear: display blanked
    EXPECT_FALSE(m.display_enabled());
    m.out(pc::ports::attribute_controller, 0x08);
    EXPECT_EQ(m.palette_value(0), 0x08);
    // Without a reset read the next byte is an index again.
    m.out(pc::ports::attribute_controller, 0x21);
    // 0x21 is register 1 with bit 5 set, so this single byte both selects the register and turns
    // the display back on.
    EXPECT_TRUE(m.display_enabled());
    m.out(pc::ports::attribute_controller, 0x3F);
    EXPECT_EQ(m.palette_value(1), 0x3F);
    // A reset read in the middle makes the following byte an index.
    m.out(pc::ports::attribute_controller, 0x02);
    m.in(pc::ports::input_status_colour);
    m.out(pc::ports::attribute_controller, 0x23);
    m.out(pc::ports::attribute_controller, 0x11);
    // Register 2 was selected but got no data before the reset read, so it keeps its default,
    // while 0x11 goes to register 3.
    EXPECT_EQ(m.palette_value(2), 0x02);
    EXPECT_EQ(m.palette_value(3), 0x11);
}

TEST(Ports, CrtStartAddressSelectsTheShownCells) {
    Machine m;
    m.poke(0xB900, 0, 'P');  // first cell of page 1
    m.poke(0xB900, 1, 0x1F);
    m.out(pc::ports::crtc_index_colour, pc::crtc::start_address_high);
    m.out(pc::ports::crtc_data_colour, 0x08);
    // The start address counts cells of two bytes. High byte 0x08 gives 0x0800 = 2048 cells, or
    // 4096 bytes past B800:0000, which is B900:0000.
    EXPECT_EQ(m.display_start_cell(), 2048);
    EXPECT_EQ(m.shown_cells()[0], 0x1F00 | 'P');
    m.out(pc::ports::crtc_index_mono, pc::crtc::start_address_low);
    m.out(pc::ports::crtc_data_mono, 0x01);
    EXPECT_EQ(m.crtc_register(pc::crtc::start_address_low), 0x01);
    // The register index chosen through the mono port also applies to the colour data port, so
    // both pairs of ports reach one controller.
    EXPECT_EQ(m.in(pc::ports::crtc_data_colour), 0x01);
}

// Bits 0 to 2 add two thirds (0xAA) of blue, green and red, and bits 3 to 5 add one third (0x55)
// in the same order. 0x14 is 0x04 + 0x10, so red is AA and green 55.
TEST(Palette, EgaValuesToRgb) {
    EXPECT_EQ(pc::ega_rgb(0x00), 0x000000u);
    EXPECT_EQ(pc::ega_rgb(0x08), 0x000055u);  // one-third blue: dark blue
    EXPECT_EQ(pc::ega_rgb(0x01), 0x0000AAu);
    EXPECT_EQ(pc::ega_rgb(0x14), 0xAA5500u);  // brown
    EXPECT_EQ(pc::ega_rgb(0x3F), 0xFFFFFFu);
    EXPECT_EQ(pc::ega_rgb(0x3C), 0xFF5555u);
}

// ---- keyboard

TEST(Keyboard, ExtendedKeyGivesZeroThenItsScanCode) {
    Machine m;
    m.push_key({0x3B00});  // F1
    m.push_key({0x1E61});  // 'a'
    EXPECT_TRUE(m.key_waiting());
    EXPECT_EQ(m.get_key(), 0);
    // The low byte of 0x3B00 is zero, so the key takes two reads: 0 and then 0x3B = 59. A key with
    // a character, such as 0x1E61, takes one.
    EXPECT_EQ(m.get_key(), 59);
    EXPECT_EQ(m.get_key(), 'a');
    EXPECT_FALSE(m.key_waiting());
}

TEST(Keyboard, OnePushBackSlotSecondRefusedAndLost) {
    Machine m;
    m.push_key({'x'});
    EXPECT_EQ(m.unget_key(72), 72);
    // A refused push-back returns -1 and leaves the first one in place. The pushed-back 72 then
    // comes out ahead of the buffered 'x'.
    EXPECT_EQ(m.unget_key(80), -1);
    EXPECT_EQ(m.get_key(), 72);
    EXPECT_EQ(m.get_key(), 'x');
    EXPECT_EQ(m.keys_buffered(), 0u);
}

TEST(Keyboard, PushedBackKeyIsNotSeenByKeyWaiting) {
    Machine m;
    m.unget_key(75);
    // A caller that polls key_waiting before reading will therefore miss a pushed-back key,
    // although get_key returns it at once.
    EXPECT_FALSE(m.key_waiting());
    EXPECT_EQ(m.get_key(), 75);
}

TEST(Keyboard, CtrlFlagFollowsTheKeyAsItIsTaken) {
    Machine m;
    m.push_key({0x7300, true});  // Ctrl-Left typed with Ctrl
    m.push_key({'a', false});
    // The flag must describe the key being read, not the latest one pushed, or a program reading
    // slowly would see the wrong Ctrl state.
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 0);  // not yet taken
    m.get_key();
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 4);
    m.get_key();
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 4);  // scan code takes nothing new
    m.get_key();
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 0);
}

TEST(Keyboard, BufferHoldsFifteenKeys) {
    Machine m;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.push_key({static_cast<uint16_t>('a' + i)}));
    // The sixteenth key is refused and the fifteen before it stay in order.
    EXPECT_FALSE(m.push_key({'z'}));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(m.get_key(), 'a' + i);
}

TEST(Keyboard, WaitingWithoutAHostIsAnErrorNotAHang) {
    Machine m;
    // With no key buffered and no host to bring one, nothing could end the wait.
    EXPECT_THROW(m.get_key(), std::logic_error);
}

// ---- mouse

pc::Registers mouse(Machine& m, uint16_t ax, uint16_t bx = 0) {
    // AX selects the driver function and BX carries its argument. The answer comes back in the
    // same registers, so the changed copy is returned.
    pc::Registers r{.ax = ax, .bx = bx};
    m.mouse_interrupt(r);
    return r;
}

TEST(Mouse, ResetAnswersInstalledAndCountersReadSinceTheLastCall) {
    Machine m;
    EXPECT_EQ(mouse(m, 0).ax, 0xFFFF);
    m.add_mouse_motion(10, -3);
    m.add_mouse_motion(5, -4);
    pc::Registers r = mouse(m, 0x0B);
    // The counters hold the sum since the last read, 10 + 5 and -3 - 4. The registers are
    // unsigned, so the cast recovers the sign.
    EXPECT_EQ(static_cast<int16_t>(r.cx), 15);
    EXPECT_EQ(static_cast<int16_t>(r.dx), -7);
    r = mouse(m, 0x0B);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0);
}

TEST(Mouse, MotionCountersWrapAsSigned16Bit) {
    Machine m;
    mouse(m, 0);
    m.add_mouse_motion(32767, -32768);
    // One step past either end wraps: 32767 + 1 reads as -32768, and -32768 - 1 as 32767.
    m.add_mouse_motion(1, -1);
    pc::Registers r = mouse(m, 0x0B);
    EXPECT_EQ(static_cast<int16_t>(r.cx), -32768);
    EXPECT_EQ(static_cast<int16_t>(r.dx), 32767);
}

TEST(Mouse, LeftPressesCountSinceTheLastRead) {
    Machine m;
    mouse(m, 0);
    m.add_left_presses(3);
    EXPECT_EQ(mouse(m, 5, 0).bx, 3);
    EXPECT_EQ(mouse(m, 5, 0).bx, 0);
    m.add_left_presses(1);
    // Asking about the right button must not use up the count kept for the left one, which the
    // next line still finds.
    EXPECT_EQ(mouse(m, 5, 1).bx, 0);  // right button: nothing counted there
    EXPECT_EQ(mouse(m, 5, 0).bx, 1);
}

TEST(Mouse, CtrlOfAMotionReportSetsTheShiftFlag) {
    Machine m;
    m.add_mouse_motion(41, 0, true);
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 4);
    m.add_mouse_motion(1, 0, false);
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 0);
    // The third argument has three states: Ctrl held, Ctrl not held, and not known when it is left
    // out.
    m.add_mouse_motion(1, 0);  // no modifier information: unchanged
    EXPECT_EQ(m.bios_byte(pc::bios_data::shift_flags) & 4, 0);
}

TEST(Mouse, WithoutADriverNothingAnswers) {
    Machine m(Machine::Options{.mouse_driver = false});
    // The registers come back as they were passed, so AX stays 0 where an installed driver would
    // answer 0xFFFF.
    EXPECT_EQ(mouse(m, 0).ax, 0);
    m.add_mouse_motion(100, 100);
    m.add_left_presses(2);
    pc::Registers r = mouse(m, 0x0B);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0);
    EXPECT_FALSE(m.mouse_event_pending());
}

// ---- waiting through the host

TEST(Waiting, SleepLetsScriptedTimePassWithoutTakingInput) {
    Machine m;
    host::scripted::ScriptedHost h;
    h.type("a");
    m.set_host(&h);
    m.sleep_seconds(4);
    // Scripted time moves without real waiting: four seconds become 4000 ms on the host's clock.
    // The typed key stays with the host until get_key has to wait for input.
    EXPECT_EQ(h.now_ms(), 4000);
    EXPECT_EQ(m.keys_buffered(), 0u);
    EXPECT_EQ(m.get_key(), 'a');
}

TEST(Waiting, KeyWaitingAsksTheHostOnlyWhenNothingIsPending) {
    Machine m;
    host::scripted::ScriptedHost h;
    h.motion(3, 0).type("k");
    m.set_host(&h);
    EXPECT_FALSE(m.key_waiting());  // the host brought motion, not a key
    EXPECT_TRUE(m.mouse_event_pending());
    EXPECT_FALSE(m.key_waiting());  // motion still unread: no wait, no key
    // Reading the motion counters ends the pending event, and this is what lets the next
    // key_waiting ask the host again.
    mouse(m, 0x0B);
    EXPECT_TRUE(m.key_waiting());
    EXPECT_EQ(m.get_key(), 'k');
}

}  // namespace

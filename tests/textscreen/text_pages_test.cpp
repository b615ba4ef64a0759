// Text page primitives: exact cells and attributes, frames, copies, page switching.
#include "textscreen/text_pages.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/machine.h"

namespace {

using namespace textscreen;

// Runs the text page primitives on a fresh machine and compares video memory, registers or the
// shown cells with values worked out by hand. Drawing and copying tests often take a snapshot
// before the call, so that they also catch bytes changed outside the intended area. The helpers
// read memory directly with the 80-column layout, 4096 bytes a page and 160 a row, and so do not
// depend on the code under test. The later tests cover page switching, adapter detection and the
// palette.
uint8_t char_at(const pc::Machine& m, int page, int row, int col) {
    return m.peek(static_cast<uint16_t>(0xB800 + page * 0x100),
                  static_cast<uint16_t>(row * 160 + col * 2));
}
// The attribute is the odd byte of a cell: row 4, column 78 has it at 640 + 156 + 1 = 797 from the
// page's start.
uint8_t attr_at(const pc::Machine& m, int page, int row, int col) {
    return m.peek(static_cast<uint16_t>(0xB800 + page * 0x100),
                  static_cast<uint16_t>(row * 160 + col * 2 + 1));
}
// Copies the 32768 bytes of eight 4096-byte pages, so a snapshot stays as it was when the machine
// is written to later. Page 1 starts at index 4096 in it.
std::vector<uint8_t> text_memory(const pc::Machine& m) {
    return {m.memory() + 0xB8000, m.memory() + 0xC0000};
}

// Puts a distinct character and attribute into every cell of pages 0..5.
void fill_pattern(pc::Machine& m) {
    // A byte is 7 more than the one before it, modulo 256: offset 0 holds 3, offset 1 holds 10. A
    // write that slips by a byte or a row therefore shows.
    for (uint32_t a = 0; a < 6 * 4096; ++a)
        m.poke(0xB800, static_cast<uint16_t>(a), static_cast<uint8_t>(a * 7 + 3));
}

TEST(FillCells, WritesExactlyItsRectangle) {
    pc::Machine m;
    fill_pattern(m);
    const auto before = text_memory(m);
    // The arguments after the page are row, column, height and width: rows 3 to 7 and columns 10
    // to 68.
    fill_cells(m, 1, 3, 10, 5, 59, 0x1F, ' ');
    const auto after = text_memory(m);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const bool inside = row >= 3 && row < 8 && col >= 10 && col < 69;
            // The page's start is added because the snapshot begins at page 0: row 3, column 10 is
            // at 4096 + 480 + 20 = 4596.
            const size_t a = 4096 + static_cast<size_t>(row * 160 + col * 2);
            if (inside) {
                ASSERT_EQ(after[a], ' ');
                ASSERT_EQ(after[a + 1], 0x1F);
            } else {
                ASSERT_EQ(after[a], before[a]) << row << "," << col;
                ASSERT_EQ(after[a + 1], before[a + 1]) << row << "," << col;
            }
        }
    for (size_t a = 0; a < 4096; ++a) ASSERT_EQ(after[a], before[a]);  // page 0 untouched
}

TEST(FillAttr, ChangesAttributesOnlyInsideItsRectangle) {
    pc::Machine m;
    fill_pattern(m);
    const auto before = text_memory(m);
    // One row of 22 cells, columns 47 to 68 of row 16.
    fill_attr(m, 1, 16, 47, 1, 22, 0x7A);
    const auto after = text_memory(m);
    for (size_t a = 0; a < after.size(); ++a) {
        const bool is_attr = a % 2 == 1;
        // Meaningless below 4096, where the unsigned subtraction wraps; the test of `a` that comes
        // first in the next condition keeps it from being used. Byte 6751 gives cell 1327, which
        // is row 16, column 47.
        const int cell = static_cast<int>((a - 4096) / 2);
        const bool inside =
            a >= 4096 && a < 8192 && cell / 80 == 16 && cell % 80 >= 47 && cell % 80 < 69;
        // Inside the rectangle the even bytes, the characters, must still have their old values.
        if (inside && is_attr)
            ASSERT_EQ(after[a], 0x7A);
        else
            ASSERT_EQ(after[a], before[a]) << a;
    }
}

TEST(PutString, WritesCharactersOnlyAndRunsOnIntoTheNextRow) {
    pc::Machine m;
    fill_pattern(m);
    const uint8_t attr_before = attr_at(m, 1, 4, 78);
    // Two characters fit in the row. Rows follow each other in memory without a gap, so the third
    // lands at 4 * 160 + 160 = 800, the start of row 5.
    put_string(m, 1, 4, 78, "ABCD");
    EXPECT_EQ(char_at(m, 1, 4, 78), 'A');
    EXPECT_EQ(char_at(m, 1, 4, 79), 'B');
    EXPECT_EQ(char_at(m, 1, 5, 0), 'C');
    EXPECT_EQ(char_at(m, 1, 5, 1), 'D');
    EXPECT_EQ(attr_at(m, 1, 4, 78), attr_before);

    // Taken again because the string above has changed the page.
    const auto before = text_memory(m);
    put_string(m, 1, 0, 0, "");
    EXPECT_EQ(text_memory(m), before);
}

TEST(PutString, CodePage866BytesAreStoredAsTheyAre) {
    pc::Machine m;
    put_string(m, 0, 0, 0, "\x88\xA2\xA0\xAD");  // a Cyrillic name in code page 866
    // Codes from 0x80 up must arrive with no translation and no change of sign.
    EXPECT_EQ(char_at(m, 0, 0, 0), 0x88);
    EXPECT_EQ(char_at(m, 0, 0, 3), 0xAD);
}

TEST(DrawFrame, WholePageDoubleLine) {
    pc::Machine m;
    // Blanks with another attribute than the frame's, so the interior check below can tell if
    // either byte was touched.
    fill_cells(m, 1, 0, 0, 25, 80, 0x79, ' ');
    // The last two sizes are distances to the opposite edges, not counts of cells: 24 and 79 from
    // the origin reach row 24 and column 79.
    draw_frame(m, 1, 2, 0, 0, 24, 79, 0x70);
    EXPECT_EQ(char_at(m, 1, 0, 0), 0xC9);
    EXPECT_EQ(char_at(m, 1, 0, 79), 0xBB);
    EXPECT_EQ(char_at(m, 1, 24, 0), 0xC8);
    EXPECT_EQ(char_at(m, 1, 24, 79), 0xBC);
    // Starts at 1 and stops before 79 because the corners have characters of their own.
    for (int col = 1; col < 79; ++col) {
        ASSERT_EQ(char_at(m, 1, 0, col), 0xCD);
        ASSERT_EQ(char_at(m, 1, 24, col), 0xCD);
        ASSERT_EQ(attr_at(m, 1, 0, col), 0x70);
        ASSERT_EQ(attr_at(m, 1, 24, col), 0x70);
    }
    for (int row = 1; row < 24; ++row) {
        ASSERT_EQ(char_at(m, 1, row, 0), 0xBA);
        ASSERT_EQ(char_at(m, 1, row, 79), 0xBA);
        ASSERT_EQ(attr_at(m, 1, row, 0), 0x70);
        ASSERT_EQ(attr_at(m, 1, row, 79), 0x70);
        for (int col = 1; col < 79; ++col) {
            ASSERT_EQ(char_at(m, 1, row, col), ' ');  // the interior is not touched
            ASSERT_EQ(attr_at(m, 1, row, col), 0x79);
        }
    }
    EXPECT_EQ(attr_at(m, 1, 24, 79), 0x70);
}

TEST(DrawFrame, HeightAndWidthOneIsFourCornersAlone) {
    pc::Machine m;
    fill_pattern(m);
    const auto before = text_memory(m);
    // A distance of 1 puts the opposite corner at (6, 6), which leaves no room for edge cells
    // between the corners.
    draw_frame(m, 0, 1, 5, 5, 1, 1, 0x1F);
    EXPECT_EQ(char_at(m, 0, 5, 5), 0xDA);
    EXPECT_EQ(char_at(m, 0, 5, 6), 0xBF);
    EXPECT_EQ(char_at(m, 0, 6, 5), 0xC0);
    EXPECT_EQ(char_at(m, 0, 6, 6), 0xD9);
    const auto after = text_memory(m);
    // Goes in steps of a cell, so one whose character and attribute both changed counts once.
    int changed_cells = 0;
    for (size_t a = 0; a < after.size(); a += 2)
        if (after[a] != before[a] || after[a + 1] != before[a + 1]) ++changed_cells;
    EXPECT_EQ(changed_cells, 4);
    for (int r : {5, 6})
        for (int c : {5, 6}) EXPECT_EQ(attr_at(m, 0, r, c), 0x1F);
}

TEST(DrawFrame, AnyStyleButOneIsDoubleLine) {
    pc::Machine m;
    // With distances of 2 there is exactly one edge cell between corners, enough to tell the line
    // style.
    draw_frame(m, 0, 7, 0, 0, 2, 2, 0x07);
    EXPECT_EQ(char_at(m, 0, 0, 1), 0xCD);
    EXPECT_EQ(char_at(m, 0, 1, 0), 0xBA);
    // Drawn over the double frame, so the single-line characters must replace those already there.
    draw_frame(m, 0, 1, 0, 0, 2, 2, 0x07);
    EXPECT_EQ(char_at(m, 0, 0, 1), 0xC4);
    EXPECT_EQ(char_at(m, 0, 1, 0), 0xB3);
}

TEST(Pages, SaveDrawRestoreGivesBackEveryByte) {
    pc::Machine m;
    fill_pattern(m);
    const auto before = text_memory(m);
    SavedPage saved{};
    save_page(m, 1, saved);
    fill_cells(m, 1, 0, 0, 25, 80, 0x00, 'x');
    draw_frame(m, 1, 2, 3, 10, 4, 58, 0x1F);
    m.poke(0xB900, 4095, 0x99);  // the 96 bytes behind the cells are part of the copy
    restore_page(m, 1, saved);
    // Compares all of text memory, so a restore that spilled into a neighbouring page would fail
    // too.
    EXPECT_EQ(text_memory(m), before);
}

TEST(Pages, CopyPageCopiesTwoThousandCellsAndNothingElse) {
    pc::Machine m;
    fill_pattern(m);
    const auto before = text_memory(m);
    // Source first, then target: from offset 4096 to 8192 in the snapshots.
    copy_page(m, 1, 2);
    const auto after = text_memory(m);
    for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(after[8192 + i], before[4096 + i]) << i;
    // The 2000 cells take 4000 bytes; the 96 left over in the target page must keep their own
    // contents.
    for (size_t i = 4000; i < 4096; ++i) ASSERT_EQ(after[8192 + i], before[8192 + i]) << i;
    for (size_t i = 0; i < 8192; ++i) ASSERT_EQ(after[i], before[i]);  // source untouched
}

struct ShowCase {
    int16_t page;
    // The word expected in the BIOS data area. Its low and high bytes are the next two fields:
    // 2240 is 0x08C0, hence 0xC0 and 0x08.
    uint16_t start_word;
    uint8_t cursor_end, start_high;
};

TEST(ShowPage, RegisterValuesAndThePageThenShown) {
    for (const ShowCase& c : {ShowCase{0, 0, 0x00, 0x00}, ShowCase{1, 2240, 0xC0, 0x08},
                              ShowCase{2, 4240, 0x90, 0x10}}) {
        pc::Machine m;
        // Gives the pages different letters and attributes, so the cells on show tell which page
        // they came from.
        for (int p = 0; p < 3; ++p)
            fill_cells(m, static_cast<int16_t>(p), 0, 0, 25, 80, 0x10 + p, 'a' + p);
        show_page(m, 2);  // start elsewhere so page 0 is a real change
        show_page(m, c.page);
        EXPECT_EQ(m.peek_word(0x40, 0x4E), c.start_word) << c.page;
        EXPECT_EQ(m.crtc_register(0x0B), c.cursor_end) << c.page;
        EXPECT_EQ(m.crtc_register(0x0C), c.start_high) << c.page;
        // With the low byte 0 the start is the high byte alone: 0x08 gives 0x0800, or 2048 cells,
        // which is 4096 bytes and the start of page 1.
        EXPECT_EQ(m.crtc_register(0x0D), 0x00) << c.page;
        const auto shown = m.shown_cells();
        // The attribute is in the high byte and the character in the low one, so page 1 gives
        // 0x1162. The first and last cells together show that the start is not off by some cells.
        EXPECT_EQ(shown[0], (0x10 + c.page) << 8 | ('a' + c.page)) << c.page;
        EXPECT_EQ(shown[1999], (0x10 + c.page) << 8 | ('a' + c.page)) << c.page;
    }
}

TEST(ShowPage, FortyColumnsUseTheNarrowPageStep) {
    pc::Machine m;
    // Must come before the calls below, which take their page step from the column count.
    m.set_bios_byte(pc::bios_data::text_columns, 40);
    show_page(m, 1);
    EXPECT_EQ(m.peek_word(0x40, 0x4E), 1120);
    EXPECT_EQ(m.crtc_register(0x0C), 0x04);  // 1024 cells: the 40-column page 1
    fill_cells(m, 1, 0, 1, 1, 1, 0x2E, 'w');
    // A narrow page is 2048 bytes, or 0x80 paragraphs, so page 1 is at 0xB880 and not 0xB900.
    // Column 1 is byte 2 there.
    EXPECT_EQ(m.peek(0xB880, 2), 'w');
}

struct AdapterCase {
    uint8_t ega_information, equipment;
    uint8_t kind;
    // The port is visible only through a page switch. Kind alone does not settle it: all three
    // cases of kind 4 differ only in the first byte, and 0x61 gives 0x3B4.
    uint16_t port_written;
};

TEST(AdapterKind, WholeByteComparisonsAndThePortShowPageUses) {
    // A match takes the whole equipment byte: 0x0B is kind 1, but 0x2B, with one more bit set, is
    // kind 0.
    const AdapterCase cases[] = {
        {0x60, 0x21, 4, 0x3D4}, {0x61, 0x21, 4, 0x3B4}, {0x62, 0x21, 4, 0x3D4},
        {0x00, 0x01, 3, 0x3D4}, {0x00, 0x0A, 2, 0x3D4}, {0x00, 0x0B, 1, 0x3B4},
        {0x00, 0x21, 0, 0x3D4}, {0x00, 0x2B, 0, 0x3D4}, {0x00, 0x03, 0, 0x3D4},
    };
    for (const AdapterCase& c : cases) {
        pc::Machine m;
        m.set_bios_byte(pc::bios_data::ega_information, c.ega_information);
        m.set_bios_byte(pc::bios_data::equipment_low, c.equipment);
        // Without the casts the bytes would be printed as characters.
        EXPECT_EQ(adapter_kind(m), c.kind) << int(c.ega_information) << " " << int(c.equipment);
        show_page(m, 1);
        EXPECT_EQ(m.last_crtc_index_port(), c.port_written);
    }
}

TEST(SetPaletteRegister, LoadsOneRegisterAndTurnsTheDisplayBackOn) {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    // This write selects index 5 and also clears the bit that keeps the display on, so both must
    // be put right by the call under test.
    m.out(pc::ports::attribute_controller, 0x05);  // leave the flip-flop expecting data
    set_palette_register(m, 0, 8);
    EXPECT_EQ(m.palette_value(0), 8);
    // Had the flip-flop not been reset, the first byte sent would have gone into register 5 as
    // data.
    EXPECT_EQ(m.palette_value(5), 0x05);
    EXPECT_TRUE(m.display_enabled());
}

TEST(CellChar, ReadsTheCharacterByte) {
    pc::Machine m;
    put_string(m, 1, 11, 15, "Ivan");
    // The first and last letters, at columns 15 and 18, show that the column is counted in cells,
    // not bytes.
    EXPECT_EQ(cell_char(m, 1, 11, 15), 'I');
    EXPECT_EQ(cell_char(m, 1, 11, 18), 'n');
}

}  // namespace

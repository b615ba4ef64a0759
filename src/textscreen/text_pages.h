// Text pages in colour video memory: cells, strings, frames, page switching, copy and save.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/machine.h"

namespace textscreen {

// A raw copy of one page: the 2000 cells of an 80x25 page and the 96 bytes behind them.
using SavedPage = std::array<uint8_t, 4096>;

namespace frame_styles {
constexpr int16_t single_line = 1;
constexpr int16_t double_line = 2;
}  // namespace frame_styles

// None of these checks or clips its arguments: address arithmetic is 16-bit inside the page's
// segment, so a wrong argument lands somewhere in emulated video memory, as on the real PC.
uint8_t adapter_kind(pc::Machine& m);
uint8_t cell_char(pc::Machine& m, int16_t page, int16_t row, int16_t column);
void show_page(pc::Machine& m, int16_t page);
void fill_cells(pc::Machine& m, int16_t page, int16_t row, int16_t column, int16_t height,
                int16_t width, int16_t attribute, int16_t character);
void fill_attr(pc::Machine& m, int16_t page, int16_t row, int16_t column, int16_t height,
               int16_t width, int16_t attribute);
void set_palette_register(pc::Machine& m, int16_t index, int16_t value);
void put_string(pc::Machine& m, int16_t page, int16_t row, int16_t column, const char* text);
void draw_frame(pc::Machine& m, int16_t page, int16_t style, int16_t row, int16_t column,
                int16_t height, int16_t width, int16_t attribute);
void copy_page(pc::Machine& m, int16_t source, int16_t destination);
void save_page(pc::Machine& m, int16_t page, SavedPage& buffer);
void restore_page(pc::Machine& m, int16_t page, const SavedPage& buffer);

}  // namespace textscreen

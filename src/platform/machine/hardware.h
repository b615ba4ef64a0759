// The PC's hardware constants and the small records its services pass: ports, registers,
// BIOS data offsets, video memory, key words.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

namespace bios_data {
constexpr uint16_t segment = 0x40;
constexpr uint16_t equipment_low = 0x10;
constexpr uint16_t shift_flags = 0x17;
constexpr uint8_t shift_flag_ctrl = 0x04;
constexpr uint16_t video_mode = 0x49;
constexpr uint16_t text_columns = 0x4A;
constexpr uint16_t regen_buffer_length = 0x4C;
constexpr uint16_t shown_page_start = 0x4E;
constexpr uint16_t active_page = 0x62;
constexpr uint16_t crtc_base_port = 0x63;
constexpr uint16_t rows_minus_one = 0x84;
constexpr uint16_t character_height = 0x85;
constexpr uint16_t ega_information = 0x87;
constexpr uint16_t ega_feature_switches = 0x88;
}  // namespace bios_data

namespace ports {
constexpr uint16_t crtc_index_colour = 0x3D4;
constexpr uint16_t crtc_data_colour = 0x3D5;
constexpr uint16_t crtc_index_mono = 0x3B4;
constexpr uint16_t crtc_data_mono = 0x3B5;
constexpr uint16_t attribute_controller = 0x3C0;
constexpr uint16_t input_status_colour = 0x3DA;
constexpr uint16_t input_status_mono = 0x3BA;
}  // namespace ports

namespace crtc {
constexpr uint8_t register_count = 0x19;
constexpr uint8_t cursor_end = 0x0B;
constexpr uint8_t start_address_high = 0x0C;
constexpr uint8_t start_address_low = 0x0D;
}  // namespace crtc

namespace attribute_controller {
constexpr uint8_t palette_count = 16;
constexpr uint8_t mode_control = 0x10;
constexpr uint8_t overscan = 0x11;
constexpr uint8_t colour_plane_enable = 0x12;
constexpr uint8_t horizontal_panning = 0x13;
constexpr uint8_t register_count = 0x14;
constexpr uint8_t index_mask = 0x1F;
constexpr uint8_t display_enable_bit = 0x20;
constexpr uint8_t mode_control_blink = 0x08;
}  // namespace attribute_controller

namespace video_modes {
constexpr uint8_t text_80x25_colour = 0x03;
constexpr uint8_t ega_640x350x16 = 0x10;
}  // namespace video_modes

// INT 33h mouse driver functions (in AX) and the reset's answer.
namespace mouse_functions {
constexpr uint16_t reset = 0x00;
constexpr uint16_t show_pointer = 0x01;
constexpr uint16_t hide_pointer = 0x02;
constexpr uint16_t press_information = 0x05;
constexpr uint16_t motion_counters = 0x0B;
constexpr uint16_t driver_installed = 0xFFFF;
constexpr uint16_t button_count = 2;
}  // namespace mouse_functions

namespace text_memory {
constexpr uint16_t segment = 0xB800;
constexpr uint32_t linear_base = 0xB8000;
constexpr uint32_t size_bytes = 0x8000;
constexpr int columns = 80;
constexpr int rows = 25;
}  // namespace text_memory

// Height in scan lines of a text mode character cell: 8x14 cells make 80x25 text 640x350.
constexpr uint8_t text_font_height = 14;

namespace ega {
constexpr int width = 640;
constexpr int height = 350;
constexpr int plane_count = 4;
constexpr int bytes_per_plane_line = width / 8;
}  // namespace ega

// Registers of a software interrupt call, as INT 33h takes and returns them.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

// One entry of the BIOS keyboard buffer: the key word (scan code high, character low) and
// the Ctrl state that the shift flags show once the key is taken.
struct KeyEntry {
    uint16_t word = 0;
    bool ctrl = false;
};

// The standard EGA/VGA 64-colour palette register values of colours 0..15.
constexpr std::array<uint8_t, 16> default_palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// 24-bit RGB of a 6-bit EGA palette register value: bits 0..2 blue, green, red at two
// thirds, bits 3..5 blue, green, red at one third.
constexpr uint32_t ega_rgb(uint8_t value) {
    auto level = [value](int two_thirds_bit, int one_third_bit) -> uint32_t {
        return ((value >> two_thirds_bit) & 1) * 0xAAu + ((value >> one_third_bit) & 1) * 0x55u;
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

}  // namespace pc

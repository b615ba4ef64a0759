// What the monitor shows, as one value that hosts read: mode, cells or surface, colours, blink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/hardware.h"

namespace pc {

constexpr int screen_cells = text_memory::columns * text_memory::rows;

// A text cell's attribute as the attribute controller reads it: with blink enabled bit 7 makes
// the cell blink and the background is one of the colours 0..7; with blink off bit 7 is the
// background's intensity instead.
struct CellColours {
    uint8_t foreground = 7;
    uint8_t background = 0;
    bool blink = false;
};
constexpr CellColours decode_attribute(uint8_t attribute, bool blink_enabled) {
    if (blink_enabled) {
        return CellColours{static_cast<uint8_t>(attribute & 0x0F),
                           static_cast<uint8_t>((attribute >> 4) & 0x07), (attribute & 0x80) != 0};
    }
    return CellColours{static_cast<uint8_t>(attribute & 0x0F),
                       static_cast<uint8_t>((attribute >> 4) & 0x0F), false};
}

// Everything that decides the picture on the monitor at one moment.
struct Display {
    bool graphics = false;
    // The attribute controller shows the overscan colour only while its palette is loaded.
    bool enabled = true;
    bool blink_enabled = true;
    // Text mode: the 80x25 cells (character low, attribute high) the display start selects.
    std::array<uint16_t, screen_cells> cells{};
    // Graphics mode: the 640x350 colour indexes, row by row (the Machine's own; not copied).
    const std::vector<uint8_t>* surface = nullptr;
    // Palette registers (6-bit EGA values) and their colours as 0xRRGGBB.
    std::array<uint8_t, 16> palette{};
    std::array<uint32_t, 16> palette_rgb{};
    uint32_t overscan_rgb = 0;
    // Changes whenever any of the above may have changed; equal generations show the same.
    uint64_t generation = 0;

    uint8_t char_at(int row, int column) const {
        return cells[static_cast<size_t>(row * text_memory::columns + column)] & 0xFF;
    }
    uint8_t attr_at(int row, int column) const {
        return cells[static_cast<size_t>(row * text_memory::columns + column)] >> 8;
    }
    // A text cell with the blink attribute is on the screen while blink is enabled.
    bool has_blinking_cells() const;
};

}  // namespace pc

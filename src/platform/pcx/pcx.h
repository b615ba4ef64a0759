// The PCX display kit stand-in: display type, header palette, and 16-colour PCX images shown
// on the EGA surface.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine/machine.h"

namespace pcx {

namespace results {
constexpr int ok = 0;
constexpr int cannot_open = -1;
constexpr int read_error = -3;
constexpr int not_pcx = -5;
constexpr int bad_display_type = -6;
constexpr int wrong_video_mode = -7;
// A PCX file this kit does not show: other than 1 bit per pixel in 1 to 4 planes, an empty
// window, lines shorter than the window, or a video page other than 0.
constexpr int unsupported_image = -8;
}  // namespace results

constexpr int display_ega_640x350x16 = 5;
constexpr int highest_display_type = 21;

namespace header {
constexpr size_t size = 128;
constexpr uint8_t manufacturer = 0x0A;
constexpr size_t bits_per_pixel = 3;
constexpr size_t xmin = 4;
constexpr size_t ymin = 6;
constexpr size_t xmax = 8;
constexpr size_t ymax = 10;
constexpr size_t palette = 16;
constexpr size_t palette_size = 48;
constexpr size_t planes = 65;
constexpr size_t bytes_per_line = 66;
}  // namespace header

// EGA palette register values of colours 0..15, then the overscan register.
struct PaletteRecord {
    std::array<uint8_t, 17> registers{};
};

// The EGA register value nearest an RGB triple: each component's bit 3 gives its two-thirds
// bit and bit 6 its one-third bit, so 0x00, 0x55, 0xAA and 0xFF come out exactly.
uint8_t ega_register_value(uint8_t red, uint8_t green, uint8_t blue);
// The 16 header triples as a palette record, overscan 0.
PaletteRecord palette_from_triples(std::span<const uint8_t, header::palette_size> triples);

// Decodes a whole PCX file held in memory onto the surface with the image's top-left corner
// at (x, y), cut at the surface's edges. Never reads outside `file`; the result is one of
// `results` (read_error when the data ends before the last visible line).
int draw_image(std::span<const uint8_t> file, pc::EgaSurface& surface, int x, int y);

class DisplayKit {
  public:
    explicit DisplayKit(pc::Machine& machine) : machine_(machine) {}
    int select_display(int type);
    int read_file_palette(int type, const char* file, PaletteRecord& palette);
    int set_display_palette(const PaletteRecord& palette);
    int display_file(const char* file, int x, int y, int page);
    int display_type() const { return display_type_; }

  private:
    pc::Machine& machine_;
    int display_type_ = 0;
};

}  // namespace pcx

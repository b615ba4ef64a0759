// The PCX display kit stand-in: display type, header palette, and 16-colour PCX images shown
// on the EGA surface.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/machine.h"

namespace pcx {

namespace results {
constexpr int ok = 0;
constexpr int cannot_open = -1;
constexpr int read_error = -3;
constexpr int not_pcx = -5;
constexpr int bad_display_type = -6;
constexpr int wrong_video_mode = -7;
}  // namespace results

constexpr int display_ega_640x350x16 = 5;

// EGA palette register values of colours 0..15, then the overscan register.
struct PaletteRecord {
    std::array<uint8_t, 17> registers{};
};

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

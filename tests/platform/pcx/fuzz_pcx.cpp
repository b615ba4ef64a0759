// Fuzz target: any bytes as a PCX file, drawn at a few positions, and as a header palette.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine/machine.h"
#include "platform/pcx/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pc::EgaSurface surface;  // reused: a fresh 224 KB surface per input is slow
    const std::span<const uint8_t> file(data, size);
    // The first input byte picks the position, so clipping on every edge gets exercised.
    const int x = size > 0 ? (data[0] & 0x0F) * 50 - 100 : 0;
    const int y = size > 1 ? (data[1] & 0x0F) * 30 - 60 : 0;
    pcx::draw_image(file, surface, x, y);
    pcx::draw_image(file, surface, 0, 0);
    if (size >= pcx::header::palette + pcx::header::palette_size) {
        const pcx::PaletteRecord record =
            pcx::palette_from_triples(std::span<const uint8_t, pcx::header::palette_size>(
                data + pcx::header::palette, pcx::header::palette_size));
        if (record.registers[16] != 0) __builtin_trap();
        for (size_t i = 0; i < 16; ++i)
            if (record.registers[i] > 0x3F) __builtin_trap();
    }
    return 0;
}

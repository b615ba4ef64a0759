// How fast the kit decodes a full-screen 4-plane picture, beside a reference that writes the
// same plane bytes without decoding, and how well our writer packs it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/pcx/pcx.h"
#include "platform/pcx/pcx_writer.h"

namespace {

constexpr size_t plane_bytes = pc::ega::bytes_per_plane_line * pc::ega::height;

// A screen of horizontal bands with some fine detail, like a title picture.
std::vector<uint8_t> full_screen_file() {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    for (int y = 0; y < pc::ega::height; ++y)
        for (int x = 0; x < pc::ega::width; ++x) {
            const int colour = (y / 25 + (x % 97 == 0 ? 5 : 0)) % 16;
            m.surface().set_pixel(x, y, static_cast<uint8_t>(colour));
        }
    return pcx::encode_ega_screen(m);
}

void BM_DrawFullScreen(benchmark::State& state) {
    const std::vector<uint8_t> file = full_screen_file();
    pc::EgaSurface surface;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pcx::draw_image(file, surface, 0, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DrawFullScreen);

// The picture's decoded plane lines, in file order (line by line, plane 0 first), each copied
// with memcpy into its plane of a 4-plane video memory, as the adapter itself holds them.
void BM_DrawFullScreen_Reference(benchmark::State& state) {
    pc::EgaSurface shown;
    pcx::draw_image(full_screen_file(), shown, 0, 0);
    std::vector<uint8_t> lines;
    for (int y = 0; y < pc::ega::height; ++y)
        for (int plane = 0; plane < pc::ega::plane_count; ++plane)
            for (int byte_x = 0; byte_x < pc::ega::bytes_per_plane_line; ++byte_x) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit)
                    bits = static_cast<uint8_t>(bits << 1 |
                                                ((shown.pixel(byte_x * 8 + bit, y) >> plane) & 1));
                lines.push_back(bits);
            }
    std::vector<uint8_t> video_memory(pc::ega::plane_count * plane_bytes);
    for (auto _ : state) {
        const uint8_t* from = lines.data();
        for (int y = 0; y < pc::ega::height; ++y)
            for (int plane = 0; plane < pc::ega::plane_count; ++plane) {
                std::memcpy(&video_memory[plane * plane_bytes +
                                          static_cast<size_t>(y) * pc::ega::bytes_per_plane_line],
                            from, pc::ega::bytes_per_plane_line);
                from += pc::ega::bytes_per_plane_line;
            }
        benchmark::DoNotOptimize(video_memory.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_DrawFullScreen_Reference);

void BM_EncodeFullScreen(benchmark::State& state) {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    pcx::draw_image(full_screen_file(), m.surface(), 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(pcx::encode_ega_screen(m));
}
BENCHMARK(BM_EncodeFullScreen);

}  // namespace

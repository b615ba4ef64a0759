// How fast the kit decodes a full-screen 4-plane picture, and how well our writer packs it.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/machine/machine.h"
#include "platform/pcx/pcx.h"
#include "platform/pcx/pcx_writer.h"

namespace {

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

void BM_EncodeFullScreen(benchmark::State& state) {
    pc::Machine m;
    m.bios_set_video_mode(pc::video_modes::ega_640x350x16);
    pcx::draw_image(full_screen_file(), m.surface(), 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(pcx::encode_ega_screen(m));
}
BENCHMARK(BM_EncodeFullScreen);

}  // namespace

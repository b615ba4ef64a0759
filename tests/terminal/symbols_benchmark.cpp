// Cost of the opening picture as shaded block symbols in a terminal of 80x25 cells (the
// cells chosen, then coded with 24-bit colours), beside a reference that copies the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/terminal/images.h"
#include "platform/machine/machine.h"
#include "platform/pcx/pcx.h"

namespace {

// The opening picture decoded onto a surface, seen through the default palette.
struct OpeningPicture {
    OpeningPicture() {
        std::ifstream in(OPENING_PICTURE, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        found = pcx::draw_image(file, surface, 0, 0) == 0;
        image.width = pc::ega::width;
        image.height = pc::ega::height;
        image.pixels = &surface.pixels();
        for (size_t i = 0; i < 16; ++i) image.rgb[i] = pc::ega_rgb(pc::default_palette[i]);
    }
    pc::EgaSurface surface;
    host::IndexedImage image;
    bool found = false;
};

void BM_OpeningPictureSymbols(benchmark::State& state) {
    const OpeningPicture picture;
    if (!picture.found) state.SkipWithError("no opening picture in the build");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out =
            host::encode_symbols(picture.image, 80, 25, host::ColourMode::truecolor);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OpeningPictureSymbols);

void BM_OpeningPictureSymbols_Shade(benchmark::State& state) {
    const OpeningPicture picture;
    if (!picture.found) state.SkipWithError("no opening picture in the build");
    for (auto _ : state) {
        const auto cells = host::shade_blocks(picture.image, host::CellGrid{80, 25});
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_OpeningPictureSymbols_Shade);

// The picture's pixels and the symbols' bytes, each copied into a fresh buffer of its size.
void BM_OpeningPictureSymbols_Reference(benchmark::State& state) {
    const OpeningPicture picture;
    const std::vector<uint8_t>& pixels = *picture.image.pixels;
    const std::string symbols =
        host::encode_symbols(picture.image, 80, 25, host::ColourMode::truecolor);
    for (auto _ : state) {
        std::vector<uint8_t> copy(pixels.size());
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        std::string bytes(symbols.size(), '\0');
        std::memcpy(bytes.data(), symbols.data(), symbols.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(symbols.size());
}
BENCHMARK(BM_OpeningPictureSymbols_Reference);

}  // namespace

// Cost of the pictures a terminal of 80x25 cells is sent: the 367-day chart as a sixel image
// for cells of 8x16 (scaled to the cells, then coded), and the opening picture as shaded block
// symbols; each beside a reference that copies the same pixels and bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/vt/blocks.h"
#include "host/vt/images.h"
#include "host/vt/sixel.h"
#include "pictures/chart.h"
#include "platform/pcx/pcx.h"
#include "report/series.h"

namespace {

constexpr int cells_width = 640, cells_height = 400;  // 80x25 cells of 8x16 pixels

// The chart of 1 January 1991 to 2 January 1992, left on the machine's surface.
struct Chart {
    Chart() {
        report::MonthLengths lengths;
        const calendar::Date start{1, 1, 1991};
        report::BioSeries series =
            report::compute_series({1, 1, 1960}, start, {2, 1, 1992}, lengths);
        graph::Graphics bgi(machine);
        machine.push_key(pc::KeyEntry{' '});  // the key that ends the chart, already waiting
        pictures::draw_chart(machine, bgi, "John Smith              ", start, series, lengths);
        image.width = pc::ega::width;
        image.height = pc::ega::height;
        image.pixels = &machine.surface().pixels();
        for (size_t i = 0; i < 16; ++i) image.rgb[i] = pc::ega_rgb(pc::default_palette[i]);
    }
    host::vt::IndexedImage scaled_image(const std::vector<uint8_t>& scaled) const {
        host::vt::IndexedImage fitted = image;
        fitted.width = cells_width;
        fitted.height = cells_height;
        fitted.pixels = &scaled;
        return fitted;
    }
    pc::Machine machine;
    host::vt::IndexedImage image;
};

std::vector<uint8_t> scale(const Chart& chart) {
    return host::vt::scale_image(chart.image, cells_width, cells_height, true);
}

void BM_SixelChart367Days(benchmark::State& state) {
    const Chart chart;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> scaled = scale(chart);
        const std::string sixel = host::vt::encode_sixel(chart.scaled_image(scaled));
        bytes = sixel.size();
        benchmark::DoNotOptimize(sixel.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SixelChart367Days);

void BM_SixelChart367Days_Scale(benchmark::State& state) {
    const Chart chart;
    for (auto _ : state) {
        const std::vector<uint8_t> scaled = scale(chart);
        benchmark::DoNotOptimize(scaled.data());
    }
}
BENCHMARK(BM_SixelChart367Days_Scale);

void BM_SixelChart367Days_Encode(benchmark::State& state) {
    const Chart chart;
    const std::vector<uint8_t> scaled = scale(chart);
    for (auto _ : state) {
        const std::string sixel = host::vt::encode_sixel(chart.scaled_image(scaled));
        benchmark::DoNotOptimize(sixel.data());
    }
}
BENCHMARK(BM_SixelChart367Days_Encode);

// The reference: the pixels and the bytes made of them, each copied into a fresh buffer of its
// size.
void copy_like_the_picture(benchmark::State& state, const std::vector<uint8_t>& pixels,
                           const std::string& bytes) {
    for (auto _ : state) {
        std::vector<uint8_t> pixels_copy(pixels.size());
        std::memcpy(pixels_copy.data(), pixels.data(), pixels.size());
        std::string bytes_copy(bytes.size(), '\0');
        std::memcpy(bytes_copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(pixels_copy.data());
        benchmark::DoNotOptimize(bytes_copy.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_SixelChart367Days_Reference(benchmark::State& state) {
    const Chart chart;
    const std::vector<uint8_t> scaled = scale(chart);
    copy_like_the_picture(state, scaled, host::vt::encode_sixel(chart.scaled_image(scaled)));
}
BENCHMARK(BM_SixelChart367Days_Reference);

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
    std::string symbols() const {
        return host::vt::encode_symbols(image, 80, 25, host::vt::ColourMode::truecolor);
    }
    pc::EgaSurface surface;
    host::vt::IndexedImage image;
    bool found = false;
};

// The cells chosen, then coded with 24-bit colours.
void BM_OpeningPictureSymbols(benchmark::State& state) {
    const OpeningPicture picture;
    if (!picture.found) state.SkipWithError("no opening picture in the build");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = picture.symbols();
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
        const auto cells = host::vt::shade_blocks(picture.image, host::vt::CellGrid{80, 25});
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_OpeningPictureSymbols_Shade);

void BM_OpeningPictureSymbols_Reference(benchmark::State& state) {
    const OpeningPicture picture;
    copy_like_the_picture(state, *picture.image.pixels, picture.symbols());
}
BENCHMARK(BM_OpeningPictureSymbols_Reference);

}  // namespace

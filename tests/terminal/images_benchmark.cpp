// Cost of turning the 367-day chart into the sixel image a terminal of 8x16 cells is sent:
// scaled to the 80x25 cells, then coded; beside a reference that copies the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/chart.h"
#include "host/terminal/images.h"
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
        graphics::draw_chart(machine, bgi, "John Smith              ", start, series, lengths);
        image.width = pc::ega::width;
        image.height = pc::ega::height;
        image.pixels = &machine.surface().pixels();
        for (size_t i = 0; i < 16; ++i) image.rgb[i] = pc::ega_rgb(pc::default_palette[i]);
    }
    host::IndexedImage scaled_image(const std::vector<uint8_t>& scaled) const {
        host::IndexedImage fitted = image;
        fitted.width = cells_width;
        fitted.height = cells_height;
        fitted.pixels = &scaled;
        return fitted;
    }
    pc::Machine machine;
    host::IndexedImage image;
};

std::vector<uint8_t> scale(const Chart& chart) {
    return host::scale_image(chart.image, cells_width, cells_height, true);
}

void BM_SixelChart367Days(benchmark::State& state) {
    const Chart chart;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> scaled = scale(chart);
        const std::string sixel = host::encode_sixel(chart.scaled_image(scaled));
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
        const std::string sixel = host::encode_sixel(chart.scaled_image(scaled));
        benchmark::DoNotOptimize(sixel.data());
    }
}
BENCHMARK(BM_SixelChart367Days_Encode);

// The scaled pixels and the sixel's bytes, each copied into a fresh buffer of its size.
void BM_SixelChart367Days_Reference(benchmark::State& state) {
    const Chart chart;
    const std::vector<uint8_t> scaled = scale(chart);
    const std::string sixel = host::encode_sixel(chart.scaled_image(scaled));
    for (auto _ : state) {
        std::vector<uint8_t> pixels(scaled.size());
        std::memcpy(pixels.data(), scaled.data(), scaled.size());
        std::string bytes(sixel.size(), '\0');
        std::memcpy(bytes.data(), sixel.data(), sixel.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(sixel.size());
}
BENCHMARK(BM_SixelChart367Days_Reference);

}  // namespace

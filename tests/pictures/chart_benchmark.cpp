// Speed of drawing one chart of the longest period, beside a reference that sets the same
// pixels without the library, and of the library's text drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pictures/chart.h"
#include "report/series.h"

namespace {

constexpr char name[] = "John Smith              ";
constexpr calendar::Date start{1, 1, 1991};

report::BioSeries series_of_366_days(report::MonthLengths& lengths) {
    return report::compute_series({1, 1, 1960}, start, {2, 1, 1992}, lengths);
}

// The key that ends the chart waits in the keyboard buffer before it is drawn, so no host is
// asked to show anything: what is timed is the chart alone.
void draw_once(pc::Machine& machine, graph::Graphics& bgi, report::BioSeries series,
               const report::MonthLengths& lengths) {
    machine.push_key(pc::KeyEntry{' '});
    pictures::draw_chart(machine, bgi, name, start, series, lengths);
}

void BM_DrawChart367Days(benchmark::State& state) {
    pc::Machine machine;
    graph::Graphics bgi(machine);
    report::MonthLengths lengths;
    const report::BioSeries fresh = series_of_366_days(lengths);
    for (auto _ : state) {
        draw_once(machine, bgi, fresh, lengths);
        benchmark::DoNotOptimize(machine.surface().pixels().data());
        benchmark::ClobberMemory();
    }
    // How many library calls one chart makes, counted once outside the timed loop.
    graph::CallLog log;
    bgi.set_observer(&log);
    draw_once(machine, bgi, fresh, lengths);
    state.counters["calls"] = static_cast<double>(log.calls().size());
}
BENCHMARK(BM_DrawChart367Days);

// The chart's finished picture: the screen cleared as entering graphics mode clears it, then
// every pixel the chart leaves lit stored straight into the surface's bytes.
void BM_DrawChart367Days_Reference(benchmark::State& state) {
    pc::Machine machine;
    graph::Graphics bgi(machine);
    report::MonthLengths lengths;
    draw_once(machine, bgi, series_of_366_days(lengths), lengths);
    // Leaving graphics mode keeps the surface as the chart left it.
    const std::vector<uint8_t>& picture = machine.surface().pixels();
    struct Lit {
        uint32_t at;
        uint8_t colour;
    };
    std::vector<Lit> lit;
    for (size_t i = 0; i < picture.size(); ++i)
        if (picture[i] != 0) lit.push_back({static_cast<uint32_t>(i), picture[i]});
    std::vector<uint8_t> surface(picture.size());
    for (auto _ : state) {
        std::fill(surface.begin(), surface.end(), 0);
        for (const Lit& p : lit) surface[p.at] = p.colour;
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(lit.size());
}
BENCHMARK(BM_DrawChart367Days_Reference);

void BM_StrokedText(benchmark::State& state) {
    pc::Machine machine;
    graph::Graphics bgi(machine);
    bgi.initgraph(3, 1, " ");
    bgi.settextstyle(graph::fonts::small, 0, 1);
    for (auto _ : state) {
        bgi.outtextxy(100, 310, " Intellectual circle( 33 days)");
    }
}
BENCHMARK(BM_StrokedText);

}  // namespace

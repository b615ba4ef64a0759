// Speed of drawing one chart of the longest period, beside a reference that sets the same
// pixels without the library, and of the library's text drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/chart.h"
#include "host/scripted/scripted_host.h"
#include "report/series.h"

namespace {

void BM_DrawChart367Days(benchmark::State& state) {
    host::ScriptedHost host;
    pc::Machine machine;
    machine.set_host(&host);
    graph::Graphics bgi(machine);
    report::MonthLengths lengths;
    const report::BioSeries fresh =
        report::compute_series({1, 1, 1960}, {1, 1, 1991}, {2, 1, 1992}, lengths);
    for (auto _ : state) {
        report::BioSeries series = fresh;
        host.key(' ');
        graphics::draw_chart(machine, bgi, "John Smith              ", {1, 1, 1991}, series,
                             lengths);
        benchmark::DoNotOptimize(machine.surface().pixels().data());
    }
    // How many library calls one chart makes, counted once outside the timed loop.
    graph::CallLog log;
    bgi.set_observer(&log);
    report::BioSeries series = fresh;
    host.key(' ');
    graphics::draw_chart(machine, bgi, "John Smith              ", {1, 1, 1991}, series, lengths);
    state.counters["calls"] = static_cast<double>(log.calls().size());
}
BENCHMARK(BM_DrawChart367Days);

// The chart's finished picture: the screen cleared as entering graphics mode clears it, then
// every pixel the chart leaves lit stored straight into the surface's bytes.
void BM_DrawChart367Days_Reference(benchmark::State& state) {
    host::ScriptedHost host;
    pc::Machine machine;
    machine.set_host(&host);
    graph::Graphics bgi(machine);
    report::MonthLengths lengths;
    report::BioSeries series =
        report::compute_series({1, 1, 1960}, {1, 1, 1991}, {2, 1, 1992}, lengths);
    host.key(' ');
    graphics::draw_chart(machine, bgi, "John Smith              ", {1, 1, 1991}, series, lengths);
    const std::vector<uint8_t>& picture = host.last_shown().pixels;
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

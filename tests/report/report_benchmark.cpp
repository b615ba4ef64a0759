// Speed of one 367-day request: the series and its report written to a stream in memory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

#include "report/report_file.h"
#include "report/series.h"

namespace {

void BM_Request367Days(benchmark::State& state) {
    // A report of 367 days (13 month blocks) is about 16 KB; the buffer leaves room to spare.
    static std::array<char, 64 * 1024> buffer;
    std::FILE* stream = fmemopen(buffer.data(), buffer.size(), "w");
    const char name[] = "John Smith              ";
    const calendar::Date birth{1, 1, 1960}, start{15, 3, 1991}, end{15, 3, 1992};
    report::MonthLengths month_lengths;
    long bytes = 0;
    for (auto _ : state) {
        std::rewind(stream);
        const report::BioSeries series = report::compute_series(birth, start, end, month_lengths);
        report::write_report(stream, name, birth, start, series);
        std::fflush(stream);
        bytes = std::ftell(stream);
        benchmark::DoNotOptimize(buffer.data());
    }
    std::fclose(stream);
    state.counters["report_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_Request367Days);

void BM_ComputeSeries367Days(benchmark::State& state) {
    report::MonthLengths month_lengths;
    for (auto _ : state) {
        report::BioSeries series =
            report::compute_series({1, 1, 1960}, {15, 3, 1991}, {15, 3, 1992}, month_lengths);
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_ComputeSeries367Days);

}  // namespace

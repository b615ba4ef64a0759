// Speed of one 367-day request: the series and its report written to a stream in memory, each
// beside a reference that only copies the same bytes, whose ratio survives a noisy machine.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "report/report_file.h"
#include "report/series.h"

namespace {

const char name[] = "John Smith              ";
const calendar::Date birth{1, 1, 1960}, start{15, 3, 1991}, end{15, 3, 1992};

// A report of 367 days (13 month blocks) is about 16 KB; the buffer leaves room to spare. Each
// buffer is aligned alike, so the copy of the reference does not swing with where it lies.
using Buffer = std::array<char, 64 * 1024>;

// The bytes of the one request's report, as the writer makes them.
std::vector<char> report_bytes() {
    alignas(64) static Buffer buffer;
    std::FILE* stream = fmemopen(buffer.data(), buffer.size(), "w");
    report::MonthLengths month_lengths;
    const report::BioSeries series = report::compute_series(birth, start, end, month_lengths);
    report::write_report(stream, name, birth, start, series);
    std::fflush(stream);
    const long bytes = std::ftell(stream);
    std::fclose(stream);
    return {buffer.begin(), buffer.begin() + bytes};
}

void BM_Request367Days(benchmark::State& state) {
    alignas(64) static Buffer buffer;
    std::FILE* stream = fmemopen(buffer.data(), buffer.size(), "w");
    report::MonthLengths month_lengths;
    long bytes = 0;
    for (auto _ : state) {
        std::rewind(stream);
        const report::BioSeries series = report::compute_series(birth, start, end, month_lengths);
        report::write_report(stream, name, birth, start, series);
        std::fflush(stream);
        bytes = std::ftell(stream);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    std::fclose(stream);
    state.counters["report_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_Request367Days);

// The same report bytes copied into the same buffer with memcpy: what the hardware allows.
void BM_Request367Days_Reference(benchmark::State& state) {
    alignas(64) static Buffer buffer;
    const std::vector<char> bytes = report_bytes();
    for (auto _ : state) {
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["report_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Request367Days_Reference);

void BM_ComputeSeries367Days(benchmark::State& state) {
    report::MonthLengths month_lengths;
    for (auto _ : state) {
        report::BioSeries series = report::compute_series(birth, start, end, month_lengths);
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_ComputeSeries367Days);

// The finished series copied with memcpy: the bytes it fills, without computing them.
void BM_ComputeSeries367Days_Reference(benchmark::State& state) {
    report::MonthLengths month_lengths;
    const report::BioSeries computed = report::compute_series(birth, start, end, month_lengths);
    report::BioSeries series;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&computed);
        std::memcpy(&series, &computed, sizeof series);
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_ComputeSeries367Days_Reference);

}  // namespace

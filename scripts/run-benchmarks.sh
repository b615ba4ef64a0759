#!/usr/bin/env bash
# Runs every Google Benchmark program of an optimised build, then the whole-program figures,
# then prints the speed table: each figure beside its reference and their ratio.
set -euo pipefail
build=${1:-build/ci}
cd "$(dirname "$0")/.."
results=$(mktemp -d -t biorhythm-bench-results-XXXXXX)
trap 'rm -rf "$results"' EXIT
found=0
while IFS= read -r program; do
    found=1
    echo "== ${program#"$build"/}"
    # Medians of five: one run on a busy machine can be off by half.
    "$program" --benchmark_min_time=0.3 --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_out_format=json \
        --benchmark_out="$results/$(basename "$program").json"
done < <(find "$build" -type f -executable -name '*bench*' ! -name '*.sh' | sort)
[[ $found -eq 1 ]] || echo "no benchmark programs in $build"
if [[ -x $build/tools/symbol_figures/symbol_figures ]]; then
    echo "== terminal symbols drawn back into pixels and compared with the chart"
    "$build/tools/symbol_figures/symbol_figures" "$build/first.ecr"
fi
if [[ -x scripts/bench-terminal.sh ]]; then
    echo "== whole program in a pseudo-terminal"
    BENCH_JSON="$results/terminal.json" scripts/bench-terminal.sh "$build/biorhythm"
fi
if [[ -x scripts/bench-report.sh ]]; then
    echo "== the command line's report as whole processes, beside cat"
    BENCH_JSON="$results/report.json" scripts/bench-report.sh "$build/biorhythm"
fi
if [[ -x scripts/bench-window.sh ]]; then
    echo "== whole program in a window on Xvfb"
    BENCH_JSON="$results/window.json" scripts/bench-window.sh "$build/biorhythm"
fi
if [[ -x scripts/bench-storms.sh ]]; then
    echo "== storms: floods of input, a terminal that stops reading, 3,000 requests, FIFOs"
    scripts/bench-storms.sh "$build/biorhythm"
fi
if [[ -x scripts/bench-terminal-chart.sh ]]; then
    echo "== the chart in a pseudo-terminal: sixel, kitty, symbols; Esc with and without the keyboard enhancement"
    scripts/bench-terminal-chart.sh "$build/biorhythm"
fi
echo "== speed table (the ratio to the reference is the figure to compare between runs)"
python3 scripts/bench-summary.py "$results"

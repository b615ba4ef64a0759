#!/usr/bin/env bash
# Runs every Google Benchmark program of an optimised build, then the whole-program figures.
set -euo pipefail
build=${1:-build/ci}
cd "$(dirname "$0")/.."
found=0
while IFS= read -r program; do
    found=1
    echo "== ${program#"$build"/}"
    "$program" --benchmark_min_time=0.5
done < <(find "$build" -type f -executable -name '*bench*' ! -name '*.sh' | sort)
[[ $found -eq 1 ]] || echo "no benchmark programs in $build"
if [[ -x scripts/bench-terminal.sh ]]; then
    echo "== whole program in a pseudo-terminal"
    scripts/bench-terminal.sh "$build/biorhythm"
fi

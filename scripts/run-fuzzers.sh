#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a fixed time each, starting from its seeds.
#   scripts/run-fuzzers.sh [build folder]   (default build/fuzz; FUZZ_SECONDS=60 per target)
# Seeds live in tests/<area>/corpus/<target name>/ and are never written to: each target
# works in a copy under the build folder, which keeps what it found between runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
[[ -d "$build" ]] && build=$(cd "$build" && pwd)
seconds=${FUZZ_SECONDS:-60}

mapfile -t targets < <(find "$build" -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no fuzz_* programs in $build; build them with: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 1
fi

failed=()
summary=()
for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    for seeds in "$root"/tests/*/corpus/"$name"; do
        [[ -d "$seeds" ]] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    done
    log="$build/$name.log"
    echo "== $name: $seconds s, corpus $corpus"
    status=0
    (cd "$build" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/$name-" "$corpus") \
        >"$log" 2>&1 || status=$?
    runs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
    if [[ $status -ne 0 ]]; then
        failed+=("$name")
        tail -40 "$log"
        summary+=("$name: FAILED (status $status), see $log")
    else
        summary+=("$name: ${runs:-finished}, corpus $(find "$corpus" -type f | wc -l) inputs")
    fi
done

printf '%s\n' "${summary[@]}"
[[ ${#failed[@]} -eq 0 ]]

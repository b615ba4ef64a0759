#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a fixed time each, starting from its seeds.
#   scripts/run-fuzzers.sh [build folder]   (default build/fuzz; FUZZ_SECONDS=60 per target)
# FUZZ_JOBS=n runs n processes of each target side by side on one corpus (FUZZ_SECONDS each),
# and the runs of all of them are added up; FUZZ_TARGETS="fuzz_pcx ..." picks targets.
# Seeds live in tests/<area>/corpus/<target name>/ (an area such as host/vt) and are never
# written to: each target works in a copy under the build folder, which keeps what it found
# between runs. A target's own libFuzzer flags (an allocation limit, say) live in
# tests/<area>/<target name>.options.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
[[ -d "$build" ]] && build=$(cd "$build" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}

mapfile -t targets < <(find "$build" -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no fuzz_* programs in $build; build them with: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 1
fi

failed=()
summary=()
for target in "${targets[@]}"; do
    name=$(basename "$target")
    if [[ -n ${FUZZ_TARGETS:-} && " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    while IFS= read -r seeds; do
        cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    done < <(find "$root/tests" -type d -path "*/corpus/$name")
    log="$build/$name.log"
    options=()
    while IFS= read -r file; do
        read -ra options <"$file" || true
    done < <(find "$root/tests" -type f -name "$name.options")
    echo "== $name: $seconds s x $jobs, corpus $corpus${options[*]+, ${options[*]}}"
    status=0
    logs="$build/$name-jobs"
    rm -rf "$logs" && mkdir -p "$logs"
    parallel=()
    [[ $jobs -gt 1 ]] && parallel=("-jobs=$jobs" "-workers=$jobs")
    (cd "$logs" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/$name-" ${options[@]+"${options[@]}"} \
        ${parallel[@]+"${parallel[@]}"} "$corpus") \
        >"$log" 2>&1 || status=$?
    # One process writes its figures to the log, several each to their own fuzz-N.log (which
    # the log repeats).
    figures=("$log")
    [[ $jobs -gt 1 ]] && figures=("$logs"/fuzz-*.log)
    runs=$(cat "${figures[@]}" 2>/dev/null | grep -oE 'Done [0-9]+ runs in [0-9]+ second' |
        awk '{runs += $2; if ($5 > s) s = $5; n++} END {if (n) printf "Done %d runs in %d second(s) by %d process(es)", runs, s, n}')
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

#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer) and runs each of them: first over its seed corpus
# in fuzz/corpus/<target>, then for a while on new inputs. A crash fails the script and leaves
# the input in the work folder.
#
#   scripts/fuzz.sh [--build DIR] [--seconds N] [--runs N] [--jobs N] [TARGET...]
#
# CI runs every target for 20 s; a long run is e.g. `nice scripts/fuzz.sh --seconds 600
# --runs 1000000 --jobs 2`, which stops each target after 10 minutes or a million runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
seconds=20
runs=-1
jobs=1
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
if [ ${#targets[@]} -eq 0 ]; then
    for corpus in "$root"/fuzz/corpus/*/; do
        targets+=("$(basename "$corpus")")
    done
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMORVANE_SANITIZE=ON -DMORVANE_FUZZ=ON -DMORVANE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

work="$build/fuzz/work"
mkdir -p "$work"
# Leaks are reported too; the fuzzers run without Qt, so nothing is suppressed here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

run_target() {
    local target="$1"
    local binary="$build/fuzz/$target"
    local seeds="$root/fuzz/corpus/$target"
    local found="$work/$target"
    local log="$work/$target.log"
    mkdir -p "$found"
    # Replay: every seed once, so a regression on a known input shows at once.
    "$binary" -runs=0 -artifact_prefix="$work/$target-" "$seeds" >"$log.replay" 2>&1 || { cat "$log.replay" >&2; return 1; }
    # New inputs go to the work folder; the tree's seeds stay as they are.
    "$binary" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
        -artifact_prefix="$work/$target-" "$found" "$seeds" >"$log" 2>&1 || { tail -50 "$log" >&2; return 1; }
    local executed coverage
    executed="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    echo "$target: ${executed:-?} runs, coverage ${coverage:-?} edges"
}

failed=0
pids=()
names=()
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        sleep 1
    done
    run_target "$target" &
    pids+=($!)
    names+=("$target")
done
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "fuzz target ${names[$i]} failed" >&2
        failed=1
    fi
done
exit $failed

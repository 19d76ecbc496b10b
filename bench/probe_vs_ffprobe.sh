#!/usr/bin/env bash
# Times the in-process media probe of one file against `ffprobe -show_format -show_streams` of
# the same file, and prints both and their ratio.
#
#   bench/probe_vs_ffprobe.sh [build-dir] [file]
#
# Without a file it makes a 10-second 640x360 H.264/AAC MP4 (index at the end, as most
# recordings are). ffprobe pays a process start per file that the program never pays, so the
# ratio is also given with ffprobe's own start-up (`ffprobe -version`) taken off.
set -euo pipefail

build=${1:-build}
sample=${2:-}
runs=${RUNS:-40}
bench=$build/bench/media_bench

if [ ! -x "$bench" ]; then
    echo "no $bench: build the target media_bench first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$sample" ]; then
    sample=$work/sample.mp4
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc=size=640x360:rate=25:duration=10 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 128k "$sample"
fi

# Microseconds per call of the in-process probe.
probe_us=$(MORVANE_BENCH_SOURCE=$sample "$bench" --benchmark_filter='^BM_Probe$' \
    --benchmark_format=csv 2>/dev/null | awk -F, '$1 == "\"BM_Probe\"" { print $3 }')

# Microseconds per run of a command, averaged over $runs runs.
time_runs() {
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do
        "$@" >/dev/null 2>&1
    done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
}
ffprobe_us=$(time_runs ffprobe -v error -show_format -show_streams "$sample")
startup_us=$(time_runs ffprobe -version)

awk -v p="$probe_us" -v f="$ffprobe_us" -v s="$startup_us" -v file="$sample" 'BEGIN {
    printf "%-36s %s\n", "file:", file
    printf "%-36s %10.1f us\n", "probe, in process:", p
    printf "%-36s %10.1f us\n", "ffprobe -show_format -show_streams:", f
    printf "%-36s %10.1f us\n", "ffprobe -version (process start):", s
    printf "%-36s %10.1f\n", "ratio ffprobe / probe:", f / p
    if (f > s)
        printf "%-36s %10.2f\n", "ratio without ffprobe start-up:", (f - s) / p
    else
        printf "%-36s %10s\n", "ratio without ffprobe start-up:", "in noise"
}'

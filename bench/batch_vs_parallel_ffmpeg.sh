#!/usr/bin/env bash
# The batch's cost per file: `morvane-cli convert --jobs 2` on 48 two-second WAV files to MP3
# against GNU parallel running the very ffmpeg commands convert runs for them (each printed by
# `morvane-cli command --ffmpeg`), two at a time. Short files make the cost of each run (the
# processes started, the libraries they map, what is read again per file) show. Prints the best
# and median wall-time ratio batch/parallel (goal <= 1.1), the extra wall and processor time per
# file, and the load average before the rounds.
#   bench/batch_vs_parallel_ffmpeg.sh [rounds] [files] [jobs]   (default 3, 48 and 2; the
#                                      program folder is build/bin, or $MORVANE_BIN_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
rounds="${1:-3}"
files="${2:-48}"
jobs="${3:-2}"
profile="mp3-192"
[ -x "$bin/morvane-cli" ] && [ -x "$bin/convert" ] || { echo "no $bin/morvane-cli or convert: build first" >&2; exit 1; }
command -v parallel >/dev/null || { echo "GNU parallel is needed" >&2; exit 1; }
. "$root/bench/comparison.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The runs write their stop value to the registry store: a private one, not the user's.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/wav" "$work/batch" "$work/parallel"

for i in $(seq -w 1 "$files"); do
    ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 10)):sample_rate=44100:duration=2" \
        -ac 2 -c:a pcm_s16le "$work/wav/track$i.wav"
done
: >"$work/commands"
for source in "$work"/wav/*.wav; do
    name="$(basename "$source" .wav)"
    printf '%s </dev/null >/dev/null 2>&1\n' \
        "$("$bin/morvane-cli" command --ffmpeg --overwrite -p "$profile" "$source" "$work/parallel/$name.mp3")" \
        >>"$work/commands"
done

now() { date +%s%N; }
TIMEFORMAT='%3U %3S'
# Runs the words; appends their wall and processor time (user + system, children) in ns.
measure() {
    local walls=$1 cpus=$2 start spent
    shift 2
    start=$(now)
    spent="$( { time "$@" </dev/null >/dev/null 2>"$work/run.err"; } 2>&1 )" ||
        { cat "$work/run.err" >&2; exit 1; }
    eval "$walls+=($(($(now) - start)))"
    eval "$cpus+=($(awk '{ printf "%d", ($1 + $2) * 1e9 }' <<<"$spent"))"
}
batch_wall=()
batch_cpu=()
parallel_wall=()
parallel_cpu=()
run_batch() {
    rm -f "$work"/batch/*.mp3
    measure batch_wall batch_cpu "$bin/morvane-cli" convert -q -p "$profile" --jobs "$jobs" \
        "$work"/wav/*.wav -o "$work/batch"
}
run_parallel() { measure parallel_wall parallel_cpu parallel --halt now,fail=1 -j "$jobs" :::: "$work/commands"; }

load="$(cut -d' ' -f1-3 /proc/loadavg)"
alternate "$rounds" run_batch run_parallel
made=$(ls "$work/batch"/*.mp3 | wc -l)
[ "$made" -eq "$files" ] || { echo "the batch wrote $made of $files files" >&2; exit 1; }

read -r bb bm <<<"$(summary "${batch_wall[@]}")"
read -r pb pm <<<"$(summary "${parallel_wall[@]}")"
read -r bcb bcm <<<"$(summary "${batch_cpu[@]}")"
read -r pcb pcm <<<"$(summary "${parallel_cpu[@]}")"
awk -v bb="$bb" -v bm="$bm" -v pb="$pb" -v pm="$pm" -v bcm="$bcm" -v pcm="$pcm" -v n="$files" \
    -v j="$jobs" -v r="$rounds" -v load="$load" -v cores="$(nproc)" 'BEGIN {
    printf "%d two-second WAV files to MP3, %d at a time, %d cores, %d rounds (load before: %s)\n", n, j, cores, r, load
    printf "morvane-cli convert: best %.2f s, median %.2f s   GNU parallel ffmpeg: best %.2f s, median %.2f s\n",
        bb / 1e9, bm / 1e9, pb / 1e9, pm / 1e9
    printf "wall-time ratio batch/parallel: %.2f best, %.2f median (goal <= 1.1)\n", bb / pb, bm / pm
    printf "per file: %+.0f ms wall (median), %+.0f ms processor time (median)\n",
        (bm - pm) / n / 1e6, (bcm - pcm) / n / 1e6
}'

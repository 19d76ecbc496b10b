#!/usr/bin/env bash
# The per-file overhead of `morvane-cli convert` over ffmpeg alone: on a 2-second clip, the
# median wall time of morvane-cli minus that of the very ffmpeg command convert runs for it
# (printed by `morvane-cli command --ffmpeg`). Goal: at most 50 ms. The processor time of each
# (user + system, the process and its children) is given too: it shows the overhead on a busy
# machine, where wall times vary by more than the overhead itself.
#   bench/overhead_per_file.sh [rounds] [profile]   (default 15 rounds, "MP3 - 192 kbit/s";
#                                                    the program folder is build/bin, or
#                                                    $MORVANE_BIN_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
rounds="${1:-15}"
profile="${2:-MP3 - 192 kbit/s}"
[ -x "$bin/morvane-cli" ] && [ -x "$bin/convert" ] || { echo "no $bin/morvane-cli or convert: build first" >&2; exit 1; }
. "$root/bench/comparison.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=s=320x240:d=2:r=25 \
    -f lavfi -i sine=d=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac \
    "$work/source.mp4"
# The ffmpeg command convert runs, with the same output name.
direct="$("$bin/morvane-cli" command --ffmpeg --overwrite -p "$profile" "$work/source.mp4" "$work/out.mp3")"

now() { date +%s%N; }
# Runs the words and appends their processor time (user + system, children included) in ns.
TIMEFORMAT='%3U %3S'
cpu_of() {
    local list=$1 spent
    shift
    spent="$( { time "$@" </dev/null >/dev/null 2>"$work/run.err"; } 2>&1 )" ||
        { cat "$work/run.err" >&2; exit 1; }
    eval "$list+=($(awk '{ printf "%d", ($1 + $2) * 1e9 }' <<<"$spent"))"
}
cli_times=()
ffmpeg_times=()
cli_cpu=()
ffmpeg_cpu=()
run_cli() {
    local start=$(now)
    cpu_of cli_cpu "$bin/morvane-cli" convert -q --overwrite -p "$profile" "$work/source.mp4" \
        "$work/out.mp3"
    cli_times+=($(($(now) - start)))
}
direct_ffmpeg() (cd "$work" && eval "$direct")
run_ffmpeg() {
    local start=$(now)
    cpu_of ffmpeg_cpu direct_ffmpeg
    ffmpeg_times+=($(($(now) - start)))
}
alternate "$rounds" run_cli run_ffmpeg

read -r cli_best cli_median <<<"$(summary "${cli_times[@]}")"
read -r ffmpeg_best ffmpeg_median <<<"$(summary "${ffmpeg_times[@]}")"
read -r cli_cpu_best cli_cpu_median <<<"$(summary "${cli_cpu[@]}")"
read -r ffmpeg_cpu_best ffmpeg_cpu_median <<<"$(summary "${ffmpeg_cpu[@]}")"
awk -v cb="$cli_best" -v cm="$cli_median" -v fb="$ffmpeg_best" -v fm="$ffmpeg_median" \
    -v pb="$cli_cpu_best" -v pm="$cli_cpu_median" -v qb="$ffmpeg_cpu_best" \
    -v qm="$ffmpeg_cpu_median" -v n="$rounds" 'BEGIN {
    printf "morvane-cli: best %.0f ms, median %.0f ms   ffmpeg: best %.0f ms, median %.0f ms   (%d runs each)\n",
        cb / 1e6, cm / 1e6, fb / 1e6, fm / 1e6, n
    printf "overhead per file: %.0f ms best, %.0f ms median (goal <= 50 ms)\n", (cb - fb) / 1e6, (cm - fm) / 1e6
    printf "processor time: morvane-cli %.0f ms median, ffmpeg %.0f ms median; overhead %.0f ms best, %.0f ms median\n",
        pm / 1e6, qm / 1e6, (pb - qb) / 1e6, (pm - qm) / 1e6
}'

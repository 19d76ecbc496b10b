#!/usr/bin/env bash
# The per-file overhead of `morvane-cli convert` over ffmpeg alone: on a 2-second clip, the
# median wall time of morvane-cli minus that of the very ffmpeg command convert runs for it
# (printed by `morvane-cli command --ffmpeg`). Goal: at most 50 ms.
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
cli_times=()
ffmpeg_times=()
run_cli() {
    local start=$(now)
    "$bin/morvane-cli" convert -q --overwrite -p "$profile" "$work/source.mp4" "$work/out.mp3" \
        </dev/null >/dev/null 2>"$work/cli.err" || { cat "$work/cli.err" >&2; exit 1; }
    cli_times+=($(($(now) - start)))
}
run_ffmpeg() {
    local start=$(now)
    (cd "$work" && eval "$direct") </dev/null >/dev/null 2>&1 || { echo "ffmpeg failed: $direct" >&2; exit 1; }
    ffmpeg_times+=($(($(now) - start)))
}
alternate "$rounds" run_cli run_ffmpeg

read -r cli_best cli_median <<<"$(summary "${cli_times[@]}")"
read -r ffmpeg_best ffmpeg_median <<<"$(summary "${ffmpeg_times[@]}")"
awk -v cb="$cli_best" -v cm="$cli_median" -v fb="$ffmpeg_best" -v fm="$ffmpeg_median" \
    -v n="$rounds" 'BEGIN {
    printf "morvane-cli: best %.0f ms, median %.0f ms   ffmpeg: best %.0f ms, median %.0f ms   (%d runs each)\n",
        cb / 1e6, cm / 1e6, fb / 1e6, fm / 1e6, n
    printf "overhead per file: %.0f ms best, %.0f ms median (goal <= 50 ms)\n", (cb - fb) / 1e6, (cm - fm) / 1e6
}'

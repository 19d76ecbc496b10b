#!/usr/bin/env bash
# Times `morvane-cli convert` with the catalogue's 720p H.264/AAC MP4 profile against the same
# encode run by ffmpeg directly, on one generated 20-second 720p clip, and prints the wall-time
# ratio morvane-cli/ffmpeg (goal: at most 1.03).
#   bench/cli_vs_ffmpeg.sh [rounds]      (default 3; the program folder is build/bin, or
#                                         $MORVANE_BIN_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
rounds="${1:-3}"
[ -x "$bin/morvane-cli" ] && [ -x "$bin/convert" ] || { echo "no $bin/morvane-cli or convert: build first" >&2; exit 1; }
. "$root/bench/comparison.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The run writes its stop value to the registry store: a private one, not the user's.
export XDG_CONFIG_HOME="$work/config"

make_720p_source "$work/source.mp4"

profile="MP4 H.264/AAC - 720p (1280x720)"
direct_720p_words "$work/source.mp4" "$work/direct.mp4"

now() { date +%s%N; }
cli_times=()
ffmpeg_times=()
run_cli() {
    rm -f "$work/cli.mp4"
    local start=$(now)
    "$bin/morvane-cli" convert --profile "$profile" "$work/source.mp4" "$work/cli.mp4" \
        </dev/null >/dev/null 2>"$work/cli.err" || { cat "$work/cli.err" >&2; exit 1; }
    cli_times+=($(($(now) - start)))
}
run_ffmpeg() {
    local start=$(now)
    ffmpeg "${ffmpeg_words[@]}" </dev/null >/dev/null 2>&1
    ffmpeg_times+=($(($(now) - start)))
}
alternate "$rounds" run_cli run_ffmpeg

read -r cli_best cli_median <<<"$(summary "${cli_times[@]}")"
read -r ffmpeg_best ffmpeg_median <<<"$(summary "${ffmpeg_times[@]}")"
awk -v cb="$cli_best" -v cm="$cli_median" -v fb="$ffmpeg_best" -v fm="$ffmpeg_median" \
    -v n="$rounds" 'BEGIN {
    printf "morvane-cli: best %.3f s, median %.3f s   ffmpeg: best %.3f s, median %.3f s   (%d runs each)\n",
        cb / 1e9, cm / 1e9, fb / 1e9, fm / 1e9, n
    printf "wall-time ratio morvane-cli/ffmpeg: %.3f best, %.3f median (goal <= 1.03)\n", cb / fb, cm / fm
}'

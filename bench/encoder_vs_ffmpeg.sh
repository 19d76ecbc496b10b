#!/usr/bin/env bash
# Times `convert` against the same encode run by ffmpeg directly, on one generated 20-second
# 720p clip, and prints the wall-time ratio convert/ffmpeg (goal: at most 1.02).
#   bench/encoder_vs_ffmpeg.sh [rounds]      (default 4; the program folder is build/bin, or
#                                              $MORVANE_BIN_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
rounds="${1:-4}"
[ -x "$bin/convert" ] || { echo "no $bin/convert: build first" >&2; exit 1; }

work="$(mktemp -d)"
# convert reads end of file on its input as "the starter is gone": hold a pipe open, as the
# engine does.
exec 3< <(sleep 86400)
holder=$!
trap 'kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
# convert reads its stop value from the registry store: a private one, not the user's.
export XDG_CONFIG_HOME="$work/config"

ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/source.mp4"

# The command line the engine writes for the catalogue's 720p H.264/AAC MP4 profile on this
# source, and the ffmpeg command convert makes of it.
convert_words=(-i "$work/source.mp4" -ab 160000 -ac 2 -ar 48000 -acodec aac
    -preset veryfast -crf 23 -pix_fmt yuv420p -movflags +faststart
    -vcodec libx264 -aspect 16:9 -s 1280*720 -f mp4 -y "$work/convert.mp4")
ffmpeg_words=(-hide_banner -nostats -y -i "file:$work/source.mp4" -b:a 160000 -ac 2 -ar 48000
    -c:a aac -c:v libx264 -aspect 16:9 -vf scale=1280:720,setsar=1
    -preset veryfast -crf 23 -pix_fmt yuv420p -movflags +faststart -f mp4 "file:$work/direct.mp4")

now() { date +%s%N; }
# User plus system time of all finished children, in microseconds, into the named variable
# (`times` must run in this shell, not in a subshell of its own).
children_cpu() {
    times >"$work/times"
    printf -v "$1" '%s' "$(awk 'NR == 2 {
        total = 0
        for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); total += p[1] * 60 + p[2] }
        printf "%d\n", total * 1e6 }' "$work/times")"
}
convert_times=()
ffmpeg_times=()
convert_cpu=0
ffmpeg_cpu=0
# timed WALL_TIMES CPU_TOTAL COMMAND...: runs the command, adds its wall time to the array and
# its processor time to the total.
timed() {
    local -n walls=$1 total=$2
    shift 2
    local start before after
    children_cpu before
    start=$(now)
    "$@"
    walls+=($(($(now) - start)))
    children_cpu after
    total=$((total + after - before))
}
run_convert() { timed convert_times convert_cpu "$bin/convert" "${convert_words[@]}" <&3 >/dev/null; }
run_ffmpeg() {
    timed ffmpeg_times ffmpeg_cpu ffmpeg "${ffmpeg_words[@]}" </dev/null >/dev/null 2>&1
}
# Alternate the two, and which goes first, so that a busy moment of the machine or a warm cache
# falls on both alike.
for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then
        run_convert
        run_ffmpeg
    else
        run_ffmpeg
        run_convert
    fi
done

# The fastest run of each is the one least disturbed by other work on the machine; the median
# is shown beside it, and the processor time, which other work disturbs least of all.
summary() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)] }'; }
read -r convert_best convert_median <<<"$(summary "${convert_times[@]}")"
read -r ffmpeg_best ffmpeg_median <<<"$(summary "${ffmpeg_times[@]}")"
awk -v cb="$convert_best" -v cm="$convert_median" -v fb="$ffmpeg_best" -v fm="$ffmpeg_median" \
    -v cc="$convert_cpu" -v fc="$ffmpeg_cpu" -v n="$rounds" 'BEGIN {
    printf "convert: best %.3f s, median %.3f s   ffmpeg: best %.3f s, median %.3f s   (%d runs each)\n",
        cb / 1e9, cm / 1e9, fb / 1e9, fm / 1e9, n
    printf "wall-time ratio convert/ffmpeg: %.3f best, %.3f median (goal <= 1.02)\n", cb / fb, cm / fm
    printf "processor-time ratio convert/ffmpeg: %.3f\n", cc / fc
}'

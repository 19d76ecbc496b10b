#!/usr/bin/env bash
# Times `convert` against the same encode run by ffmpeg directly, on one generated 20-second
# 720p clip, and prints the wall-time ratio convert/ffmpeg (goal: at most 1.02).
#   bench/encoder_vs_ffmpeg.sh [rounds]      (default 5; the program folder is build/bin, or
#                                              $MORVANE_BIN_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
rounds="${1:-5}"
[ -x "$bin/convert" ] || { echo "no $bin/convert: build first" >&2; exit 1; }

work="$(mktemp -d)"
# convert reads end of file on its input as "the starter is gone": hold a pipe open, as the
# engine does.
exec 3< <(sleep 86400)
holder=$!
trap 'kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT

ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/source.mp4"

# The command line the engine writes for a 640*480 4:3 letterbox profile, and the ffmpeg
# command convert makes of it.
convert_words=(-i "$work/source.mp4" -ab 128000 -ac 2 -ar 44100 -acodec mp3 -b 1000000
    -vcodec mpeg4 -r 25 -aspect 4:3 -s 640*360 -padtop 60 -padbottom 60 -padleft 0
    -padright 0 -padcolor 000000 -f avi -y "$work/convert.avi")
ffmpeg_words=(-hide_banner -nostats -y -i "file:$work/source.mp4" -b:a 128000 -ac 2 -ar 44100
    -c:a libmp3lame -b:v 1000000 -c:v mpeg4 -r 25 -aspect 4:3
    -vf scale=640:360,pad=640:480:0:60:color=0x000000,setsar=1 -f avi "file:$work/direct.avi")

now() { date +%s%N; }
convert_ns=0
ffmpeg_ns=0
# Alternate the two so that a busy moment of the machine falls on both alike.
for ((i = 0; i < rounds; i++)); do
    start=$(now)
    "$bin/convert" "${convert_words[@]}" <&3 >/dev/null
    convert_ns=$((convert_ns + $(now) - start))
    start=$(now)
    ffmpeg "${ffmpeg_words[@]}" </dev/null >/dev/null 2>&1
    ffmpeg_ns=$((ffmpeg_ns + $(now) - start))
done

awk -v c="$convert_ns" -v f="$ffmpeg_ns" -v n="$rounds" 'BEGIN {
    printf "convert: %.3f s  ffmpeg: %.3f s  (mean of %d)\n", c / n / 1e9, f / n / 1e9, n
    printf "ratio convert/ffmpeg: %.3f (goal <= 1.02)\n", c / f
}'

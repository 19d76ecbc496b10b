#!/usr/bin/env bash
# Fitting to a size: for three generated clips and two limits each, `morvane-cli convert
# --target-size` with the catalogue's MP4 H.264/AAC profile against a one-pass guess of the same
# bit rate (ffmpeg -b:v with the limit's rate less the sound's). Reports the size reached (% of
# the limit), the time against one plain run of the profile, and SSIM against the source.
# Goal: the planner is under the limit every time, the guess is not, and the SSIM lost to
# the guess is small.
#   bench/target_size.sh [scale]   (default 1: the clips are 60 s, 10 s and 30 s; 0.25 makes
#                                   them a quarter as long, and the limits with them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
scale="${1:-1}"
[ -x "$bin/morvane-cli" ] || { echo "no $bin/morvane-cli: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A private registry store and settings, not the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

profile=mp4-h264-source
audio_rate=160000
seconds() { awk -v s="$1" -v k="$scale" 'BEGIN { printf "%d", s * k < 2 ? 2 : s * k }'; }
bytes() { awk -v b="$1" -v k="$scale" 'BEGIN { printf "%d", b * k }'; }
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# clip NAME SECONDS VIDEO-FILTER AUDIO-SOURCE: a 720p30 source, nearly lossless.
clip() {
    ff -f lavfi -i "$3" -f lavfi -i "$4" -t "$2" -c:v libx264 -preset ultrafast -qp 4 \
        -pix_fmt yuv420p -c:a pcm_s16le "$work/$1.mkv"
}
hard=$(seconds 60)
easy=$(seconds 10)
medium=$(seconds 30)
clip hard "$hard" "testsrc2=size=1280x720:rate=30,noise=alls=30:allf=t+u" "anoisesrc=a=0.2"
clip easy "$easy" "testsrc2=size=1280x720:rate=30" "sine=frequency=440"
clip medium "$medium" "mandelbrot=size=1280x720:rate=30" "sine=frequency=220"

now() { date +%s%N; }
ms_since() { echo $((($(now) - $1) / 1000000)); }
size_of() { stat -c %s "$1"; }
ssim() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" \
        -lavfi "[0:v][1:v]scale2ref=flags=bicubic[a][b];[a][b]ssim" -f null - 2>&1 |
        sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", 100 * a / b }'; }

printf '%-7s %9s | %8s %5s %7s %6s | %8s %5s %6s\n' clip limit planned under time ssim \
    guess under ssim
for entry in "hard $hard 3000000 5000000" "easy $easy 25000000 10000000" \
    "medium $medium 4000000 8000000"; do
    read -r name length first second <<<"$entry"
    source="$work/$name.mkv"
    start=$(now)
    "$bin/morvane-cli" convert -q --overwrite -p "$profile" "$source" "$work/plain.mp4" >/dev/null
    plain_ms=$(ms_since "$start")
    for limit in $(bytes "$first") $(bytes "$second"); do
        out="$work/$name-$limit.mp4"
        start=$(now)
        "$bin/morvane-cli" convert -q --overwrite -p "$profile" --target-size "$limit" \
            "$source" "$out" >/dev/null
        planned_ms=$(ms_since "$start")
        # The guess: the limit's whole rate less the sound's, in one pass.
        rate=$(awk -v l="$limit" -v s="$length" -v a="$audio_rate" \
            'BEGIN { printf "%d", l * 8 / s - a }')
        guess="$work/$name-$limit-guess.mp4"
        ff -i "$source" -c:v libx264 -preset veryfast -b:v "$rate" -pix_fmt yuv420p \
            -c:a aac -b:a "$audio_rate" -movflags +faststart "$guess"
        planned_size=$(size_of "$out")
        guess_size=$(size_of "$guess")
        printf '%-7s %9s | %7s%% %5s %6sx %6s | %7s%% %5s %6s\n' "$name" "$limit" \
            "$(percent "$planned_size" "$limit")" \
            "$([ "$planned_size" -le "$limit" ] && echo yes || echo NO)" \
            "$(awk -v a="$planned_ms" -v b="$plain_ms" 'BEGIN { printf "%.2f", a / b }')" \
            "$(ssim "$out" "$source")" "$(percent "$guess_size" "$limit")" \
            "$([ "$guess_size" -le "$limit" ] && echo yes || echo NO)" "$(ssim "$guess" "$source")"
    done
done

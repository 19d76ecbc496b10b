#!/usr/bin/env bash
# Rate against quality: the catalogue's encoder settings against plain ffmpeg libx264 at its own
# presets, on three generated 1080p25 clips (grain, natural-looking motion, screen content). Each
# encoder makes four quality points of its CRF family; the table gives bytes, SSIM against the
# source and processor time (user + system), and bench/bd_rate.py the Bjontegaard rate difference
# against the first encoder. A last part encodes the grain clip under VBV caps at the 1080p
# profile's CRF, for the cap that costs little SSIM.
#   [SIZE=WxH] [CLIPS="grain motion screen"] bench/rate_quality.sh [seconds] [encoder...]
#   encoders: x264-medium (the baseline), x264-veryfast, x264-slow, x264-slower, x264-veryslow,
#             av1-p6, av1-p8, av1-p10, av1-p12
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-3}"
size="${SIZE:-1920x1080}"  # SIZE=960x540 for a quick run on a busy machine
clips="${CLIPS:-grain motion screen}"
shift || true
encoders=("$@")
[ ${#encoders[@]} -gt 0 ] || encoders=(x264-medium x264-veryfast x264-slower av1-p8 av1-p10)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ff() { nice -n 15 ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
source_words=(-c:v libx264 -preset ultrafast -qp 10 -pix_fmt yuv420p -an)
ff -f lavfi -i "testsrc2=size=$size:rate=25,noise=alls=25:allf=t+u" -t "$seconds" \
    "${source_words[@]}" "$work/grain.mkv"
ff -f lavfi -i "mandelbrot=size=$size:rate=25" -t "$seconds" "${source_words[@]}" \
    "$work/motion.mkv"
ff -f lavfi -i "testsrc=size=$size:rate=25,scroll=v=0.004" -t "$seconds" \
    "${source_words[@]}" "$work/screen.mkv"

ssim() {
    nice -n 15 ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 |
        sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}
# encode ENCODER QUALITY SOURCE OUTPUT: the words of each encoder at one quality point.
encode() {
    local name=$1 quality=$2
    case "$name" in
    x264-*) ff -i "$3" -c:v libx264 -preset "${name#x264-}" -crf "$quality" -pix_fmt yuv420p "$4" ;;
    av1-p*) ff -i "$3" -c:v libsvtav1 -preset "${name#av1-p}" -crf "$quality" -pix_fmt yuv420p "$4" ;;
    cap-*) ff -i "$3" -c:v libx264 -preset veryfast -crf 22 -pix_fmt yuv420p \
        -maxrate "${name#cap-}" -bufsize "${name#cap-}" "$4" ;;
    esac
}
points() {
    case "$1" in
    av1-*) echo 24 30 36 42 ;;
    cap-*) echo 22 ;;
    *) echo 18 22 26 30 ;;
    esac
}
TIMEFORMAT='%U %S'
printf '%-8s %-16s %10s %8s %8s\n' clip encoder bytes ssim cpu_s | tee "$work/table"
run() {
    local clip=$1 name=$2 quality=$3 out="$work/out.mkv" cpu
    cpu=$({ time encode "$name" "$quality" "$work/$clip.mkv" "$out" >/dev/null 2>&1; } 2>&1 |
        awk '{ print $1 + $2 }')
    printf '%-8s %-16s %10d %8s %8.1f\n' "$clip" "$name" "$(stat -c %s "$out")" \
        "$(ssim "$out" "$work/$clip.mkv")" "$cpu" | tee -a "$work/table"
}
for clip in $clips; do
    for name in "${encoders[@]}"; do
        for quality in $(points "$name"); do
            run "$clip" "$name" "$quality"
        done
    done
done
echo
python3 "$root/bench/bd_rate.py" <"$work/table"
case " $clips " in
*" grain "*)
    echo
    echo "grain at CRF 22 (veryfast) under VBV caps, bits per second:"
    for cap in 25M 16M 12M 8M; do
        run grain "cap-$cap" 22
    done
    ;;
esac

#!/usr/bin/env bash
# Fitting to a size on every shipped video profile and two sound profiles: two generated 1080p
# clips (grain; natural-looking motion), three limits each, `morvane-cli convert --target-size`.
# Reports bytes / limit, and whether the limit binds: the profile's own output (no limit) is
# larger than the limit. Goal: between 95 % and 100 % wherever the limit binds, never above; a
# limit no plan can reach is refused with its arithmetic, never a crash.
#   [SIZE=WxH] bench/fit_to_size.sh [seconds] [profile...]   (default 5 s, every video profile and
#                                                  m4a-aac-192, ogg-vorbis-192)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
seconds="${1:-5}"
size="${SIZE:-1920x1080}"  # SIZE=960x540 for a quick run on a busy machine
shift || true
[ -x "$bin/morvane-cli" ] || { echo "no $bin/morvane-cli: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
# A program folder of its own: a busy machine probes a 1080p source slowly, and the bench is
# about sizes, not probe times.
mkdir -p "$work/bin"
cp -r "$bin/morvane-cli" "$bin/convert" "$bin/libmvutil.so" "$bin/config" "$bin"/en "$work/bin/"
printf 'ProbeTimeout=300\n' >>"$work/bin/config/config.ini"
bin="$work/bin"
ff() { nice -n 15 ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# 1080p25 sources, nearly lossless: grain over a test picture with a tone, and a zooming fractal
# (natural-looking motion) with pink noise.
ff -f lavfi -i "testsrc2=size=$size:rate=25,noise=alls=25:allf=t+u" \
    -f lavfi -i "sine=frequency=440" -t "$seconds" -c:v libx264 -preset ultrafast -qp 14 \
    -pix_fmt yuv420p -c:a pcm_s16le "$work/grain.mkv"
ff -f lavfi -i "mandelbrot=size=$size:rate=25" -f lavfi -i "anoisesrc=a=0.1:c=pink" \
    -t "$seconds" -c:v libx264 -preset ultrafast -qp 14 -pix_fmt yuv420p -c:a pcm_s16le \
    "$work/motion.mkv"

# "id extension" of each profile to run.
mapfile -t profiles < <("$bin/morvane-cli" profiles --json | python3 -c '
import json, sys
chosen = sys.argv[1:]
for p in json.load(sys.stdin):
    if (p["id"] in chosen if chosen else
            p["type"] in ("video", "videoonly") or p["id"] in ("m4a-aac-192", "ogg-vorbis-192")):
        print(p["id"], p["extension"], p["type"])' "$@")
# Limits per second of source, tight to roomy: for pictures, and for sound alone.
video_limits=(40000 150000 600000)
sound_limits=(8000 14000 20000)
printf '%-20s %-6s %9s %10s %7s %6s  %s\n' profile clip limit bytes 'of lim' binds note
for entry in "${profiles[@]}"; do
    read -r profile extension type <<<"$entry"
    limits=("${video_limits[@]}")
    [ "$type" = audio ] && limits=("${sound_limits[@]}")
    for clip in grain motion; do
        own="$work/own-$profile.$extension"
        nice -n 15 "$bin/morvane-cli" convert -q --overwrite -p "$profile" "$work/$clip.mkv" \
            "$own" >/dev/null 2>&1 || true
        own_bytes=$(stat -c %s "$own" 2>/dev/null || echo 0)
        for per_second in "${limits[@]}"; do
            limit=$((per_second * seconds))
            out="$work/$profile-$clip-$limit.$extension"
            note=""
            if ! err=$(nice -n 15 "$bin/morvane-cli" convert -q --overwrite -p "$profile" \
                --target-size "$limit" "$work/$clip.mkv" "$out" 2>&1 >/dev/null); then
                note="refused: ${err##*: }"
            fi
            bytes=$(stat -c %s "$out" 2>/dev/null || echo 0)
            printf '%-20s %-6s %9d %10d %6.1f%% %6s  %s\n' "$profile" "$clip" "$limit" "$bytes" \
                "$(awk -v a="$bytes" -v b="$limit" 'BEGIN { print 100 * a / b }')" \
                "$([ "$own_bytes" -gt "$limit" ] && echo yes || echo no)" "$note"
            rm -f "$out"
        done
        rm -f "$own"
    done
done

#!/usr/bin/env bash
# How the up-front check of a batch grows with the number of sources: `morvane-cli convert`
# on N copies (hard links) of a tiny WAV in one folder plus one text file named .wav last, so
# that every source is probed and the verb ends with exit status 2 before any run. Prints the
# time per source for each N; a linear check keeps it flat.
#   bench/batch_check_linear.sh [largest]   (default 10000; halves down to an eighth of it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
largest="${1:-10000}"
[ -x "$bin/morvane-cli" ] || { echo "no $bin/morvane-cli: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=d=0.1 "$work/tone.wav"

now() { date +%s%N; }
for n in $((largest / 8)) $((largest / 4)) $((largest / 2)) "$largest"; do
    rm -rf "$work/in" && mkdir "$work/in"
    for ((i = 0; i < n; i++)); do ln "$work/tone.wav" "$work/in/$i.wav"; done
    echo "not a sound" >"$work/in/zz-not-media.wav"
    start=$(now)
    status=0
    (cd "$work/in" && "$bin/morvane-cli" convert -q -p "MP3 - 192 kbit/s" -o "$work/in" ./*.wav) \
        </dev/null >/dev/null 2>"$work/err" || status=$?
    elapsed=$(($(now) - start))
    [ "$status" -eq 2 ] || { echo "expected exit status 2, got $status" >&2; cat "$work/err" >&2; exit 1; }
    awk -v n="$n" -v t="$elapsed" 'BEGIN { printf "%6d sources: %7.2f s, %.3f ms per source\n", n + 1, t / 1e9, t / 1e6 / (n + 1) }'
done

#!/usr/bin/env bash
# Times `morvane-cli convert --jobs 2` on 24 one-minute WAV files to MP3 at 192 kbit/s against a
# serial shell loop of the same ffmpeg commands (each printed by `morvane-cli command --ffmpeg`,
# so both sides encode exactly alike), one run each, and prints the wall-time ratio
# batch/serial (goal on 2 cores: at most 0.60) with the load average before each run.
#   bench/batch_vs_serial_ffmpeg.sh [files] [jobs]   (default 24 and 2; the program folder is
#                                                     build/bin, or $MORVANE_BIN_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MORVANE_BIN_DIR:-$root/build/bin}"
files="${1:-24}"
jobs="${2:-2}"
profile="mp3-192"
[ -x "$bin/morvane-cli" ] && [ -x "$bin/convert" ] || { echo "no $bin/morvane-cli or convert: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The runs write their stop value to the registry store: a private one, not the user's.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/wav" "$work/batch" "$work/serial"

for i in $(seq -w 1 "$files"); do
    ffmpeg -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):sample_rate=44100:duration=60" \
        -ac 2 -c:a pcm_s16le "$work/wav/track$i.wav"
done
: >"$work/serial.sh"
for source in "$work"/wav/*.wav; do
    name="$(basename "$source" .wav)"
    line="$("$bin/morvane-cli" command --ffmpeg -p "$profile" "$source" "$work/serial/$name.mp3")"
    printf '%s </dev/null >/dev/null 2>&1 || exit 1\n' "$line" >>"$work/serial.sh"
done

now() { date +%s%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

serial_load="$(load)"
start=$(now)
sh "$work/serial.sh" || { echo "an ffmpeg command failed" >&2; exit 1; }
serial=$(($(now) - start))

batch_load="$(load)"
start=$(now)
"$bin/morvane-cli" convert -q -p "$profile" --jobs "$jobs" "$work"/wav/*.wav -o "$work/batch" \
    </dev/null >/dev/null 2>"$work/batch.err" || { cat "$work/batch.err" >&2; exit 1; }
batch=$(($(now) - start))

made=$(ls "$work/batch"/*.mp3 | wc -l)
[ "$made" -eq "$files" ] || { echo "the batch wrote $made of $files files" >&2; exit 1; }
awk -v s="$serial" -v b="$batch" -v n="$files" -v j="$jobs" -v sl="$serial_load" -v bl="$batch_load" \
    -v cores="$(nproc)" 'BEGIN {
    printf "%d one-minute WAV files to MP3 192 kbit/s on %d cores\n", n, cores
    printf "serial ffmpeg loop: %.2f s (load before: %s)\n", s / 1e9, sl
    printf "morvane-cli convert --jobs %d: %.2f s (load before: %s)\n", j, b / 1e9, bl
    printf "wall-time ratio batch/serial: %.3f (goal <= 0.60)\n", b / s
}'

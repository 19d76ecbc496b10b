#!/usr/bin/env bash
# Times and weighs `morvane-cli probe` of pictures that declare more than a reader may allocate,
# against ffprobe of the same files: a 16000x16000 16-bit RGBA PNG of a few hundred bytes (a
# header and a tiny zlib stream) and a Y4M that declares 65535x65535. Prints seconds and peak
# memory (GNU time's maximum resident set) of each, and the CLI's answer.
#
#   bench/picture_bomb.sh [build-dir]
set -euo pipefail

build=${1:-build}
cli=$build/bin/morvane-cli
if [ ! -x "$cli" ]; then
    echo "no $cli: build the target morvane-cli first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
side = 16000
header = struct.pack('>IIBBBBB', side, side, 16, 6, 0, 0, 0)
rows = zlib.compress(b'\0' * (1 + side * 8) * 4)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', rows) + chunk(b'IEND', b'')
open(sys.argv[1] + '/bomb.png', 'wb').write(png)
open(sys.argv[1] + '/bomb.y4m', 'wb').write(
    b'YUV4MPEG2 W65535 H65535 F25:1 Ip A1:1 C420jpeg\nFRAME\n' + b'\0' * 1024)
PY

for file in "$work/bomb.png" "$work/bomb.y4m"; do
    echo "$(basename "$file") ($(stat -c %s "$file") bytes)"
    /usr/bin/time -f "  morvane-cli probe: %e s, %M KiB" "$cli" probe "$file" 2>&1 >/dev/null |
        sed "s/^morvane-cli: /  /" || true
    /usr/bin/time -f "  ffprobe:           %e s, %M KiB" ffprobe -v quiet "$file" 2>&1 || true
done

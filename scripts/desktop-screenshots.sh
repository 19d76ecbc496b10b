#!/usr/bin/env bash
# Takes the screenshots of docs/: the window in German, the desktop notification at the end of
# a run while the window is in the background, and the window's offer to open the folder. Runs on its own X display (Xvfb) with a
# private session bus, the openbox window manager and the dunst notification daemon; needs
# xvfb, openbox, dunst, xdotool, imagemagick and ffmpeg. Usage: scripts/desktop-screenshots.sh
# [display number], 97 by default.
set -euo pipefail
cd "$(dirname "$0")/.."
display=":${1:-97}"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
openbox >/dev/null 2>&1 & pids+=($!)
dunst >/dev/null 2>&1 & pids+=($!)
# No system bus here: the run is simply not protected from sleep.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME/Videos"
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25:duration=8 -f lavfi \
    -i sine=frequency=440:duration=8 -c:v libx264 -pix_fmt yuv420p -c:a aac \
    "$HOME/Videos/Urlaub am Meer.mp4"

# An installed copy, as a user runs it: its settings go to the home folder above.
cmake --install build --prefix "$work/usr" >/dev/null
LANG=de_DE.UTF-8 "$work/usr/bin/morvane" "$HOME/Videos/Urlaub am Meer.mp4" & pids+=($!)
window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name Morvane 2>/dev/null | head -1)" && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the window did not show" >&2; exit 1; }
xdotool windowmove "$window" 40 40
sleep 1.5
import -window "$window" -frame docs/screenshot-de.png

# Convert (its place is in config/ui.xml), then put the window in the background.
xdotool mousemove --window "$window" 574 218 click 1
sleep 0.5
xdotool windowminimize "$window"
for _ in $(seq 300); do
    [ -n "$(dunstctl count displayed 2>/dev/null | grep -v '^0$')" ] && break
    sleep 0.2
done
sleep 0.5
import -window root -crop 1024x160+0+0 docs/notification.png
# Back in front: the window offers the output's folder.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap "$window"
sleep 1
import -window "$window" -frame docs/screenshot-de-finished.png
echo "docs/screenshot-de.png, docs/screenshot-de-finished.png and docs/notification.png written"

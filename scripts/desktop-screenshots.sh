#!/usr/bin/env bash
# Takes the pictures of the README: the window converting a video (docs/screenshot.png), the
# window in German, the desktop notification at the end of a run while the window is in the
# background, and the window's offer to open the folder. Runs on its own X display (Xvfb) with
# a private session bus, the openbox window manager and the dunst notification daemon (the
# packages are in scripts/common.sh). The videos lie in /home/anna/Videos of a home folder that
# exists only for the script (a tmpfs over /home in a mount namespace of its own), so the
# pictures show a user's path and never a temporary one. Usage: scripts/desktop-screenshots.sh
# [display number], 97 by default.
set -euo pipefail
cd "$(dirname "$0")/.."

# Once more inside a mount namespace of its own, where /home can be replaced unseen.
if [ -z "${MORVANE_SCREENSHOT_NAMESPACE:-}" ]; then
    user=()
    [ "$(id -u)" -eq 0 ] || user=(--map-root-user)
    exec env MORVANE_SCREENSHOT_NAMESPACE=1 unshare --mount --propagation private "${user[@]}" \
        "$0" "$@"
fi
mount -t tmpfs -o mode=0755 tmpfs /home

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
export HOME=/home/anna XDG_CONFIG_HOME=/home/anna/.config XDG_STATE_HOME=/home/anna/.local/state
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/Videos" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
clip() { # name seconds size
    ffmpeg -v error -f lavfi -i "testsrc2=size=$3:rate=25:duration=$2" -f lavfi \
        -i "sine=frequency=440:duration=$2" -c:v libx264 -pix_fmt yuv420p -c:a aac "$HOME/Videos/$1"
}
clip "Urlaub am Meer.mp4" 8 640x360
clip "Holiday by the sea.mp4" 120 1280x720

# An installed copy, as a user runs it: its settings go to the home folder above.
cmake --install build --prefix "$work/usr" >/dev/null

# Starts the window on a video in a language; sets window to its X id.
start() { # language video
    LANG="$1" LANGUAGE="" "$work/usr/bin/morvane" "$HOME/Videos/$2" & pids+=($!)
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --onlyvisible --name Morvane 2>/dev/null | head -1)" &&
            [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the window did not show" >&2; exit 1; }
    xdotool windowmove "$window" 40 40
    sleep 1.5
}

# English, converting the longer video: Ctrl+Return starts a conversion from any field.
start en_US.UTF-8 "Holiday by the sea.mp4"
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+Return
sleep 4
import -window "$window" -frame docs/screenshot.png
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true

start de_DE.UTF-8 "Urlaub am Meer.mp4"
import -window "$window" -frame docs/screenshot-de.png
# Convert, then put the window in the background.
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+Return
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
echo "docs/screenshot.png, docs/screenshot-de.png, docs/screenshot-de-finished.png and" \
    "docs/notification.png written"

#!/usr/bin/env bash
# Builds when needed and starts Morvane. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

morvane_install_packages
morvane_build >&2
if [ -x build/bin/morvane ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found: the window needs one. From a terminal, use build/bin/morvane-cli --help." >&2
        exit 1
    fi
    exec build/bin/morvane "$@"
fi
if [ -x build/bin/morvane-cli ]; then
    exec build/bin/morvane-cli "$@"
fi
echo "The program folder is build/bin; the window and the command-line tool are not built yet." >&2
exit 1

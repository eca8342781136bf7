#!/usr/bin/env bash
# Builds Kestrilan and starts it on the ledger beside the executable (an empty one on a first build).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    source "$here/setup.sh"
    exec "$build/src/kestrilan"
fi

source "$here/setup.sh" xvfb xauth imagemagick
shot="$top/kestrilan-screenshot.png"
echo "No display here: starting Kestrilan on a virtual display (xvfb-run); a screenshot of the main"
echo "window goes to $shot, then the program is ended."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" & pid=$!
    sleep 4
    import -window root "$2"
    kill "$pid"
' _ "$build/src/kestrilan" "$shot"
echo "Screenshot saved: $shot"

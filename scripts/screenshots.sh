#!/usr/bin/env bash
# Builds the screenshot tool and writes the user's guide's pictures into docs/: the main window, the
# reports page, each tab of the tools page and the record editor's two tabs, drawn offscreen from a
# small family's ledger in a temporary program folder.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"

[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrilan_docshots
QT_QPA_PLATFORM=offscreen "$build/tests/kestrilan_docshots" "$top/docs"

# Fewer colours keep the pictures small in the repository; the windows' flat colours lose nothing.
if command -v convert >/dev/null; then
    for png in "$top"/docs/*.png; do
        convert "$png" +dither -colors 256 "PNG8:$png"
    done
fi

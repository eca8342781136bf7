#!/usr/bin/env bash
# Builds Kestrilan with its tests and runs them all offscreen.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/setup.sh"

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300

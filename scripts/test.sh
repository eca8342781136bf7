#!/usr/bin/env bash
# Builds Kestrilan with its tests and runs them all offscreen.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The package test needs the Debian packaging tools and the validators of the menu entry,
# metainfo and package.
source "$here/setup.sh" dpkg-dev file desktop-file-utils appstream lintian

# Every path and scripts/ command that the README and ARCHITECTURE.md name exists.
bash "$here/check-docs.sh"

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300

#!/usr/bin/env bash
# Builds Kestrilan, then makes the Debian package and the portable archive in dist/:
#   dist/kestrilan_<version>_amd64.deb               apt install ./dist/kestrilan_<version>_amd64.deb
#   dist/kestrilan-<version>-linux-x86_64.tar.gz     unpack anywhere, run ./kestrilan in its folder
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/setup.sh" dpkg-dev file

dist="$top/dist"
rm -rf "$dist/_CPack_Packages"
(cd "$build" && cpack -G "DEB;TGZ" -B "$dist" --config "$build/CPackConfig.cmake")
rm -rf "$dist/_CPack_Packages"
echo "Packages:"
ls -1 "$dist"/*.deb "$dist"/*.tar.gz

#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, then configures and builds into build/.
# Sourced by run.sh and test.sh; extra packages may be named as arguments.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"

# p7zip-full: the tests make AES ZIPs with 7z, as families and services make them (not a dependency
# of the program). chromium and chromium-driver: the phone page's test drives a real browser.
# qt6-websockets-dev: Qt's HTTP server needs its CMake files, which Debian's package does not pull in.
need=(cmake g++ make pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libsqlite3-dev libzip-dev
      qt6-translations-l10n fonts-wqy-microhei p7zip-full libsodium-dev syncthing libfreexl-dev libpoppler-cpp-dev
      qt6-httpserver-dev qt6-websockets-dev libqrencode-dev chromium chromium-driver "$@")
missing=()
for package in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A compiler cache, where the machine has one, makes a rebuild in a fresh checkout quick.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

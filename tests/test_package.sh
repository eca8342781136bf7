#!/usr/bin/env bash
# Makes the Debian package and the portable archive from the finished build, unpacks each into a
# temporary folder and starts the unpacked program offscreen with a temporary home: the installed
# copy must make the user's ledger from its template, the portable one must use its own; both
# must open on an empty ledger. Runs the validators that are installed.
# Arguments: build folder, probe plugin folder, application id, version.
set -uo pipefail
build="$1" probes="$2" appId="$3" version="$4"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg tar cmp; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (dpkg-dev brings dpkg-shlibdeps)"
done
[ -x "$build/src/kestrilan" ] || skip "the program is not built yet"
[ -f "$probes/generic/libkestrilan_probe.so" ] || skip "the probe plugin is not built yet"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Starts one unpacked program with its own home and prints what the probe read.
start() {
    local program="$1" home="$2"
    mkdir -p "$home"
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        QT_PLUGIN_PATH="$probes" QT_QPA_GENERIC_PLUGINS=kestrilanprobe QT_QPA_PLATFORM=offscreen \
        timeout 60 "$program" 2>"$home/stderr"
}

expectLine() {
    local output="$1" line="$2"
    grep -qxF -- "$line" <<<"$output" || fail "expected the line \"$line\"; the program showed:
$output
$(cat "$work"/*/stderr 2>/dev/null)"
}

echo "== packages"
(cd "$build" && cpack -G "DEB;TGZ" -B "$work/dist" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) \
    || fail "cpack failed: $(cat "$work/cpack.log")"
deb="$work/dist/kestrilan_${version}_$(dpkg --print-architecture).deb"
archive="$work/dist/kestrilan-${version}-linux-$(uname -m).tar.gz"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/dist")"
[ -f "$archive" ] || fail "no $archive: $(ls "$work/dist")"

echo "== Debian package contents"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
for package in fonts-wqy-microhei qt6-translations-l10n xdg-utils libqt6widgets6 libsqlite3-0 libzip4 libc6; do
    grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
for file in usr/bin/kestrilan usr/share/kestrilan/data.mdb \
        "usr/share/applications/$appId.desktop" "usr/share/metainfo/$appId.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$appId.svg" usr/share/doc/kestrilan/copyright \
        usr/share/man/man1/kestrilan.1.gz; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 32 48 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$appId.png"
    [ -f "$icon" ] || fail "the package lacks the ${size}px icon"
    if command -v file >/dev/null; then
        file "$icon" | grep -q "$size x $size" || fail "$(file "$icon")"
    fi
done

echo "== installed copy, first start"
home="$work/home"
output="$(start "$root/usr/bin/kestrilan" "$home")" || fail "the program ended with an error: $output"
userFolder="$home/data/kestrilan"
expectLine "$output" "panel: 共 0 个记录"
expectLine "$output" "about: 数据文件夹: $userFolder"
cmp -s "$root/usr/share/kestrilan/data.mdb" "$userFolder/data.mdb" || fail "the user's ledger is not the template"
[ "$(stat -c %a "$userFolder")" = 700 ] || fail "the user's folder has mode $(stat -c %a "$userFolder")"
[ ! -e "$root/usr/bin/data.mdb" ] || fail "a ledger was made beside the installed executable"

echo "== portable copy, unpacked elsewhere"
usb="$work/usb stick"
mkdir -p "$usb" && tar -xzf "$archive" -C "$usb" || fail "cannot unpack $archive"
folder="$usb/kestrilan-${version}-linux-$(uname -m)"
for file in kestrilan data.mdb "$appId.desktop" "$appId.png" 说明.txt; do
    [ -f "$folder/$file" ] || fail "the archive lacks $file"
done
for package in fonts-wqy-microhei qt6-translations-l10n libzip4; do
    grep -q "$package" "$folder/说明.txt" || fail "说明.txt does not name $package, which the program needs"
done
output="$(start "$folder/kestrilan" "$work/home2")" || fail "the portable program ended with an error: $output"
expectLine "$output" "panel: 共 0 个记录"
expectLine "$output" "about: 数据文件夹: $folder"
[ ! -e "$work/home2/data/kestrilan" ] || fail "the portable copy made a folder in the user's home"

echo "== validators"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$appId.desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate is not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/$appId.metainfo.xml" || fail "appstreamcli validate"
else
    echo "appstreamcli is not installed: not run"
fi
if command -v lintian >/dev/null; then
    lintian --allow-root "$deb" >"$work/lintian.log" 2>&1
    cat "$work/lintian.log"
    ! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
else
    echo "lintian is not installed: not run"
fi
echo "PASS"

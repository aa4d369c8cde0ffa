#!/usr/bin/env bash
# The Debian package, built from this build folder and unpacked into a
# scratch root: the executable runs from there, and the launcher, metadata,
# icon, manual page and completion are where the desktop looks for them.
#   tests/package/package-test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb -f "$deb" Depends | grep -q "libfbclient2" || fail "Depends lacks the Firebird client"
dpkg-deb -f "$deb" Depends | grep -q "libqt6sql6-ibase" || fail "Depends lacks Qt's Firebird driver"
dpkg -x "$deb" "$work/root"

for f in usr/bin/wxexpress usr/share/applications/wxexpress.desktop usr/share/metainfo/wxexpress.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/wxexpress.svg \
    usr/share/man/man1/wxexpress.1 usr/share/bash-completion/completions/wxexpress; do
    [ -e "$work/root/$f" ] || fail "missing $f"
done

# A PNG rendering per theme size, each as large as its folder says (the
# width and height in the PNG header).
for size in 16 24 32 48 64 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/wxexpress.png"
    [ -e "$png" ] || fail "missing the ${size}px icon"
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done

version=$(XDG_RUNTIME_DIR=$work HOME=$work "$work/root/usr/bin/wxexpress" --version)
[ "$version" = "wxexpress $(dpkg-deb -f "$deb" Version)" ] || fail "--version printed '$version'"
XDG_RUNTIME_DIR=$work HOME=$work "$work/root/usr/bin/wxexpress" --help | grep -q "wxexpress export" ||
    fail "--help"

# Installed, the data goes to the user's data folder, never beside the program.
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
HOME=$work/home XDG_RUNTIME_DIR=$work/run "$work/root/usr/bin/wxexpress" add --company 1 --waybill SF1 >/dev/null ||
    fail "add from the unpacked program"
[ -f "$work/home/.local/share/wxexpress/mini005.fdb" ] || fail "no database in the user's data folder"
[ ! -e "$work/root/usr/bin/mini005.fdb" ] || fail "a database beside the program"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/root/usr/share/applications/wxexpress.desktop" || fail "desktop file"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/wxexpress.metainfo.xml" >"$work/as.log" 2>&1 ||
        { cat "$work/as.log" >&2; fail "metainfo"; }
fi
echo "package ok: $(basename "$deb")"

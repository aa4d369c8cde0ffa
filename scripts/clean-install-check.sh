#!/usr/bin/env bash
# Installs the package as a user would on a clean Debian 12: a minimal system
# made with debootstrap from Debian's mirror in a scratch folder, then
# "dpkg -i" and "apt-get -f install" inside it, then the installed program
# run there (--version, --help, an add and a list, the data folder checked).
#   scripts/clean-install-check.sh [SCRATCH_DIR]
# Needs root, debootstrap and the Debian mirror; takes a few minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="${1:-/tmp/wxexpress-clean-debian}"
[ "$(id -u)" = 0 ] || { echo "clean-install-check: must run as root (chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
deb=$(ls "$root"/build/packages/wxexpress_*.deb 2>/dev/null | tail -1)
[ -n "$deb" ] || { "$root/scripts/package.sh"; deb=$(ls "$root"/build/packages/wxexpress_*.deb | tail -1); }

if [ ! -x "$scratch/usr/bin/apt-get" ]; then
    echo "clean-install-check: making a minimal Debian 12 in $scratch"
    debootstrap --variant=minbase bookworm "$scratch" http://deb.debian.org/debian >"$scratch.log" 2>&1
fi
cp "$deb" "$scratch/tmp/wxexpress.deb"
mount --bind /proc "$scratch/proc"
trap 'umount "$scratch/proc"' EXIT
chroot "$scratch" /bin/bash -eu -c '
export DEBIAN_FRONTEND=noninteractive
dpkg -i /tmp/wxexpress.deb >/dev/null 2>&1 || echo "dpkg -i: dependencies missing, as expected on a clean system"
apt-get update -q >/dev/null
apt-get -f install -y -q >/tmp/apt-f.log
dpkg -s wxexpress | grep -q "^Status: install ok installed"
wxexpress --version
wxexpress --help >/dev/null
for f in /usr/share/applications/wxexpress.desktop /usr/share/icons/hicolor/48x48/apps/wxexpress.png \
    /usr/share/icons/hicolor/scalable/apps/wxexpress.svg; do [ -e "$f" ]; done
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run FIREBIRD_LOCK=/tmp/fblock
rm -rf "$HOME" && mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK" && chmod 700 "$XDG_RUNTIME_DIR"
wxexpress add --company 1 --waybill SF1234567890123 --receiver "王五 13800138000" >/dev/null
wxexpress list --period today | grep -q SF1234567890123
[ -f "$HOME/.local/share/wxexpress/mini005.fdb" ]
# Back to the clean system for the next run: the package and what it pulled in.
apt-get purge -y -q --autoremove wxexpress >/dev/null
'
echo "clean-install-check: installed, ran and removed on a clean Debian 12"

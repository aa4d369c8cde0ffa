#!/usr/bin/env bash
# Builds the program and writes its Debian package into build/packages/:
#   scripts/package.sh
# Install it with "dpkg -i build/packages/wxexpress_*.deb" and
# "apt-get -f install" for its dependencies.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" wxexpress
cd "$root/build"
cpack -G DEB -B "$root/build/packages"
ls -1 "$root/build/packages"/*.deb

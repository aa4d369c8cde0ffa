#!/bin/sh
# Publishes a signed update of the program.
#
#   scripts/make-update.sh keygen KEYFILE
#       makes a key pair; prints the public key (the program's trusted key)
#   scripts/make-update.sh pack --key KEYFILE --version 1.0.9 --out DIR EXE [FILE...]
#       writes DIR/005_WxExpress.zip (EXE as "_Main", each FILE as "_name_",
#       encrypted with the archive password) and DIR/005_WxExpress.txt
#       (versions, rules, the archive's SHA-256, its Ed25519 signature over
#       the version and one over every line before the signature section);
#       refuses a version the text would misread, one not newer than the one
#       already in DIR and an EXE whose own --version is another.
#       Further options: --app ID_NAME, --password P, --rule KEY=ACTION (repeatable).
#
# The tool is built on demand in build/; WXEXPRESS_MAKEUPDATE names another one.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${WXEXPRESS_MAKEUPDATE:-$root/build/wxexpress-makeupdate}
if [ ! -x "$tool" ]; then
    [ -f "$root/build/build.ninja" ] || cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    ninja -C "$root/build" wxexpress-makeupdate >&2
fi
exec "$tool" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments are
# passed on: "./run.sh compose --company 1 --waybill SF…" runs a command.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
# Only the program: the tests and tools are built by ./test.sh.
if [[ ! -x "$root/build/wxexpress" ]]; then
    echo "Building the program (build/wxexpress); the first build takes several minutes..." >&2
fi
"$root/scripts/build.sh" wxexpress >&2
exec "$root/build/wxexpress" "$@"

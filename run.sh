#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments are
# passed on: "./run.sh compose --company 1 --waybill SF…" runs a command.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >&2
exec "$root/build/wxexpress" "$@"

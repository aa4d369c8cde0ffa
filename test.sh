#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. No display is needed:
# widgets run on Qt's offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
WXEXPRESS_WARNINGS_AS_ERRORS=ON "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
exec ctest --output-on-failure --timeout 600 "$@"

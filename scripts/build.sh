#!/usr/bin/env bash
# Configures build/ once and builds in it: the named targets, or everything
# (the program, its tests and tools) when none is named.
#   scripts/build.sh              everything (./test.sh)
#   scripts/build.sh wxexpress    the program alone (./run.sh)
# WXEXPRESS_WARNINGS_AS_ERRORS=ON (set by ./test.sh, so CI) makes every
# compiler warning fail the build; a build for running keeps what it has.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
if [[ -n "${WXEXPRESS_WARNINGS_AS_ERRORS:-}" ]]; then
    options+=("-DWXEXPRESS_WARNINGS_AS_ERRORS=${WXEXPRESS_WARNINGS_AS_ERRORS}")
fi
if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
elif ((${#options[@]} > 0)); then
    cmake -S . -B build "${options[@]}" >/dev/null
fi
if (($# > 0)); then
    cmake --build build --target "$@"
else
    cmake --build build
fi

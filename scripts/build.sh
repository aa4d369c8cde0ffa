#!/usr/bin/env bash
# Configures build/ once and builds in it: the named targets, or everything
# (the program, its tests and tools) when none is named.
#   scripts/build.sh              everything (./test.sh)
#   scripts/build.sh wxexpress    the program alone (./run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if (($# > 0)); then
    cmake --build build --target "$@"
else
    cmake --build build
fi

#!/usr/bin/env bash
# Builds the benchmarks in their own build folder and runs them.
#   bench/run.sh [benchmark arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WXEXPRESS_BENCH_BUILD:-$root/build-bench}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWXEXPRESS_BUILD_BENCH=ON \
    -DWXEXPRESS_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
CCACHE_NOHASHDIR=1 ninja -C "$build" bench_grid_open
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/bench_grid_open" "$@"

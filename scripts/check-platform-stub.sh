#!/usr/bin/env bash
# Builds the stub backend and checks that it defines every platform function
# the real backend defines, so that a new function cannot skip it.
#   check-platform-stub.sh BUILD_DIR STUB_LIBRARY BACKEND_LIBRARY...
set -euo pipefail
build="$1"
stub="$2"
shift 2

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cmake --build "$build" --target platform_stub_check platform platformgui >"$log" 2>&1; then
    cat "$log" >&2
    echo "The stub backend (src/platform/stub) does not build." >&2
    exit 1
fi

# The functions a library defines in wx::platform, with their parameters.
functions() {
    nm -C --defined-only "$@" | sed -n 's/^[0-9a-f]* T \(wx::platform::.*\)$/\1/p' | grep -v 'anonymous namespace' |
        sort -u
}

missing="$(comm -23 <(functions "$@") <(functions "$stub"))"
if [[ -n "$missing" ]]; then
    echo "The stub backend (src/platform/stub) lacks:" >&2
    echo "$missing" >&2
    exit 1
fi
echo "The stub backend builds and defines all $(functions "$@" | wc -l) platform functions."

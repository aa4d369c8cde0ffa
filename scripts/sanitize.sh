#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs the test suite there:
# a memory error, a leak or undefined behaviour fails the test that met it.
# With a build of its own and slower tests it is not part of ./test.sh or CI.
# Arguments go to ctest:
#   scripts/sanitize.sh                  every test
#   scripts/sanitize.sh -j4 -R IniFile   some, four at a time
# WXEXPRESS_SANITIZE_BUILD_TYPE=Debug builds without optimisation (slower,
# exact lines); the default RelWithDebInfo keeps the suite's time bearable.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
"$root/scripts/setup.sh"

# -fno-sanitize-recover: undefined behaviour ends the process instead of
# printing a line a passing test would hide. The frame pointers let ASan
# unwind our own code cheaply.
sanitizers="-fsanitize=address,undefined"
flags="$sanitizers -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
options=(-DCMAKE_BUILD_TYPE="${WXEXPRESS_SANITIZE_BUILD_TYPE:-RelWithDebInfo}"
    -DCMAKE_CXX_FLAGS="$flags"
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitizers")
if command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
# ASan, with the Firebird engine loaded into the same process:
# - intercept_tls_get_addr=0: ASan's tracking of thread-local blocks that
#   libraries opened at run time get through __tls_get_addr misreads them
#   here (GCC 12's sanitizers on glibc 2.36): the engine plugin libEngine12,
#   which libfbclient opens, has thread-local storage, and the leak check's
#   tracer thread then scans a bogus range and dies ("Tracer caught signal
#   11") in every process that opened a database. Without the tracking the
#   leak check still scans every thread's stack and static TLS, and the heap.
# - fast_unwind_on_malloc=0: Qt, the engine and the other system libraries
#   are built without frame pointers, so the fast unwinder stops at their
#   first frame; the slow one gives whole stacks, which the suppressions in
#   sanitize-lsan.supp match against.
# - exitcode=23: a finding ends the process with a code the program never
#   uses (0, 1, 2, 75), so a test that expects a failure's exit 1 still
#   fails on it.
# - detect_leaks=1 with the suppressions: the engine, the client library and
#   Qt keep singletons until the process ends; what they hold is named
#   library by library in sanitize-lsan.supp, everything else is reported.
# - check_initialization_order=1, strict_init_order=1: static objects of our
#   libraries must not use each other during start-up.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:fast_unwind_on_malloc=0:exitcode=23:check_initialization_order=1:strict_init_order=1"
# UBSan reads its own exit code: the same 23.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=23"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-lsan.supp:print_suppressions=0"
cd "$build"
exec ctest --output-on-failure --timeout 1800 "$@"

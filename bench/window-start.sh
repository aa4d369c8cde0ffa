#!/usr/bin/env bash
# The window's start against its floors, on track databases of several
# sizes made by the program (every track keyed, as in daily use):
#   start      the window (offscreen, WXEXPRESS_MEASURE_START=1): from
#              QApplication's construction to its list's first paint with
#              rows; also when the window was shown (before its database
#              was open, when the engine opens the file beside it)
#   window     the empty Qt window with a table of rows, timed the same way
#              (bench/EmptyTableWindow.cpp)
#   engine     isql-fb, the whole process: the engine loaded, the file
#              attached, the day's newest 40 tracks read
# and the ratios of the start to the window and to the slower of the two
# floors (the start can cost no less than the slower of the two when they
# run side by side). Medians of paired runs.
#
#   bench/window-start.sh [sizes...]        (default: 10000 100000 1000000)
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), RUNS (default 9),
# BENCH_DIR (work folder; default a new temporary one, removed at the end
# unless KEEP=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
runs=${RUNS:-9}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)

work=${BENCH_DIR:-$(mktemp -d /tmp/window-start.XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$HOME" "$work/isqllock"
chmod 700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

floor=$work/empty-window
g++ -O2 -fPIC -std=c++20 "$root/bench/EmptyTableWindow.cpp" -o "$floor" $(pkg-config --cflags --libs Qt6Widgets)

source "$root/bench/track-database.sh"

# timed OUT CMD...: runs the command once; prints "wall-ms painted-ms
# shown-ms exit-code" (- where the command printed no such line).
timed() {
    python3 - "$@" <<'PY'
import os, re, subprocess, sys, time
out = sys.argv[1]
start = time.perf_counter()
with open(out, "wb") as f:
    p = subprocess.Popen(sys.argv[2:], stdout=f, stderr=subprocess.DEVNULL)
    _, status, _ = os.wait4(p.pid, 0)
wall = (time.perf_counter() - start) * 1000
text = open(out, "rb").read()[:65536]
def line(pattern):
    m = re.search(pattern, text)
    return m.group(1).decode() if m else "-"
print(f"{wall:.1f} {line(rb'measure-start-ms: ([0-9.]+)')} {line(rb'measure-step: shown ([0-9.]+)')} "
      f"{os.waitstatus_to_exitcode(status)}")
PY
}

median() { sort -g | awk '{a[NR]=$1} END {if (NR) print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

echo "| Tracks | Start (rows painted) | Window shown | Empty window | Engine (isql-fb) | Start ÷ window | Start ÷ slower floor |"
echo "|---|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
    dir=$work/db$n
    make_keyed_track_database "$bin" "$dir" "$n" "$work/isqllock"
    printf '%s\n' "select first 40 * from t_005_WxExpress_Track" \
        "where CreationDateTime >= cast('today' as timestamp) order by TrackID desc;" >"$work/day.sql"
    # One start first: the file and the libraries in the page cache for all.
    WXEXPRESS_MEASURE_START=1 "$bin" --home "$dir" >/dev/null 2>&1 || true
    : >"$work/a.txt"; : >"$work/b.txt"; : >"$work/c.txt"
    for ((i = 0; i < runs; i++)); do
        timed "$work/out-a" env WXEXPRESS_MEASURE_START=1 "$bin" --home "$dir" >>"$work/a.txt"
        timed "$work/out-b" "$floor" >>"$work/b.txt"
        timed "$work/out-c" env FIREBIRD_LOCK="$work/isqllock" isql-fb -q -ch UTF8 -user SYSDBA \
            "$dir/mini005.fdb" -i "$work/day.sql" >>"$work/c.txt"
    done
    bad=$(awk '$4 != 0' "$work/a.txt" "$work/b.txt" "$work/c.txt" | wc -l)
    start=$(cut -d' ' -f2 "$work/a.txt" | grep -v -- - | median)
    shown=$(cut -d' ' -f3 "$work/a.txt" | grep -v -- - | median || true)
    window=$(cut -d' ' -f2 "$work/b.txt" | grep -v -- - | median)
    engine=$(cut -d' ' -f1 "$work/c.txt" | median)
    printf '| %s | %.1f ms | %s | %.1f ms | %.1f ms | %.2f× | %.2f× |%s\n' "$n" "$start" \
        "$([ -n "$shown" ] && printf '%.1f ms' "$shown" || echo -)" "$window" \
        "$engine" "$(echo "$start $window" | awk '{print $1 / $2}')" \
        "$(echo "$start $window $engine" | awk '{m = $2 > $3 ? $2 : $3; print $1 / m}')" \
        "$([ "$bad" = 0 ] || echo " $bad runs failed |")"
    [ "${KEEP:-0}" = 1 ] || rm -rf "$dir"
done

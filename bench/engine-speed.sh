#!/usr/bin/env bash
# Whole-process timings of the program against their floors, on generated
# track databases of several sizes:
#   window start to painted list   vs  an empty Qt window with a table
#                                      (the whole process, its closing
#                                      included; bench/window-start.sh times
#                                      the start alone against its floors)
#   list --period all, export xlsx vs  isql-fb printing the same rows
#   add                            vs  an isql-fb insert of max(TrackID)+1
# with the peak memory (maximum resident set) of each process.
#
#   bench/engine-speed.sh [sizes...]        (default: 10000 100000)
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), RUNS (paired runs
# per figure, median reported; default 5), BENCH_DIR (work folder; default a
# new temporary one, removed at the end unless KEEP=1).
#
# Each process of the program picks its own engine lock folder under
# XDG_RUNTIME_DIR (set to a folder of this run); isql-fb gets FIREBIRD_LOCK
# of its own. The two never hold a database at the same time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
runs=${RUNS:-5}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)

work=${BENCH_DIR:-$(mktemp -d /tmp/engine-speed.XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$work/isqllock"
chmod 700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The floor program: built here from its one source file.
floor=$work/empty-window
g++ -O2 -fPIC -std=c++20 "$root/bench/EmptyTableWindow.cpp" -o "$floor" \
    $(pkg-config --cflags --libs Qt6Widgets)

isql() { FIREBIRD_LOCK=$work/isqllock isql-fb -q -ch UTF8 -user SYSDBA "$@"; }

# measure OUT CMD...: runs the command once; prints "seconds maxrss-kB
# printed-ms" (printed-ms: the command's own "measure-start-ms" line, or -).
measure() {
    python3 - "$@" <<'PY'
import os, subprocess, sys, time, re
out = sys.argv[1]
start = time.perf_counter()
with open(out, "wb") as f:
    p = subprocess.Popen(sys.argv[2:], stdout=f, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
wall = time.perf_counter() - start
code = os.waitstatus_to_exitcode(status)
printed = "-"
if os.path.getsize(out) < 4096:
    m = re.search(rb"measure-start-ms: ([0-9.]+)", open(out, "rb").read())
    if m:
        printed = m.group(1).decode()
print(f"{wall:.4f} {usage.ru_maxrss} {printed} {code}")
PY
}

median() { sort -g | awk '{a[NR]=$1} END {if (NR) print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# figure NAME CMD-A... -- CMD-B...: paired runs of the program's command (A)
# and its floor (B); one table line.
figure() {
    local name=$1 size=$2; shift 2
    local a=() b=()
    while [ "$1" != -- ]; do a+=("$1"); shift; done
    shift
    b=("$@")
    : >"$work/a.txt"; : >"$work/b.txt"
    for ((i = 0; i < runs; i++)); do
        if [ -n "${BEFORE_A:-}" ]; then eval "$BEFORE_A"; fi
        measure "$work/out-a" "${a[@]}" >>"$work/a.txt"
        if [ -n "${BEFORE_B:-}" ]; then eval "$BEFORE_B"; fi
        measure "$work/out-b" "${b[@]}" >>"$work/b.txt"
    done
    local ta tb ma mb pa pb bad
    bad=$(awk '$4 != 0' "$work/a.txt" "$work/b.txt" | wc -l)
    ta=$(cut -d' ' -f1 "$work/a.txt" | median)
    tb=$(cut -d' ' -f1 "$work/b.txt" | median)
    ma=$(cut -d' ' -f2 "$work/a.txt" | sort -g | tail -1)
    mb=$(cut -d' ' -f2 "$work/b.txt" | sort -g | tail -1)
    pa=$(cut -d' ' -f3 "$work/a.txt" | grep -v -- - | median || true)
    pb=$(cut -d' ' -f3 "$work/b.txt" | grep -v -- - | median || true)
    printf '| %s | %s | %.3f s | %.3f s | %.2f× | %d MB | %d MB |%s%s\n' "$size" "$name" "$ta" "$tb" \
        "$(echo "$ta $tb" | awk '{print $1 / $2}')" $((ma / 1024)) $((mb / 1024)) \
        "${pa:+ painted after ${pa} ms vs ${pb} ms |}" "$([ "$bad" = 0 ] || echo " $bad runs failed |")"
}

# A program folder with a database of N tracks (bench/track-database.sh).
source "$root/bench/track-database.sh"
make_database() {
    make_track_database "$bin" "$work/db$1" "$1"
    echo "$work/db$1"
}

echo "| Tracks | Figure | Program | Floor | Ratio | Peak memory | Floor's peak |"
echo "|---|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
    dir=$(make_database "$n")
    db=$dir/mini005.fdb
    printf 'select * from t_005_WxExpress_Track order by TrackID;\n' >"$work/select.sql"
    # The window shows today's tracks, the rows on screen painted.
    figure "window start" "$n" env WXEXPRESS_MEASURE_START=1 "$bin" --home "$dir" -- "$floor"
    figure "list --period all" "$n" "$bin" list --period all --home "$dir" -- \
        env FIREBIRD_LOCK="$work/isqllock" isql-fb -q -ch UTF8 -user SYSDBA "$db" -i "$work/select.sql"
    figure "export xlsx" "$n" "$bin" export --period all --out "$work/out.xlsx" --home "$dir" -- \
        env FIREBIRD_LOCK="$work/isqllock" isql-fb -q -ch UTF8 -user SYSDBA "$db" -i "$work/select.sql"
    printf '%s\n' "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, CreationDateTime)" \
        "select max(TrackID) + 1, 1, 'SFISQL', '', current_timestamp from t_005_WxExpress_Track;" \
        "commit;" >"$work/insert.sql"
    figure "add" "$n" "$bin" add --company 1 --waybill SFADD --home "$dir" -- \
        env FIREBIRD_LOCK="$work/isqllock" isql-fb -q -ch UTF8 -user SYSDBA "$db" -i "$work/insert.sql"
    [ "${KEEP:-0}" = 1 ] || rm -rf "$dir"
done

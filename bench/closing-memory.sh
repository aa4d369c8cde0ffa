#!/usr/bin/env bash
# The peak memory (maximum resident set) of the window around its closing
# backup, on generated track databases of several sizes. The window is
# started offscreen with WXEXPRESS_MEASURE_START=1 (it closes the normal way
# after its first paint with rows) and WXEXPRESS_MEASURE_CLOSE=1 (it prints
# its peak so far when the closing backup starts, once the window has let go
# of the database, and when the copies are made and checked). Printed per
# size:
#   before   the window's peak when the closing backup starts
#   let go   the peak once its module windows are closed and the database
#            with them (the window does that at its end in any case)
#   after    the peak once the backup is made and checked
#   process  the whole process's peak from wait4 (its children counted too:
#            the largest of them, as the system reports it)
#   ratio    process / before
# and the size of the copy the backup made (it must be a whole database).
# The goal: the closing backup and its check raise the peak by no more than
# a few MB.
#
#   bench/closing-memory.sh [sizes...]        (default: 100000 1000000)
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), RUNS (runs per
# size, the median of each figure reported; default 3), BENCH_DIR (work
# folder; default a new temporary one, removed at the end unless KEEP=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
runs=${RUNS:-3}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

work=${BENCH_DIR:-$(mktemp -d /tmp/closing-memory.XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$HOME" "$work/isqllock"
chmod 700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# measure OUT CMD...: runs the window once; prints "before-kB after-kB
# process-kB exit-code let-go-kB" (-1: not printed).
measure() {
    python3 - "$@" <<'PY'
import os, re, subprocess, sys
out = sys.argv[1]
with open(out, "wb") as f:
    p = subprocess.Popen(sys.argv[2:], stdout=f, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
text = open(out, "rb").read()
def printed(moment):
    m = re.search(rb"measure-close-" + moment + rb"-peak-kb: (-?[0-9]+)", text)
    return m.group(1).decode() if m else "-1"
print(printed(b"start"), printed(b"end"), usage.ru_maxrss, os.waitstatus_to_exitcode(status), printed(b"released"))
PY
}

median() { sort -g | awk '{a[NR]=$1} END {if (NR) print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# make_keyed_track_database (bench/track-database.sh).
source "$root/bench/track-database.sh"
make_keyed_database() { make_keyed_track_database "$bin" "$1" "$2" "$work/isqllock"; }

echo "| Tracks | Database | Before closing backup | Database let go | After the checked copies | Whole process | Ratio | Copy |"
echo "|---|---|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
    dir=$work/db$n
    make_keyed_database "$dir" "$n"
    db_mb=$(($(stat -c %s "$dir/mini005.fdb") / 1048576))
    # The closing backup goes to the forced folder, here inside the work
    # folder, and to nothing else.
    mkdir -p "$work/backups$n"
    printf '[DatabaseBackup]\nForcedBackupDisk=%s\n' "$work/backups$n" >>"$dir/Options.ini"
    : >"$work/runs.txt"
    for ((i = 0; i < runs; i++)); do
        rm -rf "${work:?}/backups$n"/*
        measure "$work/out" env WXEXPRESS_MEASURE_START=1 WXEXPRESS_MEASURE_CLOSE=1 "$bin" --home "$dir" \
            >>"$work/runs.txt"
    done
    bad=$(awk '$4 != 0 || $1 < 0' "$work/runs.txt" | wc -l)
    before=$(cut -d' ' -f1 "$work/runs.txt" | median)
    after=$(cut -d' ' -f2 "$work/runs.txt" | median)
    process=$(cut -d' ' -f3 "$work/runs.txt" | median)
    letgo=$(cut -d' ' -f5 "$work/runs.txt" | median)
    copy=$(find "$work/backups$n" -name '*.bak' -printf '%s\n' | head -1)
    printf '| %s | %d MB | %d MB | %s | %d MB | %d MB | %.2f× | %s |%s\n' "$n" "$db_mb" $((${before%.*} / 1024)) \
        "$([ "${letgo%.*}" -ge 0 ] && echo "$((${letgo%.*} / 1024)) MB" || echo -)" \
        $((${after%.*} / 1024)) $((${process%.*} / 1024)) "$(echo "$process $before" | awk '{print $1 / $2}')" \
        "$([ -n "$copy" ] && echo "$((copy / 1048576)) MB" || echo "none")" \
        "$([ "$bad" = 0 ] || echo " $bad runs failed |")"
    [ "${KEEP:-0}" = 1 ] || rm -rf "$dir" "$work/backups$n"
done

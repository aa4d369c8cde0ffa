#!/usr/bin/env bash
# Whole-process time of "wxexpress backup" against cp of the same database
# file on the same disk, on a generated track database (default 500,000
# tracks, about 200 MB). The backup freezes the file, copies it, clears the
# copy's frozen state and checks the copy (opens it and counts its rows
# against the live database's). With WXEXPRESS_MEASURE_BACKUP=1 the command
# prints how long its copy (freeze, bytes, thaw) and its check took; the
# copy is compared with cp, and the whole process with cp plus the check.
# For scale, the floor of a check: isql-fb opening the copy and counting its
# tracks. The goal: backup within 1.1 x cp plus the time of the check.
#
#   bench/backup-vs-cp.sh [tracks]
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), RUNS (paired runs,
# median reported; default 5), BENCH_DIR (work folder on the disk to measure;
# default a new temporary one, removed at the end unless KEEP=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
runs=${RUNS:-5}
tracks=${1:-500000}

work=${BENCH_DIR:-$(mktemp -d /tmp/backup-vs-cp.XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$HOME" "$work/isqllock" "$work/out"
chmod 700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK

isql() { FIREBIRD_LOCK=$work/isqllock isql-fb -q -ch UTF8 -user SYSDBA "$@"; }

# seconds CMD...: the wall time of one whole process; fails when it fails.
seconds() {
    python3 - "$@" <<'PY'
import subprocess, sys, time
start = time.perf_counter()
code = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode
print(f"{time.perf_counter() - start:.4f}")
sys.exit(code)
PY
}
median() { sort -g | awk '{a[NR]=$1} END {if (NR) print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# The program's own schema, then the tracks in one transaction.
source "$root/bench/track-database.sh"
dir=$work/db
make_track_database "$bin" "$dir" "$tracks"
db=$dir/mini005.fdb
size_mb=$(($(stat -c %s "$db") / 1048576))
printf 'select count(*) from t_005_WxExpress_Track;\n' >"$work/count.sql"

: >"$work/backup.txt"; : >"$work/cp.txt"; : >"$work/check.txt"; : >"$work/copyms.txt"; : >"$work/checkms.txt"
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out"/* "$work/cp-copy.fdb"
    WXEXPRESS_MEASURE_BACKUP=1 seconds "$bin" backup --to "$work/out" --home "$dir" >>"$work/backup.txt" \
        2>"$work/measure.txt"
    sed -n 's/^measure-backup-copy-ms: //p' "$work/measure.txt" >>"$work/copyms.txt"
    sed -n 's/^measure-backup-check-ms: //p' "$work/measure.txt" >>"$work/checkms.txt"
    seconds cp "$db" "$work/cp-copy.fdb" >>"$work/cp.txt"
    seconds env FIREBIRD_LOCK="$work/isqllock" isql-fb -q -user SYSDBA "$work/cp-copy.fdb" -i "$work/count.sql" \
        >>"$work/check.txt"
done
tb=$(median <"$work/backup.txt")
tc=$(median <"$work/cp.txt")
tk=$(median <"$work/check.txt")
tcopy=$(median <"$work/copyms.txt" | awk '{print $1 / 1000}')
tcheck=$(median <"$work/checkms.txt" | awk '{print $1 / 1000}')
echo "| Tracks | File | backup (process) | its copy | its check | cp | isql count | copy / cp | backup / (cp + its check) |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '| %s | %d MB | %.3f s | %.3f s | %.3f s | %.3f s | %.3f s | %.2f× | %.2f× |\n' "$tracks" "$size_mb" "$tb" \
    "$tcopy" "$tcheck" "$tc" "$tk" "$(echo "$tcopy $tc" | awk '{print $1 / $2}')" \
    "$(echo "$tb $tc $tcheck" | awk '{print $1 / ($2 + $3)}')"

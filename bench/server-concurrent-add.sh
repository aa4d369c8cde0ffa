#!/usr/bin/env bash
# Several desks adding at once on one Firebird server: DESKS processes, each
# running "wxexpress add" PER_DESK times one after the other, all desks at
# the same time, against a private server (scripts/test-server.sh) on a free
# port. Prints the wall time, the adds per second, one add's mean time, and
# checks that every printed ID is distinct and every track is stored.
#
#   bench/server-concurrent-add.sh [per_desk] [desks]      (default 1000 4)
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), PORT (default a
# free one), KEEP=1 keeps the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
per_desk=${1:-1000}
desks=${2:-4}

work=$(mktemp -d /tmp/server-concurrent-add.XXXXXX)
cleanup() {
    "$root/scripts/test-server.sh" stop "$work/server" || true
    [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
port=${PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')}
conn=$("$root/scripts/test-server.sh" start "$work/server" "$port")
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# The first start completes the schema, as the first desk's does.
mkdir -p "$work/desk0/lock"
FIREBIRD_LOCK=$work/desk0/lock "$bin" list --period all --server "$conn" --home "$work/desk0" >/dev/null

start=$(date +%s.%N)
pids=()
for d in $(seq 1 "$desks"); do
    mkdir -p "$work/desk$d/lock"
    (
        export FIREBIRD_LOCK=$work/desk$d/lock
        for i in $(seq 1 "$per_desk"); do
            "$bin" add --company 1 --waybill "SF$d$(printf %08d "$i")" --server "$conn" --home "$work/desk$d" ||
                exit 1
        done >"$work/ids$d.txt"
    ) &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
end=$(date +%s.%N)

total=$((per_desk * desks))
printed=$(cat "$work"/ids*.txt | wc -l)
distinct=$(cat "$work"/ids*.txt | sort -u | wc -l)
stored=$(FIREBIRD_LOCK=$work/desk0/lock "$bin" list --period all --server "$conn" --home "$work/desk0" | tail -n +2 | wc -l)
python3 - "$start" "$end" "$total" "$desks" <<'PY'
import sys
start, end, total, desks = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
wall = end - start
print(f"wall time: {wall:.1f} s for {total} adds by {desks} desks")
print(f"adds per second: {total / wall:.1f}")
print(f"one add (process start to exit), mean per desk: {wall * desks / total * 1000:.0f} ms")
PY
echo "desks failed: $failed; IDs printed: $printed; distinct: $distinct; tracks listed: $stored"
[ "$failed" -eq 0 ] && [ "$printed" -eq "$total" ] && [ "$distinct" -eq "$total" ] && [ "$stored" -eq "$total" ]

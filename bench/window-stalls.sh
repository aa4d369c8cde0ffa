#!/usr/bin/env bash
# The window's longest event-loop stall (WXEXPRESS_MEASURE_STALLS=1: the
# window prints "longest-stall-ms: N at-ms: T" when it ends) in the
# situations that once froze it, each one run of the real window under Xvfb
# on a database of BENCH_TRACKS sendings (default 1,000,000):
#   idle          start, the update check at 2 s; the web service turned off
#   silent-web    top pane, help pane and update check against a service
#                 that accepts and never answers
#   search        Ctrl+F and a receiver's name typed into the list's search
#   server-stall  a Firebird server stopped (SIGSTOP) for 40 s while the
#                 window runs on it and looks for other desks' sendings
# Goal: no stall over 100 ms. The timed backup of the same database is
# measured by bench_timed_backup, the statistics of a year by bench_stats.
#
#   bench/window-stalls.sh [scenarios...]     (default: all four)
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), BENCH_TRACKS,
# KEEP=1 keeps the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
tracks=${BENCH_TRACKS:-1000000}
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(idle silent-web search server-stall)

work=$(mktemp -d /tmp/window-stalls.XXXXXX)
export work
cleanup() {
    [ -n "${silent_pid:-}" ] && kill "$silent_pid" 2>/dev/null || true
    [ -d "$work/server" ] && { "$root/scripts/test-server.sh" stop "$work/server" >/dev/null 2>&1 || true; }
    [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$work/isqllock"
chmod 700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK
isql() { FIREBIRD_LOCK=$work/isqllock isql-fb -q -ch UTF8 -user SYSDBA "$@"; }
# shellcheck source=track-database.sh
. "$root/bench/track-database.sh"

# A service that accepts every connection and never answers.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 - "$port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64)
held = []
while True:
    c, _ = s.accept(); held.append(c)
PY
silent_pid=$!

# run_window NAME HOME [ARGS...]: runs the window under Xvfb with the
# scenario's actions (the function "act_NAME", given the window's pid; it
# is handed to the shell under Xvfb as text) and prints the stall line.
run_window() {
    local name=$1 home=$2
    shift 2
    WXEXPRESS_MEASURE_STALLS=1 xvfb-run -a -s "-screen 0 1280x800x24" bash -c "$(declare -f "act_$name")"'
        "$@" >"'"$work/$name.out"'" 2>"'"$work/$name.err"'" &
        pid=$!
        sleep 6
        '"act_$name"' "$pid"
        kill -TERM "$pid"
        wait "$pid" || true' _ "$bin" --home "$home" "$@"
    printf '%-13s %s\n' "$name" "$(grep -o 'longest-stall-ms: .*' "$work/$name.out" || echo 'no figure (see '"$work/$name.err"')')"
}

act_idle() { sleep 4; }
act_silent_web() { sleep 20; }
act_search() {
    xdotool search --sync --onlyvisible --pid "$1" --name "" windowactivate --sync >/dev/null 2>&1 || true
    xdotool key ctrl+f
    sleep 0.5
    xdotool type --delay 120 "1357900012345"
    sleep 8
}
act_server_stall() {
    sleep 2
    kill -STOP "$(cat "$work/server/firebird.pid")"
    sleep 40
    kill -CONT "$(cat "$work/server/firebird.pid")"
    sleep 8
}

local_home=$work/local
make_track_database "$bin" "$local_home" "$tracks" >/dev/null 2>&1
printf '[WebService]\r\nClientRootUrl=none\r\n' >"$local_home/Options.ini"

for scenario in "${scenarios[@]}"; do
    case $scenario in
    idle | search)
        run_window "${scenario/-/_}" "$local_home"
        ;;
    silent-web)
        web_home=$work/web
        mkdir -p "$web_home"
        cp "$local_home/mini005.fdb" "$web_home/"
        printf '[WebService]\r\nClientRootUrl=http://127.0.0.1:%s/client/\r\n[Update]\r\nFileStoreUrl=http://127.0.0.1:%s/files/\r\n' \
            "$port" "$port" >"$web_home/Options.ini"
        run_window silent_web "$web_home"
        ;;
    server-stall)
        server_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
        conn=$("$root/scripts/test-server.sh" start "$work/server" "$server_port")
        desk=$work/desk
        mkdir -p "$desk"
        printf '[WebService]\r\nClientRootUrl=none\r\n' >"$desk/Options.ini"
        run_window server_stall "$desk" --server "$conn"
        ;;
    *)
        echo "unknown scenario: $scenario" >&2
        exit 2
        ;;
    esac
done

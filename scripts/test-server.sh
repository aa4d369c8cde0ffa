#!/usr/bin/env bash
# A private Firebird server for trying and testing the program's server mode,
# started without root and reachable only on 127.0.0.1.
#
#   scripts/test-server.sh start DIR PORT   prints the connection string
#   scripts/test-server.sh stop DIR
#
# Everything lives in DIR: the server's own root folder (configuration,
# security database with the user SYSDBA, links to the installed plugins and
# character sets), its lock folder, its log, and a track database made from
# the program's template (resources/MINI_EMPTY_FDB.sql). The program adds
# its tables when it first opens the database. The installed system service,
# if any, is neither used nor touched.
#
# Needs Debian's firebird3.0-server (the server binary) and firebird3.0-utils
# (isql-fb). The password of SYSDBA is $WXEXPRESS_SERVER_PASSWORD, by default
# the program's default database password.
set -euo pipefail

usage() {
    echo "usage: $0 start DIR PORT | stop DIR" >&2
    exit 2
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
template_sql="$here/../resources/MINI_EMPTY_FDB.sql"
password=${WXEXPRESS_SERVER_PASSWORD:-quillfern}
fb_lib=${FIREBIRD_INSTALL_ROOT:-/usr/lib/x86_64-linux-gnu/firebird/3.0}
server_bin=${FIREBIRD_SERVER_BIN:-/usr/sbin/firebird}

find_isql() {
    command -v isql-fb || command -v isql || {
        echo "isql-fb not found (Debian package firebird3.0-utils)" >&2
        exit 1
    }
}

# True while something accepts connections on 127.0.0.1:PORT.
port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Runs isql-fb on the embedded engine with the private root and lock folder.
isql_local() {
    local dir=$1
    shift
    FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" "$(find_isql)" -q "$@"
}

write_config() {
    local dir=$1 port=$2
    mkdir -p "$dir/root" "$dir/lock" "$dir/data"
    for item in plugins intl firebird.msg UDF; do
        if [[ -e "$fb_lib/$item" ]]; then
            ln -sfn "$fb_lib/$item" "$dir/root/$item"
        fi
    done
    cat >"$dir/root/firebird.conf" <<EOF
# Written by scripts/test-server.sh: a private server on 127.0.0.1:$port.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
AuthServer = Srp256, Srp
AuthClient = Srp256, Srp
UserManager = Srp
WireCrypt = Enabled
SecurityDatabase = $dir/root/security3.fdb
# Events travel over a second port; 0 lets the system choose a free one.
RemoteAuxPort = 0
EOF
    cat >"$dir/root/databases.conf" <<EOF
security.db = $dir/root/security3.fdb
wxexpress = $dir/data/wxexpress.fdb
EOF
    cp "$fb_lib/plugins.conf" "$dir/root/plugins.conf"
}

make_security_database() {
    local dir=$1
    [[ -f "$dir/root/security3.fdb" ]] && return 0
    local sql="$dir/root/create-security.sql"
    cat >"$sql" <<EOF
CREATE DATABASE '$dir/root/security3.fdb' USER 'SYSDBA';
CREATE USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
EOF
    isql_local "$dir" -b -user SYSDBA -i "$sql"
    rm -f "$sql"
}

make_track_database() {
    local dir=$1
    local fdb="$dir/data/wxexpress.fdb"
    [[ -f "$fdb" ]] && return 0
    local sql="$dir/data/create-wxexpress.sql"
    local quoted=${fdb//\'/\'\'}
    sed "s|@MINI_EMPTY_FDB_PATH@|$quoted|" "$template_sql" >"$sql"
    isql_local "$dir" -b -i "$sql"
    rm -f "$sql"
}

start() {
    local dir port
    [[ $# -eq 2 ]] || usage
    mkdir -p "$1"
    dir=$(cd "$1" && pwd)
    port=$2
    [[ "$port" =~ ^[0-9]+$ ]] || usage
    if [[ -f "$dir/firebird.pid" ]] && kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null; then
        echo "a server already runs for $dir (pid $(cat "$dir/firebird.pid"))" >&2
        exit 1
    fi
    if port_open "$port"; then
        echo "port $port on 127.0.0.1 is already in use" >&2
        exit 1
    fi
    write_config "$dir" "$port"
    make_security_database "$dir"
    make_track_database "$dir"

    FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" setsid "$server_bin" \
        </dev/null >>"$dir/server.out" 2>&1 &
    echo $! >"$dir/firebird.pid"
    for _ in $(seq 1 100); do
        if port_open "$port"; then
            echo "127.0.0.1/$port:$dir/data/wxexpress.fdb"
            return 0
        fi
        if ! kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null; then
            echo "the server ended at start; see $dir/server.out and $dir/root/firebird.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "the server did not listen on 127.0.0.1:$port within 10 s" >&2
    exit 1
}

stop() {
    [[ $# -eq 1 ]] || usage
    local dir=$1 pid
    [[ -f "$dir/firebird.pid" ]] || return 0
    pid=$(cat "$dir/firebird.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    fi
    rm -f "$dir/firebird.pid"
}

case "${1:-}" in
start)
    shift
    start "$@"
    ;;
stop)
    shift
    stop "$@"
    ;;
*) usage ;;
esac

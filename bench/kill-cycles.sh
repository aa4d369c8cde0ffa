#!/usr/bin/env bash
# Starts and ends the window 200 times in every way (SIGTERM, SIGINT, SIGHUP,
# kill -9 at random moments) while commands add tracks in the same program
# folder and in another one, some of them killed too. Prints how many starts
# answered (held their database), the slowest answer, ends that hung, and
# whether every acknowledged track is present.
#
#   bench/kill-cycles.sh [CYCLES] [BINARY]
set -uo pipefail
cycles=${1:-200}
root="$(cd "$(dirname "$0")/.." && pwd)"
bin=${2:-$root/build/wxexpress}
work=$(mktemp -d)
trap 'pkill -KILL -P $$ 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
unset FIREBIRD_LOCK
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
a="$work/a" b="$work/b"
mkdir -p "$a" "$b"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Adds tracks with unique numbers until told to stop; every number printed
# back with an ID is acknowledged. With kill=1 some adds are killed -9.
adder() {
    local home=$1 tag=$2 kill=$3 n=0
    while [[ ! -e "$work/stop" ]]; do
        n=$((n + 1))
        local no="${tag}${n}"
        if ((kill && RANDOM % 5 == 0)); then
            "$bin" add --company 1 --waybill "$no" --wait 2 --home "$home" >"$work/out.$tag" 2>/dev/null &
            local pid=$!
            sleep "0.$((RANDOM % 300))"
            kill -9 $pid 2>/dev/null
            wait $pid 2>/dev/null
        else
            "$bin" add --company 1 --waybill "$no" --wait 2 --home "$home" >"$work/out.$tag" 2>/dev/null
        fi
        if [[ -s "$work/out.$tag" ]] && grep -qx '[0-9]*' "$work/out.$tag"; then
            echo "$no" >>"$work/acked.$tag"
        fi
        sleep 0.0$((RANDOM % 10))
    done
}

"$bin" add --company 1 --waybill SEED --home "$a" >/dev/null || { echo "first add failed"; exit 1; }
echo SEED >"$work/acked.seed"
adder "$a" SFA 0 &
adder "$b" SFB 1 &

answered=0 asked=0 slowest=0 hung=0 killed=0
for ((i = 1; i <= cycles; i++)); do
    start=$(now_ms)
    "$bin" --home "$a" >/dev/null 2>&1 &
    win=$!
    way=$((RANDOM % 4))
    if ((way == 3)); then
        sleep "0.$((RANDOM % 1000))"
        kill -9 $win 2>/dev/null
        wait $win 2>/dev/null
        killed=$((killed + 1))
        continue
    fi
    asked=$((asked + 1))
    up=0
    while (($(now_ms) - start < 30000)); do
        probe=$("$bin" add --company 2 --waybill "DP$i" --wait 0 --home "$a" 2>/dev/null)
        rc=$?
        if ((rc == 0)); then echo "DP$i" >>"$work/acked.probe"; fi
        if ((rc == 75)); then up=1; break; fi
        if ! kill -0 $win 2>/dev/null; then break; fi
        sleep 0.05
    done
    took=$(($(now_ms) - start))
    if ((up)); then
        answered=$((answered + 1))
        ((took > slowest)) && slowest=$took
    fi
    sleep "0.$((RANDOM % 300))"
    case $way in 0) kill -TERM $win ;; 1) kill -INT $win ;; 2) kill -HUP $win ;; esac
    for ((t = 0; t < 300; t++)); do kill -0 $win 2>/dev/null || break; sleep 0.1; done
    if kill -0 $win 2>/dev/null; then
        hung=$((hung + 1))
        kill -9 $win
    fi
    wait $win 2>/dev/null
done
touch "$work/stop"
wait

present() { "$bin" list --period all --wait 30 --home "$1" | cut -f5 | tr -d '\r'; }
present "$a" >"$work/present.a"
present "$b" >"$work/present.b"
acked=$(cat "$work"/acked.* | wc -l)
missing=0
for f in "$work"/acked.seed "$work"/acked.SFA "$work"/acked.probe; do
    [[ -f $f ]] || continue
    missing=$((missing + $(grep -vxFf "$work/present.a" "$f" | wc -l)))
done
[[ -f "$work/acked.SFB" ]] && missing=$((missing + $(grep -vxFf "$work/present.b" "$work/acked.SFB" | wc -l)))

echo "cycles: $cycles (killed -9: $killed, ended by a signal: $asked)"
echo "starts that answered: $answered of $asked, slowest: ${slowest} ms"
echo "ends that hung: $hung"
echo "tracks acknowledged: $acked, missing: $missing"
((hung == 0 && answered == asked && missing == 0))

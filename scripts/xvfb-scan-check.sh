#!/usr/bin/env bash
# The daily flow as a shop does it, under Xvfb with xdotool, on a database of
# many tracks (60,000 unless TRACKS says otherwise):
#   RUNS times (10): click 顺丰微信填单, 0.1 s later "scan" a 15-character
#   number at 10 ms per key with its Enter, type the receiver, Ctrl+Enter;
#   then a scanner's Enter over the delete question; then Ctrl+F and the last
#   four digits of a phone of last year.
# It prints the numbers stored whole, whether the record survived the delete
# question, and leaves a screenshot of the search (SHOT, default
# /tmp/scan-check-search.png). Exit status 0 when every scan was stored whole
# and the record was kept.
#
# Needs xvfb-run, xdotool, isql-fb, xwd and netpbm (xwdtopnm, pnmtopng).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
tracks=${TRACKS:-60000}
runs=${RUNS:-10}
shot=${SHOT:-/tmp/scan-check-search.png}

work=$(mktemp -d /tmp/scan-check.XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$HOME" "$work/data" "$work/isqllock"
chmod 700 "$XDG_RUNTIME_DIR"
unset FIREBIRD_LOCK

# The program makes the database; isql-fb fills it with sendings of last year.
"$bin" list --period today --home "$work/data" >/dev/null
year=$(($(date +%Y) - 1))
FIREBIRD_LOCK=$work/isqllock isql-fb -q -ch UTF8 -user SYSDBA "$work/data/mini005.fdb" <<SQL
set term ^;
execute block as declare variable i integer = 1; begin
while (i <= $tracks) do begin
insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, CreationDateTime, Remark)
values (:i, mod(:i, 2) + 1, 'SF' || (1357900000000 + :i),
'Customer ' || :i || ascii_char(13) || ascii_char(10) || '138' || lpad(mod(:i * 7919, 100000000), 8, '0'),
0, dateadd(:i minute to timestamp '$year-01-01 08:00:00'), '');
i = i + 1; end end^
set term ;^
commit;
SQL

cat >"$work/inner.sh" <<'INNER'
set -u
bin=$1 data=$2 runs=$3 shot=$4
"$bin" --home "$data" &
pid=$!
for _ in $(seq 1 120); do
    window=$(xdotool search --name "Quorvel" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.5
done
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
# The toolbar's first button, 顺丰微信填单, below the top banner.
button_x=$((X + 187)) button_y=$((Y + 104))
for i in $(seq 1 "$runs"); do
    number=$(printf 'SF1357924680%03d' "$i")
    xdotool mousemove "$button_x" "$button_y" click 1
    sleep 0.1
    xdotool type --delay 10 "$number"
    xdotool key Return
    xdotool type --delay 10 "Wang $i"
    xdotool key ctrl+Return
    sleep 1.5
done
# A scanner's Enter while the delete question is up.
xdotool key Delete
sleep 0.8
xdotool type --delay 10 "SF1357924680999"
xdotool key Return
sleep 1
# Ctrl+F and the last four digits of the first sending's phone (13800007919),
# with the list clicked first: without a window manager nothing gives the
# window the focus back after the question.
xdotool mousemove $((X + 400)) $((Y + 200)) click 1
sleep 0.3
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 30 "7919"
# The first search keys what the idle catch-up has not yet (tracks written
# without search keys, as isql-fb did here).
sleep 15
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
xdotool key Escape
sleep 0.5
kill -TERM "$pid"
wait "$pid"
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inner.sh" "$bin" "$work/data" "$runs" "$shot"

listed=$("$bin" list --period all --home "$work/data")
whole=0
for i in $(seq 1 "$runs"); do
    number=$(printf 'SF1357924680%03d' "$i")
    if grep -q "[[:space:]]$number[[:space:]]" <<<"$listed"; then
        whole=$((whole + 1))
    else
        echo "not stored whole: $number"
    fi
done
kept=no
grep -q "[[:space:]]$(printf 'SF1357924680%03d' "$runs")[[:space:]]" <<<"$listed" && kept=yes
echo "scans stored whole: $whole of $runs"
echo "record kept after a scanner's Enter over the delete question: $kept"
echo "search screenshot: $shot"
[ "$whole" = "$runs" ] && [ "$kept" = yes ]

#!/usr/bin/env bash
# A signed update applied for real, under Xvfb with xdotool: a portable copy
# of the program in a folder, a stand-in file store on 127.0.0.1 serving a
# signed update of version 1.0.9, Yes (its key "y": Enter declines) to the
# question 2 seconds after the start, OK to the updater's success box. It then checks that the executable
# and "data.txt" were replaced, that the new program runs and removed the
# update folder. With TAMPER=1 one byte of the archive is changed and the
# folder must stay byte-identical (the automatic check refuses it silently).
#
# The copies trust a key pair made here: its public key replaces the maker's
# in the copied executables (the maker does the same in the source). NEW
# names the build published as the update (default: the same build).
#
# Needs xvfb-run and xdotool; uses build/wxexpress, build/wxexpress-makeupdate
# and build/tests/wxexpress-standin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
new=${NEW:-$bin}
standin=${WXEXPRESS_STANDIN:-$root/build/tests/wxexpress-standin}
export WXEXPRESS_MAKEUPDATE=${WXEXPRESS_MAKEUPDATE:-$root/build/wxexpress-makeupdate}

for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
# The windows must reach Xvfb: the test run's offscreen platform would keep
# them from xdotool.
unset QT_QPA_PLATFORM
work=$(mktemp -d /tmp/update-check.XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache HOME=$work/home FIREBIRD_LOCK=$work/fblock
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$HOME" "$FIREBIRD_LOCK" "$work/prog" "$work/store" "$work/new"
chmod 700 "$XDG_RUNTIME_DIR"

makerKey=$(grep -o 'MakerPublicKeyBase64\[\] = "[^"]*"' "$root/src/update/UpdateSignature.cpp" | cut -d'"' -f2)
testKey=$("$root/scripts/make-update.sh" keygen "$work/test.key")
# Both keys are 44 characters of base64: the executable keeps its size.
trust() { python3 - "$1" "$2" "$makerKey" "$testKey" <<'PY'
import sys
src, dst, old, new = sys.argv[1:]
data = open(src, 'rb').read()
assert data.count(old.encode()) >= 1 and len(old) == len(new)
open(dst, 'wb').write(data.replace(old.encode(), new.encode()))
PY
chmod 755 "$2"; }
trust "$bin" "$work/prog/wxexpress"
trust "$new" "$work/new/wxexpress"
# The published build says it is 1.0.9 (the maker's tool refuses an
# executable of another version): the version of its configuration is
# changed in place, keeping its length.
own=$("$bin" --version | cut -d' ' -f2)
python3 - "$work/new/wxexpress" "$own" <<'PY'
import sys
path, own = sys.argv[1:]
data = open(path, 'rb').read()
old, new = ('Version=' + own).encode(), b'Version=1.0.9'
assert data.count(old) == 1 and len(old) == len(new), own
open(path, 'wb').write(data.replace(old, new))
PY
# Bytes after the end of an executable change nothing in it: the published
# one differs from the installed one even when both come from one build.
printf '\n# published as 1.0.9\n' >>"$work/new/wxexpress"
: >"$work/prog/portable"
printf 'old data\n' >"$work/prog/data.txt"
printf 'new data\n' >"$work/new/data.txt"

coproc STANDIN { exec "$standin" --folder "$work/store"; }
read -r url <&"${STANDIN[0]}"
printf '[WebService]\nClientRootUrl=none\n[Update]\nFileStoreUrl=%s\n' "$url" >"$work/prog/Options.ini"
out=$work/store/update/MiniApps/005_WxExpress
"$root/scripts/make-update.sh" pack --key "$work/test.key" --version 1.0.9 --out "$out" \
    "$work/new/wxexpress" "$work/new/data.txt"
if [ "${TAMPER:-0}" = 1 ]; then
    python3 - "$out/005_WxExpress.zip" <<'PY'
import sys
p = sys.argv[1]; b = bytearray(open(p, 'rb').read()); b[len(b) // 2] ^= 1; open(p, 'wb').write(bytes(b))
PY
fi
# The program's own data (its settings and database) aside, every file is
# compared.
snapshot() { (cd "$work/prog" && find . -type f ! -name Options.ini ! -name mini005.fdb -exec sha256sum {} + | sort); }
snapshot >"$work/before.txt"

# The processes running the program folder's executable (the old one, the
# updater copy, the new one), by id.
programs() {
    for exe in /proc/[0-9]*/exe; do
        case "$(readlink "$exe" 2>/dev/null)" in "$work/prog/"*) p=${exe#/proc/}; echo "${p%/exe}" ;; esac
    done
}

cat >"$work/inner.sh" <<'INNER'
set -u
prog=$1
"$prog/wxexpress" &
# The question waits for the main window to be the active one: without a
# window manager nobody gives it the focus.
for _ in $(seq 1 120); do
    main=$(xdotool search --onlyvisible --name "V1\." 2>/dev/null | head -1) && [ -n "$main" ] && break
    sleep 0.5
done
[ -n "${main:-}" ] && xdotool windowfocus --sync "$main"
# Yes to the question of the automatic check: its key, since Enter declines.
for _ in $(seq 1 120); do
    box=$(xdotool search --onlyvisible --name "发现新版本" 2>/dev/null | head -1) && [ -n "$box" ] && break
    sleep 0.5
done
[ -n "${box:-}" ] || { echo "no question"; exit 1; }
xdotool windowfocus --sync "$box" key y
# OK to the updater's success box, or to the refusal. The box has no title
# of its own: each window of the updater is given the focus and Enter, and
# the box takes it.
for _ in $(seq 1 120); do
    updater=$(pgrep -f "$prog/_TempUpdate/_Main" | head -1 || true)
    [ -n "$updater" ] && xdotool search --onlyvisible --name "升级成功！" >/dev/null 2>&1 && break
    # A refused archive leaves no updater: the wait ends at its limit.
    sleep 0.5
done
sleep 1
if [ -n "${updater:-}" ]; then
    for w in $(xdotool search --onlyvisible --pid "$updater" 2>/dev/null); do
        xdotool windowfocus --sync "$w" key Return 2>/dev/null || true
    done
else
    xdotool key Return
fi
# The new program removes the update folder soon after its start.
for _ in $(seq 1 60); do [ -d "$prog/_TempUpdate" ] || break; sleep 0.5; done
sleep 2
xdotool search --onlyvisible --name "V1\." getwindowname 2>/dev/null | head -1
INNER
xvfb-run -a bash "$work/inner.sh" "$work/prog" 2>/dev/null | tee "$work/inner.out" || true
kill "$STANDIN_PID" 2>/dev/null || true
for p in $(programs); do kill -TERM "$p" 2>/dev/null || true; done
sleep 1
snapshot >"$work/after.txt"

grep -q "no question" "$work/inner.out" && { echo "FAILED: the program never asked"; exit 1; }
if [ "${TAMPER:-0}" = 1 ]; then
    cmp -s "$work/before.txt" "$work/after.txt" && echo "refused: folder byte-identical" && exit 0
    echo "FAILED: the folder changed"; diff "$work/before.txt" "$work/after.txt"; exit 1
fi
cmp -s "$work/prog/wxexpress" "$work/new/wxexpress" || { echo "FAILED: executable not replaced"; exit 1; }
grep -qx 'new data' "$work/prog/data.txt" || { echo "FAILED: data.txt not replaced"; exit 1; }
[ ! -e "$work/prog/_TempUpdate" ] || { echo "FAILED: update folder left"; exit 1; }
grep -q "V1\." "$work/inner.out" || { echo "FAILED: no window of the new program"; exit 1; }
echo "updated: executable and data.txt replaced, update folder removed, the new program runs"

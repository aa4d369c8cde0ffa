#!/usr/bin/env bash
# "wxexpress import" of a generated file of a million sendings (default), as
# CSV and as xlsx (a sheet of inline strings and a shared-string column), in
# a process that may map 1 GB at most (ulimit -v): the import reads the file
# row by row, so its memory does not grow with the file. Prints the wall
# time and the peak resident memory of each import and checks that every
# row was stored. Then the floor: isql-fb inserting the same rows (the same
# columns and keys, one transaction, no search keys) into a database the
# program made.
#
#   bench/import-million.sh [rows]
#
# Environment: WXEXPRESS_BINARY (default build/wxexpress), BENCH_DIR (work
# folder; default a new temporary one, removed at the end unless KEEP=1),
# LIMIT_KB (the address space limit, default 1048576).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${WXEXPRESS_BINARY:-$root/build/wxexpress}
rows=${1:-1000000}
limit=${LIMIT_KB:-1048576}

work=${BENCH_DIR:-$(mktemp -d /tmp/import-million.XXXXXX)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache HOME=$work/home FIREBIRD_LOCK=$work/lock
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$HOME" "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK"

python3 - "$work" "$rows" <<'PY'
import sys, zipfile
work, rows = sys.argv[1], int(sys.argv[2])

def row(i):
    return ("SF%013d" % i, "王五%d，13800138000，广东省深圳市南山区某路%d号" % (i, i % 1000),
            "2024-05-06 %02d:%02d:%02d" % ((i // 3600) % 24, (i // 60) % 60, i % 60))

# The floor's statements: the first track (ID 1) is the program's own.
with open(f"{work}/floor.sql", "w", encoding="utf-8") as f:
    f.write("set autoddl off;\n")
    for i in range(rows):
        waybill, receiver, at = row(i)
        f.write("insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, "
                f"CreationDateTime, Remark) values ({i + 2}, 1, '{waybill}', '{receiver}', 0, '{at}', '');\n")
    f.write("commit;\n")
with open(f"{work}/first.csv", "w", encoding="utf-8", newline="") as f:
    f.write("快递单号,收件人地址,寄件时间\r\nSF9999999999999,王五，13800138000，某路1号,2024-05-06 00:00:00\r\n")

with open(f"{work}/million.csv", "w", encoding="utf-8", newline="") as f:
    f.write("快递单号,收件人地址,寄件时间\r\n")
    for i in range(rows):
        f.write(",".join(row(i)) + "\r\n")

ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
with zipfile.ZipFile(f"{work}/million.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr("xl/workbook.xml", f'<?xml version="1.0" encoding="UTF-8"?><workbook {ns} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    # The receivers as shared strings, as spreadsheet programs write them.
    with z.open("xl/sharedStrings.xml", "w") as sst:
        sst.write(f'<?xml version="1.0" encoding="UTF-8"?><sst {ns}><si><t>快递单号</t></si><si><t>收件人地址</t></si><si><t>寄件时间</t></si>'.encode())
        for i in range(rows):
            sst.write(f"<si><t>{row(i)[1]}</t></si>".encode())
        sst.write(b"</sst>")
    with z.open("xl/worksheets/sheet1.xml", "w") as sheet:
        sheet.write(f'<?xml version="1.0" encoding="UTF-8"?><worksheet {ns}><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>'.encode())
        for i in range(rows):
            r = i + 2
            waybill, _, at = row(i)
            sheet.write(f'<row r="{r}"><c r="A{r}" t="inlineStr"><is><t>{waybill}</t></is></c><c r="B{r}" t="s"><v>{i + 3}</v></c><c r="C{r}" t="inlineStr"><is><t>{at}</t></is></c></row>'.encode())
        sheet.write(b"</sheetData></worksheet>")
PY

for file in million.csv million.xlsx; do
    home=$work/home-${file##*.}
    mkdir -p "$home"
    ls -l "$work/$file" | awk '{printf "%s: %.0f MB\n", $NF, $5 / 1048576}'
    ( ulimit -v "$limit"; /usr/bin/time -f "  import: %e s, peak resident %M kB" "$bin" import "$work/$file" --home "$home" )
    count=$("$bin" list --period all --home "$home" | tail -n +2 | wc -l)
    echo "  stored: $count of $rows"
    [ "$count" = "$rows" ]
done

home=$work/home-floor
mkdir -p "$home" "$work/isqllock"
"$bin" import "$work/first.csv" --home "$home" >/dev/null
echo "floor: isql-fb inserting the same $rows rows in one transaction"
FIREBIRD_LOCK=$work/isqllock /usr/bin/time -f "  insert: %e s, peak resident %M kB" \
    isql-fb -q -b -ch UTF8 -user SYSDBA "$home/mini005.fdb" -i "$work/floor.sql"
count=$("$bin" list --period all --home "$home" | tail -n +2 | wc -l)
echo "  stored: $((count - 1)) of $rows"
[ "$count" = "$((rows + 1))" ]

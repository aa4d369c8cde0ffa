# Sourced by the benchmark scripts. make_track_database BIN DIR N: a program
# folder DIR whose database the program made (so it has the program's
# schema), filled with N tracks by one execute block in one transaction, one
# minute apart, the last one now. The caller defines isql (isql-fb with a
# lock folder of its own).
make_track_database() {
    local bin=$1 dir=$2 n=$3
    mkdir -p "$dir"
    "$bin" add --home "$dir" --company 1 --waybill SEED0 >/dev/null
    isql "$dir/mini005.fdb" >&2 <<SQL
set term ^;
execute block as
declare i integer = 0;
declare n integer = $n;
begin
  delete from t_005_WxExpress_Track;
  while (i < n) do begin
    insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, CreationDateTime, Remark)
    values (:i + 1, mod(:i, 5) + 1, 'SF' || (1000000000 + :i), '收件人' || :i || ' 某市某区某路' || mod(:i, 997) || '号',
            12.5, dateadd(-(:n - 1 - :i) minute to current_timestamp), '备注' || :i);
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
}

# make_keyed_track_database BIN DIR N LOCKDIR: a program folder whose database holds N tracks
# stored by the program itself ("wxexpress import" of a generated CSV), one
# minute apart, the last one now: every track has its search keys, as in a
# database this version made, and the marks of the keying say so (the first
# window on an imported database would otherwise look at every track for
# keys on a thread of its own, reading the whole track table just when the
# window closes). A database filled by isql-fb has no keys at all.
make_keyed_track_database() {
    local bin=$1 dir=$2 n=$3 lock=$4
    mkdir -p "$dir"
    python3 - "$dir/tracks.csv" "$n" <<'PY'
import datetime, sys
path, n = sys.argv[1], int(sys.argv[2])
now = datetime.datetime.now().replace(microsecond=0)
with open(path, "w", encoding="utf-8", newline="") as f:
    f.write("快递单号,收件人地址,寄件时间\r\n")
    for i in range(n):
        at = now - datetime.timedelta(minutes=n - 1 - i)
        f.write(f"SF{1000000000 + i},收件人{i} 某市某区某路{i % 997}号,{at:%Y-%m-%d %H:%M:%S}\r\n")
PY
    "$bin" import "$dir/tracks.csv" --home "$dir" >/dev/null
    rm -f "$dir/tracks.csv"
    FIREBIRD_LOCK=$lock isql-fb -q -user SYSDBA "$dir/mini005.fdb" >/dev/null <<'SQL'
select gen_id(G_005_SEARCHKEY_V3_UPTO, (select max(TrackID) from t_005_WxExpress_Track)
                                       - gen_id(G_005_SEARCHKEY_V3_UPTO, 0)) from rdb$database;
select gen_id(G_005_SEARCHKEY_V3_DOWNTO, (select min(TrackID) from t_005_WxExpress_Track)
                                         - gen_id(G_005_SEARCHKEY_V3_DOWNTO, 0)) from rdb$database;
commit;
SQL
}

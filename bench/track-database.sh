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

/*
 * Moves tracks between the track table and the bin's table by copying the row with SQL and then
 * deleting the source. MoveIn, Restore, DeleteForGood and Purge each run inside inTransaction,
 * whose work returns false to have everything rolled back, with the reason left in the caller's
 * error text. One column list, kColumns, serves the copying in both directions and the reading of
 * entries, so its order must match the positions read in Entries. The bin's table has to exist
 * first, which Complete sees to.
 */
#include "005WxExpressTrackBin.h"

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The track table's columns, in the order both tables share.
const QString kColumns =
    QStringLiteral("TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, CreationDateTime, Remark");

using SchemaObject = T005WxExpressTrackSchema::Object;

// The same domains as the track table, so that a track goes back unchanged.
constexpr SchemaObject kObjects[] = {
    {"T_005_WXEXPRESS_TRACKBIN", "RDB$RELATIONS", "RDB$RELATION_NAME",
     "CREATE TABLE T_005_WxExpress_TrackBin (TrackID \"_INTEGER\" NOT NULL, CompanyID \"_INTEGER\","
     " WayBillNo \"_VARCHAR_30\", ReceiverAddress \"_VARCHAR_200\", Freight \"_NUM_15_2\","
     " CreationDateTime \"_TIMESTAMP\", Remark \"_VARCHAR_500\", DeletedDateTime \"_TIMESTAMP\","
     " CONSTRAINT PK_T_005_WXEXPRESS_TRACKBIN PRIMARY KEY (TrackID))"},
};

bool hasObject(QSqlDatabase db, const SchemaObject& object)
{
    return T005WxExpressTrackSchema::HasObject(db, object);
}

// Returns false so that a caller can record the reason and leave in one statement; a null error
// means that nobody asked for it.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool exec(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    return fail(error, query.lastError().text());
}

// Runs the work in one transaction, committed when it returns true.
template <typename Work> bool inTransaction(QSqlDatabase db, QString* error, Work work)
{
    // As the search keys' writes: a transaction the connection already has
    // is used as it is.
    db.transaction();
    // The work has already set the error text by now, so the rollback adds none.
    if (!work()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        // Read before the rollback, which could replace the connection's last error.
        const QString text = db.lastError().text();
        db.rollback();
        return fail(error, text);
    }
    return true;
}

} // namespace

bool T005WxExpressTrackBin::IsComplete(QSqlDatabase db)
{
    for (const SchemaObject& object : kObjects) {
        if (!hasObject(db, object))
            return false;
    }
    return true;
}

QStringList T005WxExpressTrackBin::ColumnNames()
{
    // The separator must be exactly the comma and blank used in kColumns, or the names would keep
    // stray blanks.
    return kColumns.split(QStringLiteral(", ")) << QStringLiteral("DeletedDateTime");
}

// Only missing objects are made, so a call on a complete database runs no definition and returns
// false.
bool T005WxExpressTrackBin::Complete(QSqlDatabase db, QString* error)
{
    bool changed = false;
    for (const SchemaObject& object : kObjects) {
        if (hasObject(db, object))
            continue;
        T005WxExpressTrackSchema::RunStep(db, QString::fromLatin1(object.definition), error);
        changed = true;
    }
    return changed;
}

// The order matters: clear an old bin row, copy the track, then delete it. The copy reads the
// track table, so the delete has to come last.
bool T005WxExpressTrackBin::MoveIn(QSqlDatabase db, int trackID, const QDateTime& at, QString* error)
{
    return inTransaction(db, error, [&] {
        QSqlQuery query(db);
        // A row of the same ID left in the bin (IDs once came from the
        // track table alone) gives way to the newer track.
        query.prepare(QStringLiteral("delete from %1 where TrackID = ? and exists"
                                     " (select 1 from %2 where TrackID = ?)")
                          .arg(TableName(), T005WxExpressTrack::TableName()));
        // One value for each of the two placeholders. The exists test spares the bin's row when
        // the track table no longer has that ID, as when a track already in the bin is moved in
        // again.
        query.addBindValue(trackID);
        query.addBindValue(trackID);
        if (!exec(query, error))
            return false;
        query.prepare(QStringLiteral("insert into %1 (%2, DeletedDateTime) select %2, ? from %3 where TrackID = ?")
                          .arg(TableName(), kColumns, T005WxExpressTrack::TableName()));
        // Placeholders are bound by position: the time stands in the select list, ahead of the ID
        // in the where clause.
        query.addBindValue(at);
        query.addBindValue(trackID);
        if (!exec(query, error))
            return false;
        // No row copied means the track was not there; failing here rolls back before the delete.
        if (query.numRowsAffected() != 1)
            return fail(error, QStringLiteral("记录已不存在"));
        // The track table's delete trigger takes the search keys with it.
        query.prepare(QStringLiteral("delete from %1 where TrackID = ?").arg(T005WxExpressTrack::TableName()));
        query.addBindValue(trackID);
        return exec(query, error);
    });
}

bool T005WxExpressTrackBin::Restore(QSqlDatabase db, int trackID, QString* error)
{
    // Kept outside the work because the search keys are stored only after the move has been
    // committed.
    QString waybillNo;
    QString receiver;
    const bool moved = inTransaction(db, error, [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select WayBillNo, ReceiverAddress from %1 where TrackID = ?").arg(TableName()));
        query.addBindValue(trackID);
        if (!exec(query, error))
            return false;
        if (!query.next())
            return fail(error, QStringLiteral("回收站中没有编号为%1的寄件记录").arg(trackID));
        waybillNo = query.value(0).toString();
        receiver = query.value(1).toString();
        // Ends the open result before the same query object is prepared again.
        query.finish();
        query.prepare(QStringLiteral("select count(*) from %1 where TrackID = ?").arg(T005WxExpressTrack::TableName()));
        query.addBindValue(trackID);
        if (!exec(query, error) || !query.next())
            return false;
        // Unlike MoveIn, which lets the newer row win, a restore never replaces a track already
        // stored under the ID.
        if (query.value(0).toInt() > 0)
            return fail(error, QStringLiteral("已有编号为%1的寄件记录，无法恢复").arg(trackID));
        query.finish();
        // kColumns leaves out DeletedDateTime, so the time of deletion is dropped on the way back.
        query.prepare(QStringLiteral("insert into %1 (%2) select %2 from %3 where TrackID = ?")
                          .arg(T005WxExpressTrack::TableName(), kColumns, TableName()));
        query.addBindValue(trackID);
        if (!exec(query, error))
            return false;
        query.prepare(QStringLiteral("delete from %1 where TrackID = ?").arg(TableName()));
        query.addBindValue(trackID);
        return exec(query, error);
    });
    // Past this point the row is back in the track table, and the result of storing the keys
    // becomes the method's own.
    if (!moved)
        return false;
    // The track's ID lies below the keyed watermark: the catch-up would
    // never key it again, so its keys are stored here.
    return T005WxExpressTrackKeys::Store(db, trackID, waybillNo, receiver, error);
}

bool T005WxExpressTrackBin::DeleteForGood(QSqlDatabase db, int trackID, QString* error)
{
    return inTransaction(db, error, [&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("delete from %1 where TrackID = ?").arg(TableName()));
        query.addBindValue(trackID);
        if (!exec(query, error))
            return false;
        // The ID is the table's primary key, so one row is the most that can go; none means it had
        // already left the bin.
        return query.numRowsAffected() == 1 || fail(error, QStringLiteral("记录已不存在"));
    });
}

int T005WxExpressTrackBin::Purge(QSqlDatabase db, const QDateTime& now, QString* error)
{
    // Stays -1 when the delete fails, which sets it apart from 0, when nothing was old enough.
    int purged = -1;
    inTransaction(db, error, [&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("delete from %1 where DeletedDateTime < ?").arg(TableName()));
        // With KeepDays at 90 and now at 10 April 2026, the limit is 10 January at the same time
        // of day. The comparison is strict, so a track deleted exactly then stays.
        query.addBindValue(now.addDays(-KeepDays));
        if (!exec(query, error))
            return false;
        purged = query.numRowsAffected();
        return true;
    });
    return purged;
}

QList<T005WxExpressTrackBin::Entry> T005WxExpressTrackBin::Entries(QSqlDatabase db, bool* ok)
{
    QList<Entry> entries;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // TrackID settles the order among tracks deleted at the same moment.
    const bool read = query.exec(QStringLiteral("select %1, DeletedDateTime from %2 order by DeletedDateTime desc, "
                                                "TrackID desc")
                                     .arg(kColumns, TableName()));
    if (ok)
        *ok = read;
    // After a failed query the loop is skipped and the list stays empty; ok is what tells this
    // from an empty bin.
    while (read && query.next()) {
        Entry entry;
        // Positions 0 to 6 follow kColumns and 7 is the DeletedDateTime added in the select; a
        // column put into the list shifts those after it.
        entry.TrackID = query.value(0).toInt();
        entry.CompanyID = query.value(1).toInt();
        entry.WayBillNo = query.value(2).toString();
        entry.ReceiverAddress = query.value(3).toString();
        entry.Freight = query.value(4).toDouble();
        entry.CreationDateTime = query.value(5).toDateTime();
        entry.Remark = query.value(6).toString();
        entry.DeletedDateTime = query.value(7).toDateTime();
        entries << entry;
    }
    return entries;
}

/*
 * Keeps the two database objects that desks sharing the track table rely on: a sequence held at or
 * above the highest stored TrackID, and a trigger that posts an event when tracks change.
 * Complete() creates whichever is missing and raises the sequence; IsComplete() looks for both but
 * does not check the sequence's value. A start that finds the schema complete still calls
 * RaiseSequence(), since rows may have been stored without the sequence.
 */
#include "005WxExpressTrackSharing.h"

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool exists(QSqlDatabase db, const char* systemTable, const char* nameColumn, const QString& name)
{
    const QByteArray latin = name.toLatin1();
    // Object holds bare pointers, so the bytes in latin must live until HasObject() returns. It
    // does not read the definition, which can stay empty.
    return T005WxExpressTrackSchema::HasObject(db, {latin.constData(), systemTable, nameColumn, ""});
}

bool sequenceExists(QSqlDatabase db)
{
    return exists(db, "RDB$GENERATORS", "RDB$GENERATOR_NAME", T005WxExpressTrackSharing::SequenceName);
}

bool triggerExists(QSqlDatabase db)
{
    return exists(db, "RDB$TRIGGERS", "RDB$TRIGGER_NAME", T005WxExpressTrackSharing::TriggerName);
}

bool run(QSqlDatabase db, const QString& sql, QString* error)
{
    return T005WxExpressTrackSchema::RunStep(db, sql, error);
}

// Runs the select and fetches its row, which is when gen_id is called.
bool raiseSequence(QSqlDatabase db, const QString& sql, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql) || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool T005WxExpressTrackSharing::IsComplete(QSqlDatabase db)
{
    return sequenceExists(db) && triggerExists(db);
}

bool T005WxExpressTrackSharing::Complete(QSqlDatabase db, QString* error)
{
    bool changed = false;
    bool ok = true;
    if (!sequenceExists(db)) {
        // Another desk may create it at the same moment: then it exists.
        ok = run(db, QStringLiteral("CREATE SEQUENCE %1").arg(SequenceName), error) || sequenceExists(db);
        changed = true;
    }
    // Done for an existing sequence too, and needed after a creation: a new one starts below the
    // tracks already stored.
    if (ok && sequenceExists(db))
        ok = RaiseSequence(db, error);
    if (!triggerExists(db)) {
        // Firebird delivers a posted event at commit, so a rolled back change announces nothing.
        // Position 10 fires after the delete trigger of the search keys at position 0.
        const QString sql = QStringLiteral("CREATE TRIGGER %1 FOR %2 AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
                                           "BEGIN POST_EVENT '%3'; END")
                                .arg(TriggerName, T005WxExpressTrack::TableName(), EventName);
        ok = (run(db, sql, error) || triggerExists(db)) && ok;
        changed = true;
    }
    return changed;
}

bool T005WxExpressTrackSharing::RaiseSequence(QSqlDatabase db, QString* error)
{
    // gen_id adds atomically and this never lowers the value. A select
    // computes its columns when its row is fetched: raiseSequence() fetches it.
    // Above the recycle bin's IDs too: a restored track keeps its ID.
    QString highest = QStringLiteral("coalesce((select max(TrackID) from %1), 0)").arg(T005WxExpressTrack::TableName());
    // A select that names a missing table fails as a whole, so the bin is included only once it is
    // complete.
    if (T005WxExpressTrackBin::IsComplete(db))
        highest = QStringLiteral("maxvalue(%1, coalesce((select max(TrackID) from %2), 0))")
                      .arg(highest, T005WxExpressTrackBin::TableName());
    // With 120 as the highest ID and the sequence at 100, 20 is added; at 150 the difference is
    // -30, maxvalue makes it 0 and the sequence stays. Empty tables count as 0 through coalesce.
    return raiseSequence(db,
                         QStringLiteral("select gen_id(%1, maxvalue(0, %2 - gen_id(%1, 0))) from RDB$DATABASE")
                             .arg(SequenceName, highest),
                         error);
}

qint64 T005WxExpressTrackSharing::CurrentValue(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A step of 0 reads the sequence without moving it; -1 tells that the read failed.
    if (!query.exec(QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(SequenceName)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

#include "005WxExpressKeptStore.h"

#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

using Entry = T005WxExpressPendingTracks::Entry;

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The keys of the entries that rows already carry.
std::optional<QSet<QString>> storedKeys(QSqlDatabase db, const QList<Entry>& entries, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select KeptKey from %1 where KeptKey in (%2)")
                      .arg(T005WxExpressTrack::TableName(), placeholders(entries.size())));
    for (const Entry& entry : entries)
        query.addBindValue(entry.Key);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    QSet<QString> keys;
    while (query.next())
        keys.insert(query.value(0).toString());
    return keys;
}

// The first of `count` new TrackIDs taken from the sequence at once; 0 when
// it could not be read. Keys left unused by a failed batch are a gap, as
// those of a failed single insert.
qint64 takeIDs(QSqlDatabase db, qsizetype count, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The value moves when the row is fetched.
    if (!query.exec(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE")
                        .arg(T005WxExpressTrackSharing::SequenceName)
                        .arg(count)) ||
        !query.next()) {
        *error = query.lastError().text();
        return 0;
    }
    return query.value(0).toLongLong() - count + 1;
}

} // namespace

T005WxExpressKeptStore::Batch T005WxExpressKeptStore::StoreBatch(QSqlDatabase db, const QList<Entry>& entries,
                                                                 QString* error)
{
    Batch batch;
    QString reason;
    if (entries.isEmpty())
        return batch;
    if (!db.transaction()) {
        *error = db.lastError().text();
        if (error->trimmed().isEmpty())
            *error = QStringLiteral("无法开始数据库事务");
        return batch;
    }
    const auto stored = storedKeys(db, entries, error);
    if (!stored) {
        db.rollback();
        return batch;
    }
    QList<Entry> fresh;
    for (const Entry& entry : entries) {
        if (stored->contains(entry.Key)) {
            batch.Done << entry.Key;
            ++batch.AlreadyThere;
        } else {
            fresh << entry;
        }
    }
    QList<T005WxExpressTrackKeys::NewTrack> keyed;
    if (!fresh.isEmpty()) {
        qint64 id = takeIDs(db, fresh.size(), &reason);
        QSqlQuery insert(db);
        if (id > 0 && !insert.prepare(QStringLiteral("insert into %1 (TrackID, CompanyID, WayBillNo, ReceiverAddress,"
                                                     " Freight, CreationDateTime, Remark, KeptKey)"
                                                     " values (?, ?, ?, ?, ?, ?, ?, ?)")
                                          .arg(T005WxExpressTrack::TableName()))) {
            reason = insert.lastError().text();
            id = 0;
        }
        for (qsizetype i = 0; id > 0 && i < fresh.size(); ++i, ++id) {
            const T005WxExpressTrack& track = fresh[i].Track;
            insert.addBindValue(static_cast<int>(id));
            insert.addBindValue(track.CompanyID);
            insert.addBindValue(track.WayBillNo);
            insert.addBindValue(track.ReceiverAddress);
            insert.addBindValue(track.Freight);
            insert.addBindValue(track.CreationDateTime);
            insert.addBindValue(track.Remark);
            insert.addBindValue(fresh[i].Key);
            // A refused statement is undone alone: the rows before it stay
            // in the transaction and are committed below.
            if (!insert.exec()) {
                reason = insert.lastError().text();
                break;
            }
            keyed << T005WxExpressTrackKeys::NewTrack{static_cast<int>(id), track.WayBillNo, track.ReceiverAddress};
        }
    }
    // The search keys go with their tracks: new IDs may lie below the keyed
    // watermark, where the catch-up never looks.
    QString keyError;
    if (!keyed.isEmpty() && !T005WxExpressTrackKeys::StoreNew(db, keyed, &keyError)) {
        db.rollback();
        *error = keyError;
        return {};
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        if (error->trimmed().isEmpty())
            *error = QStringLiteral("提交数据库事务失败");
        db.rollback();
        return {};
    }
    for (qsizetype i = 0; i < keyed.size(); ++i) {
        batch.Done << fresh[i].Key;
        batch.WrittenIDs << keyed[i].TrackID;
    }
    batch.Written = static_cast<int>(keyed.size());
    if (!reason.isEmpty())
        *error = reason;
    return batch;
}

T005WxExpressKeptStore::Result T005WxExpressKeptStore::WriteBack(QSqlDatabase db, T005WxExpressPendingTracks& file,
                                                                 const AfterBatch& afterBatch, int batchSize)
{
    Result result;
    const auto entries = file.LoadForWriteBack(&result.Error, &result.SetAsidePath);
    if (!entries)
        return result;
    result.Left = static_cast<int>(entries->size());
    for (qsizetype start = 0; start < entries->size(); start += batchSize) {
        QString error;
        const Batch batch = StoreBatch(db, entries->mid(start, batchSize), &error);
        result.Written += batch.Written;
        result.AlreadyThere += batch.AlreadyThere;
        if (!batch.Done.isEmpty() && !file.Remove(batch.Done, &result.Left, &error, &result.SetAsidePath)) {
            // The rows are committed and keep their keys: the next
            // write-back takes them off the file without storing them again.
            result.Error = error;
            break;
        }
        if (!error.isEmpty()) {
            result.Error = error;
            break;
        }
        if (afterBatch && !afterBatch(result))
            break;
    }
    return result;
}

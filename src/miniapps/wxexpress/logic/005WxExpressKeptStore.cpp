#include "005WxExpressKeptStore.h"

#include "data/ServerErrors.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace {

using Entry = T005WxExpressPendingTracks::Entry;

// The unique index on the kept sendings' key: a row that carries the key
// was stored meanwhile (a late insert of the fill-in, another write-back).
const QString kKeyIndex = QStringLiteral("IX_005_TRACK_KEPTKEY");

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// A failed step of a batch: its reason, and whether it means the server is
// gone.
struct Failure
{
    QString text;
    bool serverGone = false;
};

Failure failureOf(const QSqlError& error, QSqlDatabase db, const QString& fallback = {})
{
    QString text = TServerErrors::TextOf(error, db);
    if (error.text().trimmed().isEmpty() && db.isOpen() && !fallback.isEmpty())
        text = fallback;
    return Failure{text, TServerErrors::MeansServerIsGone(error, db)};
}

// The keys of the entries that rows already carry.
std::optional<QSet<QString>> storedKeys(QSqlDatabase db, const QList<Entry>& entries, Failure* failure)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // An unchecked prepare would leave the bound values to a statement that
    // does not exist, which Qt refuses without a word.
    const bool ok = query.prepare(QStringLiteral("select KeptKey from %1 where KeptKey in (%2)")
                                      .arg(T005WxExpressTrack::TableName(), placeholders(entries.size())));
    if (ok) {
        for (const Entry& entry : entries)
            query.addBindValue(entry.Key);
    }
    if (!ok || !query.exec()) {
        *failure = failureOf(query.lastError(), db);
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
qint64 takeIDs(QSqlDatabase db, qsizetype count, Failure* failure)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The value moves when the row is fetched.
    if (!query.exec(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE")
                        .arg(T005WxExpressTrackSharing::SequenceName)
                        .arg(count)) ||
        !query.next()) {
        *failure = failureOf(query.lastError(), db);
        failure->text = QStringLiteral("无法从序列 %1 取得新的编号：%2")
                            .arg(T005WxExpressTrackSharing::SequenceName, failure->text);
        return 0;
    }
    return query.value(0).toLongLong() - count + 1;
}

} // namespace

T005WxExpressKeptStore::Batch T005WxExpressKeptStore::StoreBatch(QSqlDatabase db, const QList<Entry>& entries,
                                                                 QString* error)
{
    Batch batch;
    Failure stop;
    if (entries.isEmpty())
        return batch;
    if (!db.transaction()) {
        const Failure failure = failureOf(db.lastError(), db, QStringLiteral("无法开始数据库事务"));
        *error = failure.text;
        batch.ServerGone = failure.serverGone;
        return batch;
    }
    const auto stored = storedKeys(db, entries, &stop);
    if (!stored) {
        db.rollback();
        *error = stop.text;
        batch.ServerGone = stop.serverGone;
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
    QStringList keyedKeys;
    QStringList foundMeanwhile;
    if (!fresh.isEmpty()) {
        qint64 id = takeIDs(db, fresh.size(), &stop);
        QSqlQuery insert(db);
        if (id > 0 && !insert.prepare(QStringLiteral("insert into %1 (TrackID, CompanyID, WayBillNo, ReceiverAddress,"
                                                     " Freight, CreationDateTime, Remark, KeptKey)"
                                                     " values (?, ?, ?, ?, ?, ?, ?, ?)")
                                          .arg(T005WxExpressTrack::TableName()))) {
            stop = failureOf(insert.lastError(), db);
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
            if (insert.exec()) {
                keyed << T005WxExpressTrackKeys::NewTrack{static_cast<int>(id), track.WayBillNo, track.ReceiverAddress};
                keyedKeys << fresh[i].Key;
                continue;
            }
            // A refused statement is undone alone: the rows before it stay
            // in the transaction and are committed below.
            const QSqlError refusal = insert.lastError();
            const Failure failure = failureOf(refusal, db);
            if (failure.serverGone) {
                stop = failure;
                break;
            }
            if (refusal.text().contains(kKeyIndex, Qt::CaseInsensitive)) {
                foundMeanwhile << fresh[i].Key;
                continue;
            }
            if (TServerErrors::RefusesTheValues(refusal)) {
                batch.Refused << T005WxExpressPendingTracks::Rejected{fresh[i], failure.text, {}};
                continue;
            }
            stop = failure;
            break;
        }
    }
    // The search keys go with their tracks: new IDs may lie below the keyed
    // watermark, where the catch-up never looks.
    QString keyError;
    if (!keyed.isEmpty() && !T005WxExpressTrackKeys::StoreNew(db, keyed, &keyError)) {
        const Failure failure{keyError.trimmed().isEmpty() ? TServerErrors::TextOf(QSqlError(), db) : keyError,
                              !db.isOpen() || TServerErrors::MeansServerIsGone(keyError)};
        db.rollback();
        *error = failure.text;
        Batch failed;
        failed.ServerGone = failure.serverGone;
        return failed;
    }
    if (!db.commit()) {
        const Failure failure = failureOf(db.lastError(), db, QStringLiteral("提交数据库事务失败"));
        db.rollback();
        *error = failure.text;
        Batch failed;
        failed.ServerGone = failure.serverGone;
        return failed;
    }
    batch.Done << keyedKeys;
    for (const T005WxExpressTrackKeys::NewTrack& track : keyed)
        batch.WrittenIDs << track.TrackID;
    batch.Written = static_cast<int>(keyed.size());
    batch.Done << foundMeanwhile;
    batch.AlreadyThere += static_cast<int>(foundMeanwhile.size());
    if (!stop.text.isEmpty()) {
        *error = stop.text;
        batch.ServerGone = stop.serverGone;
    }
    return batch;
}

T005WxExpressKeptStore::Result T005WxExpressKeptStore::WriteBack(QSqlDatabase db, T005WxExpressPendingTracks& file,
                                                                 const AfterBatch& afterBatch, int batchSize)
{
    Result result;
    T005WxExpressPendingTracks::SetAside aside;
    const auto entries = file.LoadForWriteBack(&result.Error, &aside);
    result.SetAsidePath = aside.UnreadablePath;
    result.RejectedPath = aside.RejectedPath;
    result.Rejected = aside.RejectedCount;
    if (!entries)
        return result;
    result.Left = static_cast<int>(entries->size());
    // The file is replaced when what was stored since its last replacement
    // is a good part of what it still holds (and at the end): a write-back
    // of n sendings then rewrites O(n) entries in all instead of O(n²), one
    // replacement per batch of a large file. Sendings stored but still in
    // the file meanwhile are safe: each has its key, so a write-back after a
    // kill finds them stored and only takes them off.
    QStringList stored;
    QList<T005WxExpressPendingTracks::Rejected> refused;
    qsizetype inFile = entries->size();
    const auto replaceFile = [&]() {
        if (stored.isEmpty() && refused.isEmpty())
            return true;
        QString fileError;
        int left = 0;
        const bool taken = file.TakeOff(stored, refused, &left, &fileError, &aside);
        if (!aside.UnreadablePath.isEmpty())
            result.SetAsidePath = aside.UnreadablePath;
        result.RejectedPath = aside.RejectedPath;
        result.Rejected = aside.RejectedCount;
        stored.clear();
        refused.clear();
        inFile = left;
        if (!taken) {
            // The rows are committed and keep their keys: the next
            // write-back takes them off the file without storing them again.
            result.Error = fileError;
            return false;
        }
        return true;
    };
    for (qsizetype start = 0; start < entries->size(); start += batchSize) {
        QString error;
        const Batch batch = StoreBatch(db, entries->mid(start, batchSize), &error);
        result.Written += batch.Written;
        result.AlreadyThere += batch.AlreadyThere;
        stored += batch.Done;
        refused += batch.Refused;
        result.Left -= static_cast<int>(batch.Done.size() + batch.Refused.size());
        const bool last = start + batchSize >= entries->size();
        const qsizetype settled = stored.size() + refused.size();
        if (!error.isEmpty()) {
            replaceFile();
            result.Error = error;
            break;
        }
        if ((last || settled >= std::max<qsizetype>(batchSize, inFile / 4)) && !replaceFile())
            break;
        if (afterBatch && !afterBatch(result)) {
            replaceFile();
            break;
        }
    }
    return result;
}

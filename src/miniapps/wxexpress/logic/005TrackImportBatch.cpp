/*
 * Writes new tracks and their search-key rows in groups, inside a transaction the caller owns.
 * Add() collects tracks until a group is full and store() then writes it; Finish() writes the
 * remainder, so it has to run before the caller commits. A group goes out as one multi-insert
 * statement when its texts fit their columns; otherwise, or when that statement fails, each track
 * gets its own insert. Both ways draw IDs from the same sequence.
 */
#include "005TrackImportBatch.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"
#include "settings/DayCount.h"
#include "settings/TextUtils.h"

#include <QList>
#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// The track sequence's IDs taken at once.
constexpr qint64 kIDsPerTake = 1000;
constexpr int kTrackColumns = 7;
constexpr int kKeyRowColumns = 1 + T005WxExpressTrackKeys::KeyColumns;

// The statement that inserts `tracks` tracks and their key rows, its
// parameters in the order bind() gives them.
QString blockText(int tracks)
{
    const QString table = T005WxExpressTrack::TableName();
    const auto typeOf = [&table](const char* column) {
        return QStringLiteral("type of column %1.%2 = ?").arg(table, QLatin1String(column));
    };
    QStringList parameters;
    QStringList body;
    QStringList keyColumns;
    for (int k = 1; k <= T005WxExpressTrackKeys::KeyColumns; ++k)
        keyColumns << QStringLiteral("K%1").arg(k);
    for (int t = 0; t < tracks; ++t) {
        const QString n = QString::number(t);
        // The order of these parameters is a contract with storeAsBlock(), which binds by
        // position: seven values for the track, then its keys.
        parameters << QStringLiteral("I%1 integer = ?").arg(n) << QStringLiteral("C%1 ").arg(n) + typeOf("CompanyID")
                   << QStringLiteral("W%1 ").arg(n) + typeOf("WayBillNo")
                   << QStringLiteral("R%1 ").arg(n) + typeOf("ReceiverAddress")
                   << QStringLiteral("F%1 ").arg(n) + typeOf("Freight")
                   << QStringLiteral("D%1 ").arg(n) + typeOf("CreationDateTime")
                   << QStringLiteral("M%1 ").arg(n) + typeOf("Remark");
        QStringList keys;
        for (int k = 1; k <= T005WxExpressTrackKeys::KeyColumns; ++k) {
            parameters << QStringLiteral("K%1_%2 integer = ?").arg(n).arg(k);
            keys << QStringLiteral(":K%1_%2").arg(n).arg(k);
        }
        body << QStringLiteral("insert into %1 (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, "
                               "CreationDateTime, Remark) values (:I%2, :C%2, :W%2, :R%2, :F%2, :D%2, :M%2);")
                    .arg(table, n)
             << QStringLiteral("insert into %1 (TrackID, %2) values (:I%3, %4);")
                    .arg(T005WxExpressTrackKeys::TableName(), keyColumns.join(QStringLiteral(", ")), n,
                         keys.join(QStringLiteral(", ")));
    }
    return QStringLiteral("execute block (%1) as begin %2 end")
        .arg(parameters.join(QStringLiteral(", ")), body.join(QLatin1Char(' ')));
}

// A text the block would store as it is: one that fits its column (the
// driver would cut a longer one where the database object refuses it).
bool fits(const QString& text, int length)
{
    // size() counts UTF-16 units and can only overstate the characters, so code points are counted
    // only for a text that seems too long: 52 units with two surrogate pairs are 50 characters and
    // fit a length of 50.
    return text.size() <= length || wx::codePointCount(text) <= length;
}

// Never NULL, as the database object stores an empty text.
QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}

} // namespace

T005TrackImportBatch::T005TrackImportBatch(TAnyDB& db, qint64 tracksToStore) : m_db(db), m_tracksLeft(tracksToStore)
{
    m_pending.reserve(TracksPerBatch);
}

T005TrackImportBatch::~T005TrackImportBatch() = default;

bool T005TrackImportBatch::Add(const T005WxExpressTrack& track, qint64 line, QString* error)
{
    m_pending.push_back({track, line});
    // The sixteenth track triggers the write, so a failure returned here can concern a track added
    // earlier; the message for a refused row carries that row's own line.
    return m_pending.size() < static_cast<size_t>(TracksPerBatch) || store(error);
}

bool T005TrackImportBatch::Finish(QString* error)
{
    return m_pending.empty() || store(error);
}

int T005TrackImportBatch::nextID()
{
    // True at the start (0 > -1), so the first call takes a range. gen_id adds count to the
    // sequence and returns the new value, which is the range's last ID: with 40 tracks left and
    // the sequence at 100 it returns 140, giving 101 to 140.
    if (m_nextID > m_lastID) {
        const qint64 count = std::clamp<qint64>(m_tracksLeft, 1, kIDsPerTake);
        QSqlQuery take(m_db.Connection());
        take.setForwardOnly(true);
        if (!take.exec(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE")
                           .arg(T005WxExpressTrackSharing::SequenceName)
                           .arg(count)) ||
            !take.next())
            return 0;
        const qint64 last = take.value(0).toLongLong();
        // The whole range must lie between 1 and the largest int, since IDs are handed out as int
        // and 0 means failure.
        if (last - count + 1 <= 0 || last > std::numeric_limits<int>::max())
            return 0;
        m_nextID = last - count + 1;
        m_lastID = last;
    }
    --m_tracksLeft;
    return static_cast<int>(m_nextID++);
}

bool T005TrackImportBatch::store(QString* error)
{
    // Once the full-size statement could not be prepared, later full batches skip the attempt. One
    // text too long for its column sends the whole batch row by row.
    bool asBlock = !(m_pending.size() == static_cast<size_t>(TracksPerBatch) && m_fullFailed);
    for (const Pending& pending : m_pending) {
        asBlock = asBlock && fits(pending.track.WayBillNo, T005WxExpressTrack::MaxWayBillNoLength) &&
                  fits(pending.track.ReceiverAddress, T005WxExpressTrack::MaxReceiverAddressLength) &&
                  fits(pending.track.Remark, T005WxExpressTrack::MaxRemarkLength);
    }
    // A short batch prepares m_rest for its own size and the statement is kept, so an object can
    // serve only one size of short batch: Finish() belongs once, at the end.
    std::unique_ptr<QSqlQuery>& block = m_pending.size() == static_cast<size_t>(TracksPerBatch) ? m_full : m_rest;
    if (asBlock && !block) {
        block = std::make_unique<QSqlQuery>(m_db.Connection());
        if (!block->prepare(blockText(static_cast<int>(m_pending.size())))) {
            // An engine that takes no such statement: a row at a time.
            block.reset();
            if (m_pending.size() == static_cast<size_t>(TracksPerBatch))
                m_fullFailed = true;
            asBlock = false;
        }
    }
    // A failed block is not final and sets no message; the row-by-row result decides.
    const bool stored = (asBlock && storeAsBlock(*block)) || storeRowByRow(error);
    m_pending.clear();
    return stored;
}

bool T005TrackImportBatch::storeAsBlock(QSqlQuery& block)
{
    const QVariant none = QVariant(QMetaType(QMetaType::Int));
    const qint64 tracksLeft = m_tracksLeft;
    const qint64 firstID = m_nextID;
    const qint64 lastID = m_lastID;
    int p = 0;
    for (const Pending& pending : m_pending) {
        const T005WxExpressTrack& track = pending.track;
        const int id = nextID();
        if (id <= 0)
            return false;
        block.bindValue(p++, id);
        block.bindValue(p++, track.CompanyID);
        block.bindValue(p++, textValue(track.WayBillNo));
        block.bindValue(p++, textValue(track.ReceiverAddress));
        block.bindValue(p++, track.Freight);
        block.bindValue(p++, track.CreationDateTime.isValid() ? track.CreationDateTime : wx::zeroDateTime());
        block.bindValue(p++, textValue(track.Remark));
        const QList<qint32> keys = T005WxExpressTrackKeys::KeysOf(track.WayBillNo, track.ReceiverAddress);
        // Missing keys are bound to NULL explicitly: the statement is reused, and a key of the
        // previous batch would otherwise stay bound at that position.
        for (int k = 0; k < T005WxExpressTrackKeys::KeyColumns; ++k)
            block.bindValue(p++, k < keys.size() ? QVariant(keys.at(k)) : none);
    }
    if (block.exec())
        return true;
    // The engine undid the whole batch; its IDs are given again, row by row.
    m_tracksLeft = tracksLeft;
    // The restored IDs serve a later batch, as storeRowByRow() takes its own through m_db. It does
    // count the same tracks down again, which is why m_tracksLeft had to go back too.
    m_nextID = firstID;
    m_lastID = lastID;
    return false;
}

bool T005TrackImportBatch::storeRowByRow(QString* error)
{
    QList<T005WxExpressTrackKeys::NewTrack> keyed;
    for (const Pending& pending : m_pending) {
        T005WxExpressTrack track = pending.track;
        m_db.ClearSqlTextAndParams();
        m_db.AddInParams_FromEntifyInfo(track, QStringLiteral("all"));
        const int id =
            m_db.DoInsert_ReturnSequenceIDAhead(T005WxExpressTrack::TableName(), T005WxExpressTrack::KeyFieldName(),
                                                T005WxExpressTrackSharing::SequenceName,
                                                static_cast<int>(std::clamp<qint64>(m_tracksLeft, 1, kIDsPerTake)));
        // Rows of this batch inserted before the refused one stay in the transaction, so the
        // caller has to roll it back.
        if (id <= 0) {
            if (error)
                *error = QStringLiteral("第%1行保存失败：%2").arg(pending.line).arg(m_db.LastExceptionMessage);
            return false;
        }
        --m_tracksLeft;
        // Key rows need the new IDs, so they are gathered here and stored in one call after the
        // batch's tracks.
        keyed << T005WxExpressTrackKeys::NewTrack{id, track.WayBillNo, track.ReceiverAddress};
    }
    QString keyError;
    if (!T005WxExpressTrackKeys::StoreNew(m_db.Connection(), keyed, &keyError)) {
        if (error)
            *error = QStringLiteral("保存搜索关键字失败：%1").arg(keyError);
        return false;
    }
    return true;
}

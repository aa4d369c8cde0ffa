#include "005ReceiverRecall.h"

#include "miniapps/wxexpress/005WxExpressTrack.h"
#include "miniapps/wxexpress/005WxExpressTrackKeys.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QList<QStringList> T005ReceiverRecall::LookupWords(const QString& typed)
{
    QList<QStringList> parts;
    const QString text = typed.normalized(QString::NormalizationForm_KC).trimmed();
    if (text.size() < ShortestTyped)
        return parts;
    // A phone typed in groups is one term.
    static const QRegularExpression phoneGroups(QStringLiteral("(?<=[0-9])[- ](?=[0-9])"));
    const QString joined = QString(text).remove(phoneGroups);
    for (const QString& term :
         joined.split(QRegularExpression(QStringLiteral("[\\s,，;；:：]+")), Qt::SkipEmptyParts)) {
        if (allDigits(term)) {
            if (term.size() == 4)
                parts << QStringList{QStringLiteral("T:") + term};
            else if (term.size() >= 7)
                parts << QStringList{QStringLiteral("P:") + term};
            continue;
        }
        // The receiver's own words, as the track's keys cut them: every
        // one of them has to match.
        for (const QString& word : T005WxExpressTrackKeys::WordsOf(QString(), term)) {
            if (word.startsWith(QLatin1String("N:")) || word.startsWith(QLatin1String("P:")))
                parts << QStringList{word};
        }
    }
    return parts;
}

QStringList T005ReceiverRecall::Suggest(QSqlDatabase db, const QString& typed, int most)
{
    QList<QStringList> parts = LookupWords(typed);
    if (parts.isEmpty())
        return {};
    // A phone is the rarest word: it drives when there is one.
    std::stable_partition(parts.begin(), parts.end(),
                          [](const QStringList& part) { return !part.first().startsWith(QLatin1String("N:")); });
    const QString keys = T005WxExpressTrackKeys::TableName();
    // The first word's newest tracks, read down the (KeyHash, TrackID)
    // index from its newest entry, so that only as many entries are read as
    // are needed; each further word is checked on those tracks.
    QString recent =
        QStringLiteral("select first %1 k.TrackID from %2 k where k.KeyHash = ?").arg(RecentSendings).arg(keys);
    for (qsizetype p = 1; p < parts.size(); ++p)
        recent +=
            QStringLiteral(" and exists (select 1 from %1 o where o.KeyHash = ? and o.TrackID = k.TrackID)").arg(keys);
    recent += QStringLiteral(" order by k.KeyHash desc, k.TrackID desc");
    const QString sql = QStringLiteral("select t.ReceiverAddress, count(*), max(t.TrackID) from (%1) m "
                                       "join %2 t on t.TrackID = m.TrackID where t.ReceiverAddress > '' "
                                       "group by t.ReceiverAddress order by 2 desc, 3 desc")
                            .arg(recent, T005WxExpressTrack::TableName());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return {};
    for (const QStringList& part : parts)
        query.addBindValue(T005WxExpressTrackKeys::Hash(part.first()));
    if (!query.exec())
        return {};
    QStringList receivers;
    while (query.next() && receivers.size() < most) {
        const QString receiver = query.value(0).toString();
        if (!receiver.trimmed().isEmpty())
            receivers << receiver;
    }
    return receivers;
}

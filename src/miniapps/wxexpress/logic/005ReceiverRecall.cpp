#include "005ReceiverRecall.h"

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"

#include <QRegularExpression>
#include <QHash>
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
                parts << QStringList{QStringLiteral("E:") + term};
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
    const QString driving = parts.first().first();
    // The driving word's newest sendings. A name or an address word is
    // common: the key table's TrackID index is read from the newest track
    // down until enough are found. A phone is rare: its few keys are read
    // through the key columns' indexes and sorted ("+ 0" keeps the engine from
    // walking the TrackID index to its end).
    const QString order = driving.startsWith(QLatin1String("N:")) ? QStringLiteral("k.TrackID desc")
                                                                  : QStringLiteral("k.TrackID + 0 desc");
    const QString sql =
        QStringLiteral("select t.TrackID, t.ReceiverAddress from (select first %1 k.TrackID from %2 k "
                       "where %3 order by %4) m join %5 t on t.TrackID = m.TrackID "
                       "where t.ReceiverAddress > ''")
            .arg(RecentSendings)
            .arg(T005WxExpressTrackKeys::TableName(),
                 T005WxExpressTrackKeys::HoldsKeyCondition(QStringLiteral("k"), T005WxExpressTrackKeys::Hash(driving)),
                 order, T005WxExpressTrack::TableName());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return {};
    // The other words are checked here, on the receivers read: a condition
    // per word in the statement made the engine read far more. So is the
    // driving word: its key also stands for a number's last four
    // characters, and for any word of the same hash.
    struct Seen
    {
        int count = 0;
        int lastTrackID = 0;
    };
    QHash<QString, Seen> seen;
    QHash<QString, bool> matches;
    while (query.next()) {
        const int trackID = query.value(0).toInt();
        const QString receiver = query.value(1).toString();
        if (receiver.trimmed().isEmpty())
            continue;
        auto known = matches.constFind(receiver);
        if (known == matches.constEnd()) {
            const QStringList words = T005WxExpressTrackKeys::WordsOf(QString(), receiver);
            bool all = true;
            for (qsizetype p = 0; p < parts.size() && all; ++p)
                all = words.contains(parts[p].first());
            known = matches.insert(receiver, all);
        }
        if (!known.value())
            continue;
        Seen& entry = seen[receiver];
        ++entry.count;
        entry.lastTrackID = std::max(entry.lastTrackID, trackID);
    }
    QStringList receivers = seen.keys();
    std::sort(receivers.begin(), receivers.end(), [&seen](const QString& a, const QString& b) {
        const Seen& x = seen[a];
        const Seen& y = seen[b];
        return x.count != y.count ? x.count > y.count : x.lastTrackID > y.lastTrackID;
    });
    return receivers.mid(0, most);
}

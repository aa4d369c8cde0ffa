#include "005ReceiverRecall.h"

#include "miniapps/wxexpress/005WxExpressTrack.h"
#include "miniapps/wxexpress/005WxExpressTrackKeys.h"

#include <QRegularExpression>
#include <QSqlQuery>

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

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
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
    const QList<QStringList> parts = LookupWords(typed);
    if (parts.isEmpty())
        return {};
    const QString keys = T005WxExpressTrackKeys::TableName();
    // The newest matching sendings, read down the key table's TrackID
    // index; each further word is checked on those tracks.
    QString recent = QStringLiteral("select first %1 k.TrackID from %2 k where k.KeyHash in (%3)")
                         .arg(RecentSendings)
                         .arg(keys, placeholders(parts.first().size()));
    for (qsizetype p = 1; p < parts.size(); ++p)
        recent += QStringLiteral(" and exists (select 1 from %1 o where o.TrackID = k.TrackID and o.KeyHash in (%2))")
                      .arg(keys, placeholders(parts[p].size()));
    recent += QStringLiteral(" order by k.TrackID desc");
    const QString sql = QStringLiteral("select t.ReceiverAddress, count(*), max(t.TrackID) from (%1) m "
                                       "join %2 t on t.TrackID = m.TrackID where t.ReceiverAddress > '' "
                                       "group by t.ReceiverAddress order by 2 desc, 3 desc")
                            .arg(recent, T005WxExpressTrack::TableName());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return {};
    for (const QStringList& part : parts) {
        for (const QString& word : part)
            query.addBindValue(T005WxExpressTrackKeys::Hash(word));
    }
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

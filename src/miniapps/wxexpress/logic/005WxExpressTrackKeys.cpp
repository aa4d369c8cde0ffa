#include "005WxExpressTrackKeys.h"

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>
#include <vector>

namespace {

constexpr int kLongestWord = 20;
// Words up to this long are keyed by their beginnings too: a name with its
// title ("罗琳十女士"); longer runs are no names and would only fill the index.
constexpr int kLongestNameWord = 5;
constexpr int kMostParts = 4;
// Statements of this many inserts each when many tracks are keyed at once.
constexpr int kInsertsPerBlock = 200;

const QString kAddressPartEnds = QStringLiteral("省市区县镇乡路街村号");

// Held while a track's keys are replaced and while a catch-up batch reads
// tracks and adds their keys: a correction never lands between the batch's
// read of the old words and its insert of their keys.
QMutex& writing()
{
    static QMutex mutex;
    return mutex;
}

bool isAsciiLetter(QChar c)
{
    return c.unicode() < 128 && c.isLetter();
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Full-width letters and digits as ASCII, lower case.
QString folded(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toLower();
}

void addWord(QStringList& words, const QString& word)
{
    if (word.size() >= 2 && !words.contains(word))
        words << word.left(kLongestWord);
}

// The letter words of a text: runs of letters, ASCII and other scripts apart,
// Chinese runs also cut after the characters that end an address part.
QStringList letterWords(const QString& text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (!c.isLetter()) {
            addWord(words, word);
            word.clear();
            continue;
        }
        if (!word.isEmpty() && isAsciiLetter(word.back()) != isAsciiLetter(c)) {
            addWord(words, word);
            word.clear();
        }
        word += c;
        if (word.size() >= 2 && kAddressPartEnds.contains(c)) {
            addWord(words, word);
            // "深圳市" is found as "深圳" too: people leave the ending off.
            addWord(words, word.chopped(1));
            word.clear();
        }
    }
    addWord(words, word);
    return words;
}

// The digit groups of a text with the separator that follows each.
struct DigitGroup
{
    QString digits;
    bool joinable = false; // one blank or dash, then the next group
};

std::vector<DigitGroup> digitGroups(const QString& text)
{
    std::vector<DigitGroup> groups;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isAsciiDigit(text.at(i))) {
            ++i;
            continue;
        }
        DigitGroup group;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            group.digits += text.at(i++);
        group.joinable = i + 1 < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('-')) &&
                         isAsciiDigit(text.at(i + 1));
        groups.push_back(group);
    }
    return groups;
}

bool isMobile(const QString& digits)
{
    return digits.size() == 11 && digits.startsWith(QLatin1Char('1'));
}

// Phone numbers: a mobile written whole or as 3-4-4, a landline as area code
// and number, or any other run of 7 or more digits.
QStringList phoneNumbers(const QString& text)
{
    const std::vector<DigitGroup> groups = digitGroups(text);
    QStringList phones;
    for (size_t g = 0; g < groups.size();) {
        QString joined = groups[g].digits;
        size_t used = 1;
        if (groups[g].joinable && g + 1 < groups.size()) {
            const QString two = joined + groups[g + 1].digits;
            if (groups[g + 1].joinable && g + 2 < groups.size() && isMobile(two + groups[g + 2].digits)) {
                joined = two + groups[g + 2].digits;
                used = 3;
            } else if (isMobile(two) ||
                       (joined.startsWith(QLatin1Char('0')) && joined.size() >= 3 && joined.size() <= 4 &&
                        groups[g + 1].digits.size() >= 7 && groups[g + 1].digits.size() <= 8)) {
                joined = two;
                used = 2;
            }
        }
        if (joined.size() >= 7 && !phones.contains(joined))
            phones << joined;
        g += used;
    }
    return phones;
}

// A term of ASCII letters, digits and dashes: a number, a phone, a Latin word.
bool isAsciiTerm(const QString& term)
{
    for (const QChar c : term) {
        if (!isAsciiDigit(c) && !isAsciiLetter(c) && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QList<qint64> hashes(const QStringList& words)
{
    QList<qint64> keys;
    for (const QString& word : words) {
        const qint64 key = T005WxExpressTrackKeys::Hash(word);
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

// One term the user typed without letters of other scripts: a number, its
// beginning or end, a phone, its last four digits, or a Latin word.
T005WxExpressTrackKeys::Alternatives asciiTermAlternatives(const QString& term)
{
    const QString upper = term.toUpper();
    const QString digits = QString(term).remove(QLatin1Char('-'));
    QStringList words{QStringLiteral("W:") + upper};
    if (term.size() == 4)
        words << QStringLiteral("V:") + upper;
    if (allDigits(digits) && digits.size() >= 7)
        words << QStringLiteral("P:") + digits;
    if (allDigits(digits) && digits.size() == 4)
        words << QStringLiteral("T:") + digits;
    for (const QString& word : letterWords(term))
        words << QStringLiteral("N:") + word;
    T005WxExpressTrackKeys::Alternatives part;
    part.Keys = hashes(words);
    if (term.size() >= 4)
        part.NumberPrefix = upper;
    return part;
}

QString keyList(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral(":%1_%2").arg(prefix).arg(i);
    return names.join(QStringLiteral(", "));
}

bool exec(QSqlQuery& query, const QString& sql, QString* error)
{
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

// Inserts (key, TrackID) pairs; the values are integers the program made,
// written into the statement text so that many go in one statement.
bool insertKeys(QSqlDatabase db, const std::vector<std::pair<qint64, int>>& rows, QString* error)
{
    QSqlQuery query(db);
    for (size_t start = 0; start < rows.size(); start += kInsertsPerBlock) {
        QString block = QStringLiteral("execute block as begin\n");
        const size_t end = std::min(rows.size(), start + kInsertsPerBlock);
        for (size_t i = start; i < end; ++i)
            block += QStringLiteral("insert into %1 (KeyHash, TrackID) values (%2, %3);\n")
                         .arg(T005WxExpressTrackKeys::TableName())
                         .arg(rows[i].first)
                         .arg(rows[i].second);
        block += QStringLiteral("end");
        if (!exec(query, block, error))
            return false;
    }
    return true;
}

QVariant singleValue(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

} // namespace

qint64 T005WxExpressTrackKeys::Hash(const QString& word)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : word.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return static_cast<qint64>(hash);
}

QStringList T005WxExpressTrackKeys::WordsOf(const QString& waybillNo, const QString& receiverAddress)
{
    const QString number = T005WaybillNo::Normalise(waybillNo).toUpper();
    QStringList words{QStringLiteral("W:") + number};
    if (number.size() >= 4)
        words << QStringLiteral("V:") + number.right(4);
    const QString text = folded(receiverAddress);
    for (const QString& phone : phoneNumbers(text)) {
        words << QStringLiteral("P:") + phone;
        const QString tail = QStringLiteral("T:") + phone.right(4);
        if (!words.contains(tail))
            words << tail;
    }
    const QStringList letters = letterWords(text);
    for (const QString& word : letters)
        words << QStringLiteral("N:") + word;
    for (const QString& word : letters) {
        if (word.size() > kLongestNameWord || isAsciiLetter(word.front()))
            continue;
        for (qsizetype length = 2; length < word.size(); ++length) {
            const QString beginning = QStringLiteral("N:") + word.left(length);
            if (!words.contains(beginning))
                words << beginning;
        }
    }
    return words;
}

QList<qint64> T005WxExpressTrackKeys::KeysOf(const QString& waybillNo, const QString& receiverAddress)
{
    return hashes(WordsOf(waybillNo, receiverAddress));
}

QList<T005WxExpressTrackKeys::Alternatives> T005WxExpressTrackKeys::SearchParts(const QString& typed)
{
    QList<Alternatives> parts;
    const QString text = folded(typed);
    for (const QString& term : text.split(QRegularExpression(QStringLiteral("[\\s,，;；:：]+")), Qt::SkipEmptyParts)) {
        if (isAsciiTerm(term)) {
            if (term.size() >= 2)
                parts << asciiTermAlternatives(term);
            continue;
        }
        for (const QString& word : letterWords(term))
            parts << Alternatives{hashes({QStringLiteral("N:") + word}), {}};
        for (const DigitGroup& group : digitGroups(term)) {
            if (group.digits.size() >= 4)
                parts << asciiTermAlternatives(group.digits);
        }
    }
    return parts.mid(0, kMostParts);
}

TRowSourceQuery T005WxExpressTrackKeys::SearchQuery(const QString& typed)
{
    TRowSourceQuery query;
    query.KeyFieldName = T005WxExpressTrack::KeyFieldName();
    const QList<Alternatives> parts = SearchParts(typed);
    if (parts.isEmpty())
        return query;
    const QString tracks = T005WxExpressTrack::TableName();
    const auto bindKeys = [&query](const QString& prefix, const QList<qint64>& keys) {
        for (int i = 0; i < keys.size(); ++i)
            query.AddWhereParam(QStringLiteral("KeyHash"), QStringLiteral("%1_%2").arg(prefix).arg(i), keys.at(i));
    };
    // The first part drives: its tracks come from the key index (and the
    // number index); the other parts are checked on those tracks.
    const Alternatives& first = parts.first();
    QString driving = QStringLiteral("select k.TrackID from %1 k where k.KeyHash in (%2)")
                          .arg(TableName(), keyList(QStringLiteral("K0"), static_cast<int>(first.Keys.size())));
    bindKeys(QStringLiteral("K0"), first.Keys);
    if (!first.NumberPrefix.isEmpty()) {
        driving +=
            QStringLiteral("\r\nunion select w.TrackID from %1 w where w.WayBillNo starting with :W0").arg(tracks);
        query.AddWhereParam(QStringLiteral("WayBillNo"), QStringLiteral("W0"), first.NumberPrefix);
    } else {
        driving.replace(0, 6, QStringLiteral("select distinct"));
    }
    QString select =
        QStringLiteral("select t.* from (\r\n%1\r\n) m join %2 t on t.TrackID = m.TrackID").arg(driving, tracks);
    QStringList conditions;
    for (int p = 1; p < parts.size(); ++p) {
        const QString prefix = QStringLiteral("K%1").arg(p);
        QString condition =
            QStringLiteral("exists (select 1 from %1 k where k.TrackID = t.TrackID and k.KeyHash in (%2))")
                .arg(TableName(), keyList(prefix, static_cast<int>(parts[p].Keys.size())));
        bindKeys(prefix, parts[p].Keys);
        if (!parts[p].NumberPrefix.isEmpty()) {
            condition += QStringLiteral(" or t.WayBillNo starting with :W%1").arg(p);
            query.AddWhereParam(QStringLiteral("WayBillNo"), QStringLiteral("W%1").arg(p), parts[p].NumberPrefix);
        }
        conditions << QStringLiteral("(") + condition + QStringLiteral(")");
    }
    if (!conditions.isEmpty())
        select += QStringLiteral("\r\nwhere ") + conditions.join(QStringLiteral("\r\nand "));
    query.SelectText = select;
    return query;
}

bool T005WxExpressTrackKeys::Store(QSqlDatabase db, int trackID, const QString& waybillNo,
                                   const QString& receiverAddress, QString* error)
{
    const QMutexLocker lock(&writing());
    std::vector<std::pair<qint64, int>> rows;
    for (const qint64 key : KeysOf(waybillNo, receiverAddress))
        rows.emplace_back(key, trackID);
    db.transaction();
    QSqlQuery query(db);
    const bool ok =
        exec(query, QStringLiteral("delete from %1 where TrackID = %2").arg(TableName()).arg(trackID), error) &&
        insertKeys(db, rows, error);
    query.finish();
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

bool T005WxExpressTrackKeys::StoreNew(QSqlDatabase db, const QList<NewTrack>& tracks, QString* error)
{
    std::vector<std::pair<qint64, int>> rows;
    for (const NewTrack& track : tracks) {
        for (const qint64 key : KeysOf(track.WaybillNo, track.ReceiverAddress))
            rows.emplace_back(key, track.TrackID);
    }
    return insertKeys(db, rows, error);
}

int T005WxExpressTrackKeys::CatchUp(QSqlDatabase db, int maxTracks, QString* error)
{
    // Runs beside the window, on a connection of its own, while the window
    // stores, corrects and deletes tracks. So it only ever inserts: rows it
    // deleted or changed would stay locked until it commits, and a delete in
    // the window (its trigger takes the keys) would fail on them. A track
    // that already has keys (keyed as it was stored) is left as it is.
    // Keys of a track deleted meanwhile stay behind unseen: a search joins
    // the tracks. A correction meanwhile would leave the old words' keys
    // beside the new ones: Store waits for the batch (writing()).
    const QMutexLocker lock(&writing());
    // The watermark is a sequence: only this step moves it, so tracks keyed
    // one by one as they are stored never hide older ones that are not.
    const QVariant upToValue =
        singleValue(db, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(WatermarkName()));
    if (!upToValue.isValid()) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(WatermarkName());
        return -1;
    }
    const qint64 upTo = upToValue.toLongLong();
    db.transaction();
    QSqlQuery read(db);
    read.setForwardOnly(true);
    const QString first = maxTracks > 0 ? QStringLiteral("first %1 ").arg(maxTracks) : QString();
    if (!exec(read,
              QStringLiteral("select %1t.TrackID, t.WayBillNo, t.ReceiverAddress, "
                             "(select first 1 1 from %2 k where k.TrackID = t.TrackID) "
                             "from %3 t where t.TrackID > %4 order by t.TrackID")
                  .arg(first, TableName(), T005WxExpressTrack::TableName())
                  .arg(upTo),
              error)) {
        db.rollback();
        return -1;
    }
    std::vector<std::pair<qint64, int>> rows;
    int tracks = 0;
    qint64 lastTrackID = 0;
    while (read.next()) {
        lastTrackID = read.value(0).toLongLong();
        ++tracks;
        if (!read.value(3).isNull())
            continue;
        for (const qint64 key : KeysOf(read.value(1).toString(), read.value(2).toString()))
            rows.emplace_back(key, static_cast<int>(lastTrackID));
    }
    read.finish();
    if (tracks == 0) {
        db.rollback();
        return 0;
    }
    if (!insertKeys(db, rows, error)) {
        db.rollback();
        return -1;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return -1;
    }
    // Moved up to the last track keyed, never back: two desks catching up
    // on one server at once both end at the same mark.
    singleValue(db, QStringLiteral("select gen_id(%1, maxvalue(0, %2 - gen_id(%1, 0))) from rdb$database")
                        .arg(WatermarkName())
                        .arg(lastTrackID));
    return tracks;
}

bool T005WxExpressTrackKeys::IsCaughtUp(QSqlDatabase db)
{
    const QVariant lastTrack =
        singleValue(db, QStringLiteral("select max(TrackID) from %1").arg(T005WxExpressTrack::TableName()));
    const QVariant upTo =
        singleValue(db, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(WatermarkName()));
    return upTo.isValid() && lastTrack.toLongLong() <= upTo.toLongLong();
}

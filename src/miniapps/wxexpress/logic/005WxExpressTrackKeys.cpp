#include "005WxExpressTrackKeys.h"

#include "miniapps/wxexpress/logic/005WxExpressKeyRowWriter.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int kLongestWord = 20;
// Words up to this long are keyed by their beginnings too: a name with its
// title ("罗琳十女士"); longer runs are no names and would only fill the index.
constexpr int kLongestNameWord = 5;
constexpr int kMostParts = 4;

// Changing this list changes the words cut from an address, so keys already stored would no longer
// agree with those of a search.
const QString kAddressPartEnds = QStringLiteral("省市区县镇乡路街村号");

// Held while a track's keys are replaced and while a step of a catch-up
// batch reads tracks and adds their keys: a correction never lands between a
// step's read of the old words and its insert of their keys, and it waits at
// most for one step, never for a batch.
QMutex& writing()
{
    static QMutex mutex;
    return mutex;
}

// A catch-up batch under way, its transaction open (in writing()'s care):
// the tracks whose keys it has inserted and not yet committed, and the keys
// of now of those among them that the window corrected meanwhile. Their rows
// are the batch's until it commits: a store of the window would wait for the
// batch on them, so it hands their keys to the batch, which stores them in
// its own transaction before it commits. A batch that never commits takes
// both with it, and the tracks are keyed afresh by the next one.
struct TOpenBatch
{
    std::unordered_set<int> keyed;
    std::map<int, QList<qint32>> corrected;
    // Set while it commits, writing() free: a store of one of its tracks
    // then waits for batchEnded(), the others go on.
    bool committing = false;
};

QWaitCondition& batchEnded()
{
    static QWaitCondition ended;
    return ended;
}

// The stores waiting for writing(): a batch lets them in between its steps
// (the mutex itself would let the batch take it again at once).
std::atomic<int> storesWaiting{0};

std::vector<TOpenBatch*>& openBatches()
{
    static std::vector<TOpenBatch*> batches;
    return batches;
}

// The batch that keys older tracks, below the marks: a track above the upper
// mark (a sending just stored) is none of its tracks, and its keys are
// stored without waiting for one of its steps.
std::atomic<bool> batchGoesDown{false};
std::atomic<qint64> batchUpTo{0};

class TBatchUnderWay
{
public:
    TBatchUnderWay(bool down, qint64 upTo)
    {
        batchUpTo = upTo;
        batchGoesDown = down;
    }
    ~TBatchUnderWay() { batchGoesDown = false; }
    TBatchUnderWay(const TBatchUnderWay&) = delete;
    TBatchUnderWay& operator=(const TBatchUnderWay&) = delete;
};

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

struct LetterWord
{
    QString text;
    bool addressPart = false; // cut at the ending of an address part
};

void addWord(QList<LetterWord>& words, const QString& word, bool addressPart)
{
    if (word.size() < 2)
        return;
    const QString text = word.left(kLongestWord);
    for (const LetterWord& known : words) {
        if (known.text == text)
            return;
    }
    words.append({text, addressPart});
}

// The letter words of a text: runs of letters, ASCII and other scripts apart,
// Chinese runs also cut after the characters that end an address part.
QList<LetterWord> letterWords(const QString& text)
{
    QList<LetterWord> words;
    QString word;
    for (const QChar c : text) {
        if (!c.isLetter()) {
            addWord(words, word, false);
            word.clear();
            continue;
        }
        if (!word.isEmpty() && isAsciiLetter(word.back()) != isAsciiLetter(c)) {
            addWord(words, word, false);
            word.clear();
        }
        word += c;
        if (word.size() >= 2 && kAddressPartEnds.contains(c)) {
            // "深圳市" is keyed and searched as "深圳": people leave the
            // ending off; "某路" keeps it, one character says nothing.
            addWord(words, word.size() > 2 ? word.chopped(1) : word, true);
            word.clear();
        }
    }
    addWord(words, word, false);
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
        // Exactly one separator with a digit right behind it joins two groups; two blanks or a
        // comma keep them apart. The length test comes first because the character after the
        // separator is read.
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
        // "138 0000 0000" has groups of 3, 4 and 4 digits that make 11 starting with 1, so all
        // three are used. "010-00000000" is an area code of 3 digits starting with 0 and a number
        // of 8, so two are used. Groups that fit neither form stand alone.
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
        // Shorter runs, such as house numbers, yield no phone.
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

QList<qint32> hashes(const QStringList& words)
{
    QList<qint32> keys;
    for (const QString& word : words) {
        const qint32 key = T005WxExpressTrackKeys::Hash(word);
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

using Part = T005WxExpressTrackKeys::Part;

Part wordPart(const QString& word)
{
    return Part{T005WxExpressTrackKeys::Hash(QStringLiteral("N:") + word), {}};
}

// One term the user typed without letters of other scripts: a number, its
// beginning or end, a phone, its last four digits, or Latin words.
QList<Part> asciiTermParts(const QString& term)
{
    const QString upper = term.toUpper();
    const QString digits = QString(term).remove(QLatin1Char('-'));
    bool hasDigit = false;
    for (const QChar c : term)
        hasDigit = hasDigit || isAsciiDigit(c);
    if (!hasDigit) {
        // Latin words; one of four letters or more may begin a number too.
        const QList<LetterWord> words = letterWords(term);
        QList<Part> parts;
        for (const LetterWord& word : words)
            parts << wordPart(word.text);
        if (parts.size() == 1 && !term.contains(QLatin1Char('-')) && term.size() >= 4)
            parts.front().NumberPrefix = upper;
        return parts;
    }
    Part part;
    if (term.size() == 4)
        part.Key = T005WxExpressTrackKeys::Hash(QStringLiteral("E:") + upper);
    else if (allDigits(digits) && digits.size() >= 7)
        part.Key = T005WxExpressTrackKeys::Hash(QStringLiteral("P:") + digits);
    if (term.size() >= 4)
        part.NumberPrefix = upper;
    if (!part.Key && part.NumberPrefix.isEmpty())
        return {};
    return {part};
}

// "(k.K1 = 123 or k.K2 = 123 …)": the track's row holds the key. Indexed,
// the engine ORs the columns' indexes into a bitmap once per statement;
// unindexed ("+ 0") it checks the one row it has (inside a lookup by
// TrackID, where a bitmap per looked-up row costs far more).
QString holdsKey(const QString& alias, qint32 key, bool indexed)
{
    QStringList columns;
    for (int i = 1; i <= T005WxExpressTrackKeys::KeyColumns; ++i)
        columns << QStringLiteral("%1.K%2%3 = %4")
                       .arg(alias)
                       .arg(i)
                       .arg(indexed ? QString() : QStringLiteral(" + 0"))
                       .arg(key);
    return QStringLiteral("(") + columns.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

bool exec(QSqlQuery& query, const QString& sql, QString* error)
{
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

// An invalid QVariant means that the statement failed or gave no row. The error text is not passed
// on, so callers word their own.
QVariant singleValue(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

} // namespace

qint32 T005WxExpressTrackKeys::Hash(const QString& word)
{
    quint32 hash = 2166136261U;
    for (const char byte : word.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619U;
    }
    return static_cast<qint32>(hash);
}

QString T005WxExpressTrackKeys::HoldsKeyCondition(const QString& alias, qint32 key)
{
    return holdsKey(alias, key, true);
}

QStringList T005WxExpressTrackKeys::WordsOf(const QString& waybillNo, const QString& receiverAddress)
{
    const QString number = T005WaybillNo::Normalise(waybillNo).toUpper();
    QStringList words;
    const auto add = [&words](const QString& word) {
        if (!words.contains(word))
            words << word;
    };
    if (number.size() >= 4)
        add(QStringLiteral("E:") + number.right(4));
    const QString text = folded(receiverAddress);
    const QStringList phones = phoneNumbers(text);
    for (const QString& phone : phones)
        add(QStringLiteral("P:") + phone);
    for (const QString& phone : phones)
        add(QStringLiteral("E:") + phone.right(4));
    const QList<LetterWord> letters = letterWords(text);
    for (const LetterWord& word : letters)
        add(QStringLiteral("N:") + word.text);
    for (const LetterWord& word : letters) {
        if (word.addressPart || word.text.size() > kLongestNameWord || isAsciiLetter(word.text.front()))
            continue;
        for (qsizetype length = 2; length < word.text.size(); ++length)
            add(QStringLiteral("N:") + word.text.left(length));
    }
    return words;
}

QList<qint32> T005WxExpressTrackKeys::KeysOf(const QString& waybillNo, const QString& receiverAddress)
{
    return hashes(WordsOf(waybillNo, receiverAddress)).mid(0, KeyColumns);
}

QList<T005WxExpressTrackKeys::Part> T005WxExpressTrackKeys::SearchParts(const QString& typed)
{
    QList<Part> parts;
    const QString text = folded(typed);
    for (const QString& term : text.split(QRegularExpression(QStringLiteral("[\\s,，;；:：]+")), Qt::SkipEmptyParts)) {
        if (isAsciiTerm(term)) {
            if (term.size() >= 2)
                parts << asciiTermParts(term);
            continue;
        }
        for (const LetterWord& word : letterWords(term))
            parts << wordPart(word.text);
        for (const DigitGroup& group : digitGroups(term)) {
            if (group.digits.size() >= 4)
                parts << asciiTermParts(group.digits);
        }
    }
    return parts.mid(0, kMostParts);
}

namespace {

// The conditions a search's statements are made of, for tracks read from
// the key table (alias k) or from the track table by their number (alias w).
class TSearchStatements
{
public:
    explicit TSearchStatements(const QList<Part>& parts, TRowSourceQuery& query) : m_parts(parts)
    {
        for (int p = 0; p < parts.size(); ++p) {
            const QString& prefix = parts[p].NumberPrefix;
            if (prefix.isEmpty())
                continue;
            query.AddWhereParam(QStringLiteral("WayBillNo"), QStringLiteral("W%1U").arg(p), prefix);
            // Numbers are stored as typed: a hand-typed one may be in lower case.
            if (prefix.toLower() != prefix)
                query.AddWhereParam(QStringLiteral("WayBillNo"), QStringLiteral("W%1L").arg(p), prefix.toLower());
        }
    }

    // The streams whose union is the matches: the tracks holding the first
    // part's key, those whose number begins with its prefix. Each reads its
    // tracks newest first along a TrackID index; `limit` and `below` are
    // placeholders or empty.
    QStringList Streams(const QString& limit, const QString& below, bool ordered) const
    {
        const Part& first = m_parts.first();
        const QString tracks = T005WxExpressTrack::TableName();
        QStringList streams;
        const QString head =
            limit.isEmpty() ? QStringLiteral("select ") : QStringLiteral("select first %1 ").arg(limit);
        if (first.Key) {
            QStringList where{holdsKey(QStringLiteral("k"), *first.Key, true)};
            for (int p = 1; p < m_parts.size(); ++p)
                where << condition(p, QStringLiteral("k"));
            // Keys stored for a track deleted meanwhile are passed over.
            where << QStringLiteral("exists (select 1 from %1 x where x.TrackID = k.TrackID)").arg(tracks);
            if (!below.isEmpty())
                where << QStringLiteral("k.TrackID < %1").arg(below);
            streams << head + QStringLiteral("k.TrackID from %1 k where ").arg(T005WxExpressTrackKeys::TableName()) +
                           where.join(QStringLiteral(" and ")) +
                           (ordered ? QStringLiteral(" order by k.TrackID desc") : QString());
        }
        if (!first.NumberPrefix.isEmpty()) {
            QStringList where{startsWith(0, QStringLiteral("w"))};
            for (int p = 1; p < m_parts.size(); ++p)
                where << condition(p, QStringLiteral("w"));
            if (!below.isEmpty())
                where << QStringLiteral("w.TrackID < %1").arg(below);
            streams << head + QStringLiteral("w.TrackID from %1 w where ").arg(tracks) +
                           where.join(QStringLiteral(" and ")) +
                           (ordered ? QStringLiteral(" order by w.TrackID desc") : QString());
        }
        return streams;
    }

    // The union of the streams (each in a derived table of its own, so that
    // each keeps its order and its FIRST), as a table of TrackIDs.
    static QString Union(const QStringList& streams)
    {
        QStringList selects;
        for (const QString& stream : streams)
            selects << QStringLiteral("select TrackID from (%1)").arg(stream);
        return selects.join(QStringLiteral("\r\nunion "));
    }

private:
    QString startsWith(int p, const QString& alias) const
    {
        QString sql = QStringLiteral("%1.WayBillNo starting with :W%2U").arg(alias).arg(p);
        if (m_parts[p].NumberPrefix.toLower() != m_parts[p].NumberPrefix)
            sql += QStringLiteral(" or %1.WayBillNo starting with :W%2L").arg(alias).arg(p);
        return QStringLiteral("(") + sql + QStringLiteral(")");
    }

    // Part p on a track of the stream read through alias k or w.
    QString condition(int p, const QString& alias) const
    {
        const Part& part = m_parts[p];
        const QString tracks = T005WxExpressTrack::TableName();
        const QString keys = T005WxExpressTrackKeys::TableName();
        QStringList either;
        if (part.Key) {
            if (alias == QLatin1String("k"))
                either << holdsKey(QStringLiteral("k"), *part.Key, part.NumberPrefix.isEmpty());
            else
                either << QStringLiteral("exists (select 1 from %1 k%2 where k%2.TrackID = w.TrackID and %3)")
                              .arg(keys)
                              .arg(p)
                              .arg(holdsKey(QStringLiteral("k%1").arg(p), *part.Key, false));
        }
        if (!part.NumberPrefix.isEmpty()) {
            if (alias == QLatin1String("w"))
                either << startsWith(p, QStringLiteral("w"));
            else
                either << QStringLiteral("exists (select 1 from %1 w%2 where w%2.TrackID = k.TrackID and %3)")
                              .arg(tracks)
                              .arg(p)
                              .arg(startsWith(p, QStringLiteral("w%1").arg(p)));
        }
        return QStringLiteral("(") + either.join(QStringLiteral(" or ")) + QStringLiteral(")");
    }

    const QList<Part>& m_parts;
};

} // namespace

TRowSourceQuery T005WxExpressTrackKeys::SearchQuery(const QString& typed, int countCap)
{
    TRowSourceQuery query;
    query.KeyFieldName = T005WxExpressTrack::KeyFieldName();
    query.Order = Qt::DescendingOrder;
    QList<Part> parts = SearchParts(typed);
    if (parts.isEmpty())
        return query;
    // A part that may also be a number's beginning drives: the parts of
    // keys alone are then all read through their indexes (one bitmap each,
    // ANDed), and only the driving part's few tracks are checked one by one.
    std::stable_partition(parts.begin(), parts.end(), [](const Part& part) { return !part.NumberPrefix.isEmpty(); });
    const QString tracks = T005WxExpressTrack::TableName();
    const TSearchStatements statements(parts, query);
    query.SelectText = QStringLiteral("select t.* from (\r\n%1\r\n) m join %2 t on t.TrackID = m.TrackID")
                           .arg(TSearchStatements::Union(statements.Streams({}, {}, false)), tracks);
    // A page: the first rows of each stream below the key, their union
    // sorted (a few hundred TrackIDs at most), joined to their tracks.
    const QString first = QStringLiteral("(:") + TPagedRowSource::PageFirstParam() + QLatin1Char(')');
    const QString below = QLatin1Char(':') + TPagedRowSource::PageKeyParam();
    query.PageText = QStringLiteral("select first %1 t.* from (\r\n%2\r\n) m join %3 t on t.TrackID = m.TrackID "
                                    "order by m.TrackID desc")
                         .arg(first, TSearchStatements::Union(statements.Streams(first, below, true)), tracks);
    // The count stops past the cap: each stream stops there, and so does
    // their union when a stream did.
    const QString cap = QString::number(countCap + 1);
    query.CountText = QStringLiteral("select count(*) from (select first %1 TrackID from (\r\n%2\r\n))")
                          .arg(cap, TSearchStatements::Union(statements.Streams(cap, {}, false)));
    query.CountCap = countCap;
    return query;
}

bool T005WxExpressTrackKeys::Store(QSqlDatabase db, int trackID, const QString& waybillNo,
                                   const QString& receiverAddress, QString* error)
{
    // A batch going down reads only tracks below its upper mark: a track
    // above it is no business of the batch (the window's new sendings never
    // wait for one). Every other store waits for the step under way.
    std::unique_lock<QMutex> lock(writing(), std::defer_lock);
    if (!(batchGoesDown && trackID > batchUpTo)) {
        ++storesWaiting;
        lock.lock();
        --storesWaiting;
    }
    std::vector<T005WxExpressKeyRowWriter::Row> rows{{trackID, KeysOf(waybillNo, receiverAddress)}};
    while (lock.owns_lock()) {
        const auto& batches = openBatches();
        const auto holder = std::find_if(batches.begin(), batches.end(), [trackID](const TOpenBatch* batch) {
            return batch->keyed.count(trackID) > 0;
        });
        if (holder == batches.end())
            break;
        if (!(*holder)->committing) {
            (*holder)->corrected[trackID] = rows.front().Keys;
            return true;
        }
        batchEnded().wait(lock.mutex());
    }
    db.transaction();
    QSqlQuery query(db);
    const bool ok =
        exec(query, QStringLiteral("delete from %1 where TrackID = %2").arg(TableName()).arg(trackID), error) &&
        T005WxExpressKeyRowWriter(db).Insert(rows, false, error);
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
    std::vector<T005WxExpressKeyRowWriter::Row> rows;
    rows.reserve(static_cast<size_t>(tracks.size()));
    for (const NewTrack& track : tracks)
        rows.push_back({track.TrackID, KeysOf(track.WaybillNo, track.ReceiverAddress)});
    return T005WxExpressKeyRowWriter(db).Insert(rows, false, error);
}

namespace {

struct Marks
{
    qint64 upTo = 0;
    qint64 downTo = 0; // 0: the keying has not started
    bool valid = false;
};

Marks readMarks(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    Marks marks;
    if (query.exec(QStringLiteral("select gen_id(%1, 0), gen_id(%2, 0) from rdb$database")
                       .arg(T005WxExpressTrackKeys::UpToName(), T005WxExpressTrackKeys::DownToName())) &&
        query.next()) {
        marks.upTo = query.value(0).toLongLong();
        marks.downTo = query.value(1).toLongLong();
        marks.valid = true;
    }
    return marks;
}

// Moves a mark towards the value, never back: two desks catching up on one
// server at once both end at the same mark.
void moveMark(QSqlDatabase db, const QString& name, qint64 value, bool up)
{
    singleValue(db, QStringLiteral("select gen_id(%1, %2(0, %3 - gen_id(%1, 0))) from rdb$database")
                        .arg(name, up ? QStringLiteral("maxvalue") : QStringLiteral("minvalue"))
                        .arg(value));
}

} // namespace

namespace {

// One committed transaction of the catch-up, made of steps (see writing()).
class TCatchUpBatch
{
public:
    TCatchUpBatch(QSqlDatabase db, bool upward, qint64 from) : m_db(db), m_upward(upward), m_from(from), m_writer(db)
    {
        openBatches().push_back(&m_open);
        m_read.setForwardOnly(true);
    }
    // Held in writing(): no store of the window waits for a batch that has
    // ended.
    ~TCatchUpBatch()
    {
        auto& batches = openBatches();
        batches.erase(std::remove(batches.begin(), batches.end(), &m_open), batches.end());
        batchEnded().wakeAll();
    }
    TCatchUpBatch(const TCatchUpBatch&) = delete;
    TCatchUpBatch& operator=(const TCatchUpBatch&) = delete;

    bool Begin(QString* error)
    {
        m_db.transaction();
        // A track that already has keys (keyed as it was stored) is passed.
        const QString text = QStringLiteral("select first (?) t.TrackID, t.WayBillNo, t.ReceiverAddress, "
                                            "(select first 1 1 from %1 k where k.TrackID = t.TrackID) from %2 t "
                                            "where t.TrackID %3 ? order by t.TrackID %4")
                                 .arg(T005WxExpressTrackKeys::TableName(), T005WxExpressTrack::TableName(),
                                      m_upward ? QStringLiteral(">") : QStringLiteral("<"),
                                      m_upward ? QStringLiteral("asc") : QStringLiteral("desc"));
        if (m_read.prepare(text))
            return true;
        if (error)
            *error = m_read.lastError().text();
        return false;
    }

    // Reads the next tracks, at most `most`, and inserts their keys; the
    // number of tracks read, or -1.
    int Step(int most, QString* error)
    {
        m_read.bindValue(0, most);
        m_read.bindValue(1, m_last > 0 ? m_last : m_from);
        if (!m_read.exec()) {
            if (error)
                *error = m_read.lastError().text();
            return -1;
        }
        std::vector<T005WxExpressKeyRowWriter::Row> rows;
        int tracks = 0;
        while (m_read.next()) {
            m_last = m_read.value(0).toLongLong();
            ++tracks;
            if (!m_read.value(3).isNull())
                continue;
            rows.push_back({static_cast<int>(m_last),
                            T005WxExpressTrackKeys::KeysOf(m_read.value(1).toString(), m_read.value(2).toString())});
        }
        m_read.finish();
        std::vector<int> passedOver;
        if (!m_writer.Insert(rows, true, error, &passedOver))
            return -1;
        // The batch's rows only: one stored meanwhile (committed after the
        // batch began, so it did not see it) is the window's to correct.
        for (const auto& row : rows)
            m_open.keyed.insert(row.TrackID);
        for (const int trackID : passedOver)
            m_open.keyed.erase(trackID);
        return tracks;
    }

    // Stores the keys the window handed over (in writing()), after which
    // the batch is committing: no more are handed over.
    bool StoreCorrected(QString* error)
    {
        std::vector<T005WxExpressKeyRowWriter::Row> rows;
        QSqlQuery remove(m_db);
        for (const auto& [trackID, keys] : m_open.corrected) {
            if (!exec(remove,
                      QStringLiteral("delete from %1 where TrackID = %2")
                          .arg(T005WxExpressTrackKeys::TableName())
                          .arg(trackID),
                      error))
                return false;
            rows.push_back({trackID, keys});
        }
        remove.finish();
        m_open.committing = true;
        return m_writer.Insert(rows, false, error);
    }

    // Without writing(): the window's stores of other tracks go on meanwhile.
    bool Commit(QString* error)
    {
        if (m_db.commit())
            return true;
        if (error)
            *error = m_db.lastError().text();
        return false;
    }

    void Rollback() { m_db.rollback(); }

    // The last track passed (0: none).
    qint64 Last() const { return m_last; }

private:
    QSqlDatabase m_db;
    bool m_upward;
    qint64 m_from;
    qint64 m_last = 0;
    QSqlQuery m_read{m_db};
    T005WxExpressKeyRowWriter m_writer;
    TOpenBatch m_open;
};

} // namespace

int T005WxExpressTrackKeys::CatchUp(QSqlDatabase db, int maxTracks, QString* error, const std::atomic<bool>* stop,
                                    const std::function<void(int)>& stepped)
{
    // Runs beside the window, on a connection of its own, while the window
    // stores, corrects and deletes tracks. So it only ever inserts: rows it
    // deleted or changed would stay locked until it commits, and a delete in
    // the window (its trigger takes the keys) would fail on them. Keys of a
    // track deleted meanwhile stay behind unseen: a search joins the tracks.
    // A correction meanwhile would leave the old words' keys beside the new
    // ones: it waits for the step under way, and hands the new keys to the
    // batch when the batch has keyed that track (TOpenBatch).
    QMutexLocker lock(&writing());
    Marks marks = readMarks(db);
    if (!marks.valid) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(DownToName());
        return -1;
    }
    const QString tracksTable = T005WxExpressTrack::TableName();
    if (marks.downTo == 0) {
        // The first batch: the newest track is where the keying starts, down.
        const qint64 top =
            singleValue(db, QStringLiteral("select coalesce(max(TrackID), 0) from %1").arg(tracksTable)).toLongLong();
        moveMark(db, UpToName(), top, true);
        singleValue(
            db,
            QStringLiteral("select gen_id(%1, %2 - gen_id(%1, 0)) from rdb$database").arg(DownToName()).arg(top + 1));
        marks = readMarks(db);
    }
    // Tracks stored above the marks (by a version without keys) come first:
    // there are few; then the older tracks, newest first.
    const qint64 above =
        singleValue(
            db, QStringLiteral("select first 1 TrackID from %1 where TrackID > %2").arg(tracksTable).arg(marks.upTo))
            .toLongLong();
    const bool upward = above > 0;
    const TBatchUnderWay underWay(!upward, marks.upTo);
    TCatchUpBatch batch(db, upward, upward ? marks.upTo : marks.downTo);
    if (!batch.Begin(error)) {
        batch.Rollback();
        return -1;
    }
    int tracks = 0;
    for (;;) {
        const int most = maxTracks > 0 ? std::min(TracksPerStep, maxTracks - tracks) : TracksPerStep;
        const int read = batch.Step(most, error);
        if (read < 0) {
            batch.Rollback();
            return -1;
        }
        tracks += read;
        if (read < most || (maxTracks > 0 && tracks >= maxTracks) || (stop && *stop))
            break;
        // The window's stores that wait go first.
        lock.unlock();
        if (stepped)
            stepped(read);
        while (storesWaiting > 0)
            QThread::msleep(1);
        lock.relock();
    }
    if (tracks == 0) {
        batch.Rollback();
        return 0;
    }
    if (!batch.StoreCorrected(error)) {
        batch.Rollback();
        return -1;
    }
    // A commit writes the pages the batch changed, a fraction of a second.
    lock.unlock();
    const bool committed = batch.Commit(error);
    lock.relock();
    if (!committed) {
        batch.Rollback();
        return -1;
    }
    // After the commit: a batch cut short leaves the marks where they were,
    // and the next one passes its tracks again (they have their keys then).
    if (upward)
        moveMark(db, UpToName(), batch.Last(), true);
    else
        moveMark(db, DownToName(), batch.Last(), false);
    return tracks;
}

bool T005WxExpressTrackKeys::IsCaughtUp(QSqlDatabase db)
{
    const Marks marks = readMarks(db);
    if (!marks.valid)
        return false;
    const QString tracks = T005WxExpressTrack::TableName();
    if (marks.downTo == 0)
        return !singleValue(db, QStringLiteral("select first 1 TrackID from %1").arg(tracks)).isValid();
    return !singleValue(db, QStringLiteral("select first 1 TrackID from %1 where TrackID > %2 or TrackID < %3")
                                .arg(tracks)
                                .arg(marks.upTo)
                                .arg(marks.downTo))
                .isValid();
}

int T005WxExpressTrackKeys::TracksLeft(QSqlDatabase db)
{
    const Marks marks = readMarks(db);
    if (!marks.valid)
        return -1;
    const QString tracks = T005WxExpressTrack::TableName();
    const QString where = marks.downTo == 0
                              ? QString()
                              : QStringLiteral(" where TrackID > %1 or TrackID < %2").arg(marks.upTo).arg(marks.downTo);
    const QVariant left = singleValue(db, QStringLiteral("select count(*) from %1%2").arg(tracks, where));
    return left.isValid() ? left.toInt() : -1;
}

/*
 * Shows a query of any length as numbered rows while holding only a bounded set of pages in
 * memory. Open or Reopen fixes the row count and reads the first page; Row then maps a row number
 * to a page, and page() takes it from the cache or fetches it by neighbouring key, by offset, or
 * by walking page end keys when the query has a PageText. Every statement passes through select(),
 * which overwrites the database object's shared text and parameter buffer. TRowWalker goes round
 * the page cache and reads batches by key.
 */
#include "PagedRowSource.h"

#include "data/AnyDB.h"
#include "data/AnyDBHelpers.h"

#include <algorithm>
#include <limits>

namespace {

// Parameter names of the paging statements; the query's own parameters are
// named after its fields and never start like these.
const QString kFirst = QStringLiteral("WxPageFirst");
const QString kSkip = QStringLiteral("WxPageSkip");
const QString kKey = QStringLiteral("WxPageKey");
const QString kKeyLow = QStringLiteral("WxPageKeyLow");
const QString kKeyHigh = QStringLiteral("WxPageKeyHigh");

// The key and aggregate column names are joined into the SQL text, where they cannot be bound, so
// only ASCII letters, digits, "_" and "$" pass, with no digit in front. The test for codes below
// 128 is needed because isLetterOrNumber() also accepts letters of other scripts.
bool isIdentifier(const QString& name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('$');
    });
}

} // namespace

// Only records the parameter; SelectText stays as it is.
void TRowSourceQuery::AddWhereParam(const QString& fieldName, const QString& paramName, const QVariant& value)
{
    TAnyFieldParam p;
    p.ParamDirection = TAnyParamDirection::pdWhere;
    p.FieldName = fieldName;
    p.ParamName = paramName;
    p.VariantValue = value;
    Params.append(p);
}

// Text, condition text and parameters have to be taken before the buffer is cleared at the end.
// The parameters are copied by value, so the query stays usable after the database object has
// moved on to other statements.
TRowSourceQuery TRowSourceQuery::FromBuffer(TAnyDB& db, const QString& keyFieldName, Qt::SortOrder order)
{
    TRowSourceQuery query;
    query.SelectText = db.SqlText();
    if (!db.ExistWhereSQL())
        query.SelectText += db.Params().GetWhereText();
    for (int i = 0; i < db.Params().Count(); ++i)
        query.Params.append(*db.Params().Items(i));
    query.KeyFieldName = keyFieldName;
    query.Order = order;
    db.ClearSqlTextAndParams();
    return query;
}

TPagedRowSource::TPagedRowSource(TAnyDB* db) : m_db(db) {}

QString TPagedRowSource::PageFirstParam()
{
    return kFirst;
}

QString TPagedRowSource::PageKeyParam()
{
    return kKey;
}

// The count statement may report one row more than the cap to say "more". With a cap of 5000, a
// count of 5001 gives 5000 rows, and a count of 5000 gives 5000 rows that are not marked as
// capped.
int TPagedRowSource::RowsOfCount(const TRowSourceQuery& query, int counted)
{
    return query.CountCap > 0 && counted > query.CountCap ? query.CountCap : counted;
}

// Ignores a negative count, which is what CountNow returns on failure, so the rows known so far
// stay in place. Pages already cached are kept.
void TPagedRowSource::SetCount(int counted)
{
    if (!m_open || counted < 0)
        return;
    m_rowCount = RowsOfCount(m_query, counted);
    m_countCapped = m_query.CountCap > 0 && counted > m_query.CountCap;
    m_countKnown = true;
}

// Gives -1 when the query has no CountText, the statement fails or no row comes back. The result
// is not stored; it takes effect only through SetCount.
int TPagedRowSource::CountNow()
{
    if (m_query.CountText.isEmpty())
        return -1;
    auto count = select(m_query.CountText, {});
    if (!count->Active() || count->IsEmpty())
        return -1;
    return wx::db::variantToInt(count->Record().value(0));
}

// The key bound for the first page, lying ahead of every row in list order, so that the first page
// needs no statement of its own.
QVariant TPagedRowSource::keyBeforeFirst() const
{
    return m_query.Order == Qt::DescendingOrder ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

bool TPagedRowSource::readPageAfter(const QVariant& key, int rows, std::vector<QSqlRecord>& out)
{
    // The column description is taken from the first page that answers and then kept; Reopen
    // empties it so that a changed statement is described anew.
    auto dataSet = select(m_query.PageText, {{kFirst, rows}, {kKey, key}});
    if (dataSet->Active() && m_columns.isEmpty())
        m_columns = dataSet->Columns();
    return readRows(*dataSet, out, false);
}

// A page can only be reached through the last key of the page before it, so this walks forward
// from the nearest known end key. If page 5 is wanted and the end of page 2 is known, pages 3, 4
// and 5 are read. Pages passed on the way are cached here, while the wanted one is handed to
// page(), which caches it. An empty page, or a short one before the wanted page, means the list
// ends earlier, and the result is false.
bool TPagedRowSource::fetchPageByKeys(int index, Page& target)
{
    // From the nearest page before it whose last key is known.
    int from = index - 1;
    while (from >= 0 && m_pageEndKeys.find(from) == m_pageEndKeys.end())
        --from;
    for (int p = from + 1; p <= index; ++p) {
        const QVariant after = p == 0 ? keyBeforeFirst() : m_pageEndKeys[p - 1];
        Page read;
        if (!readPageAfter(after, m_pageSize, read.Rows))
            return false;
        ++m_pagesFetched;
        if (read.Rows.empty())
            return false;
        m_pageEndKeys[p] = read.Rows.back().value(m_query.KeyFieldName);
        if (p == index) {
            target = std::move(read);
            return true;
        }
        const bool full = static_cast<int>(read.Rows.size()) == m_pageSize;
        if (m_pages.find(p) == m_pages.end()) {
            evict();
            read.LastUse = ++m_useCounter;
            m_pages.emplace(p, std::move(read));
        }
        if (!full)
            return false;
    }
    return false;
}

// Loads pages from the start until one ends at or beyond the wanted key; since the keys are
// ordered, no other page can hold it. In a descending list whose first page ends at 901, key 950
// is looked for in that page, while key 850 moves on to the next. The search stops at m_rowCount,
// so while the count is pending it covers only the rows known so far.
int TPagedRowSource::indexOfKeyByPages(const QVariant& key)
{
    const qlonglong wanted = key.toLongLong();
    const bool descending = m_query.Order == Qt::DescendingOrder;
    for (int p = 0; p * m_pageSize < m_rowCount; ++p) {
        const Page* found = page(p);
        if (!found || found->Rows.empty())
            return -1;
        const qlonglong last = found->Rows.back().value(m_query.KeyFieldName).toLongLong();
        if (descending ? wanted < last : wanted > last)
            continue;
        for (size_t i = 0; i < found->Rows.size(); ++i) {
            if (found->Rows[i].value(m_query.KeyFieldName).toLongLong() == wanted) {
                const int row = p * m_pageSize + static_cast<int>(i);
                return row < m_rowCount ? row : -1;
            }
        }
        return -1;
    }
    return -1;
}

TPagedRowSource::~TPagedRowSource() = default;

// The global database object is looked up at each call, not kept, when none was given to the
// constructor.
TAnyDB& TPagedRowSource::db() const
{
    return m_db ? *m_db : *TAnyDB::Global();
}

void TPagedRowSource::SetPageSize(int rows)
{
    m_pageSize = std::max(1, rows);
    m_pages.clear();
}

// The minimum is two because evict() always leaves room for one more page: a limit of one would
// empty the cache before each insertion, and with zero its loop would not stop at an empty cache.
void TPagedRowSource::SetMaxCachedPages(int pages)
{
    m_maxPages = std::max(2, pages);
    evict();
}

int TPagedRowSource::CachedRowCount() const
{
    int rows = 0;
    for (const auto& entry : m_pages)
        rows += static_cast<int>(entry.second.Rows.size());
    return rows;
}

QString TPagedRowSource::keyColumn() const
{
    return QStringLiteral("q.") + m_query.KeyFieldName;
}

// Reading against the list's order flips the keyword: a descending list read backwards is sorted "
// asc".
QString TPagedRowSource::direction(bool forward) const
{
    const bool ascending = (m_query.Order == Qt::AscendingOrder) == forward;
    return ascending ? QStringLiteral(" asc") : QStringLiteral(" desc");
}

// Depends on m_rowCount, so the count has to be stored before the statement text is built.
QString TPagedRowSource::orderBy(bool forward) const
{
    const QString key =
        m_rowCount <= SortedRowsAtMost ? QStringLiteral("coalesce(%1, %1)").arg(keyColumn()) : keyColumn();
    return QStringLiteral(" order by ") + key + direction(forward);
}

// The line break before the closing bracket keeps a "--" comment at the end of the statement from
// swallowing it. The alias q is the one keyColumn() relies on.
QString TPagedRowSource::wrapped(const QString& columns) const
{
    return QStringLiteral("select %1 from (\r\n%2\r\n) q").arg(columns, m_query.SelectText);
}

// Clears whatever the caller had in the database object's buffer. The returned set may be inactive
// after a failure, so callers test Active(); the error text is then already in m_lastError.
std::unique_ptr<TDataSet> TPagedRowSource::select(const QString& sql, const QList<QPair<QString, QVariant>>& paging)
{
    TAnyDB& d = db();
    d.ClearSqlTextAndParams();
    d.SetSqlText(sql);
    // Assigning the whole parameter over the new one carries along the fields that AddParam does
    // not take.
    for (const TAnyFieldParam& p : m_query.Params)
        *d.AddParam(p.ParamDirection, p.FieldName, p.ParamName, p.VariantValue) = p;
    // Value parameters: they must not turn into conditions of their own.
    for (const auto& [name, value] : paging)
        d.AddParam(TAnyParamDirection::pdIn, name, name, value);
    // Every statement here is read once from its first row to its last.
    auto dataSet = d.DoSelect_DataSetForwardOnly();
    if (!dataSet->Active())
        m_lastError = d.LastExceptionMessage;
    return dataSet;
}

bool TPagedRowSource::Open(const TRowSourceQuery& query)
{
    Close();
    m_lastError.clear();
    if (query.SelectText.trimmed().isEmpty() || !isIdentifier(query.KeyFieldName)) {
        m_lastError = QStringLiteral("列表的查询语句或关键字段无效");
        return false;
    }
    m_query = query;
    return Reopen();
}

// Needs only m_query, so it can be tried again after a failure, which leaves the source closed
// with no rows.
bool TPagedRowSource::Reopen()
{
    m_lastError.clear();
    const int shownBefore = m_open ? m_rowCount : 0;
    m_open = false;
    m_pages.clear();
    m_pageEndKeys.clear();
    m_rowCount = 0;
    m_countKnown = true;
    if (m_query.SelectText.isEmpty())
        return false;
    if (hasPageText()) {
        // The first page alone; a full one means there may be more, and
        // the list keeps the rows it showed until the count comes.
        m_columns = QSqlRecord();
        Page first;
        if (!readPageAfter(keyBeforeFirst(), m_pageSize, first.Rows))
            return false;
        if (m_columns.isEmpty())
            m_columns = DescribeColumns(m_query.SelectText, m_query.Params);
        ++m_pagesFetched;
        const int rows = static_cast<int>(first.Rows.size());
        if (rows < m_pageSize) {
            m_rowCount = rows;
            m_countCapped = false;
        } else {
            // A list that showed 700 rows and gets a full first page of 100 goes on reporting 700
            // until SetCount is called. The end key of page 0 is noted so that page 1 can be read
            // even after page 0 has left the cache.
            m_rowCount = std::max(rows, shownBefore);
            m_countKnown = false;
            m_pageEndKeys[0] = first.Rows.back().value(m_query.KeyFieldName);
        }
        first.LastUse = ++m_useCounter;
        m_pages.emplace(0, std::move(first));
        m_open = true;
        return true;
    }
    auto count = select(QStringLiteral("select count(*) from (\r\n%1\r\n) q").arg(m_query.SelectText), {});
    if (!count->Active())
        return false;
    // Must come before orderBy() below, which chooses between sorting and the index by this
    // number.
    m_rowCount = wx::db::variantToInt(count->Record().value(0));
    count.reset();

    auto first = select(wrapped(QStringLiteral("first (:%1) q.*").arg(kFirst)) + orderBy(true), {{kFirst, m_pageSize}});
    if (!first->Active())
        return false;
    m_columns = first->Columns();
    Page page;
    readRows(*first, page.Rows, false);
    ++m_pagesFetched;
    page.LastUse = ++m_useCounter;
    m_pages.emplace(0, std::move(page));
    m_open = true;
    return true;
}

void TPagedRowSource::Close()
{
    m_open = false;
    m_pages.clear();
    m_pageEndKeys.clear();
    m_rowCount = 0;
    m_countKnown = true;
    m_countCapped = false;
}

// Appends to the vector and treats an empty result as success; only an inactive set is a failure.
// Reversing turns the whole vector round, so it must be empty beforehand when `reverse` is set.
bool TPagedRowSource::readRows(TDataSet& dataSet, std::vector<QSqlRecord>& rows, bool reverse)
{
    if (!dataSet.Active())
        return false;
    if (!dataSet.IsEmpty()) {
        dataSet.First();
        do {
            rows.push_back(dataSet.Record());
        } while (dataSet.Next());
    }
    if (reverse)
        std::reverse(rows.begin(), rows.end());
    return true;
}

// Both ends of the range are included. For a descending list with keys 90 down to 41, the range is
// 41 to 90 and the rows come back from 90 down.
bool TPagedRowSource::fetchByKeyRange(const std::vector<QVariant>& keys, std::vector<QSqlRecord>& rows)
{
    if (keys.empty())
        return true;
    // Keys come in list order; the range is the same whichever way it runs.
    const bool ascending = m_query.Order == Qt::AscendingOrder;
    const QVariant low = ascending ? keys.front() : keys.back();
    const QVariant high = ascending ? keys.back() : keys.front();
    auto dataSet = select(wrapped(QStringLiteral("q.*")) + QStringLiteral(" where %1 between :%2 and :%3 order by %1%4")
                                                               .arg(keyColumn(), kKeyLow, kKeyHigh, direction(true)),
                          {{kKeyLow, low}, {kKeyHigh, high}});
    return readRows(*dataSet, rows, false);
}

bool TPagedRowSource::fetchPage(int index, Page& page)
{
    if (hasPageText())
        return fetchPageByKeys(index, page);
    // The last page may be shorter: with 1050 rows and pages of 100, page 10 starts at row 1000
    // and asks for 50 rows. Asking for a full page when reading from the end would pull in rows of
    // the page before.
    const int start = index * m_pageSize;
    const int rows = std::min(m_pageSize, m_rowCount - start);
    if (rows <= 0)
        return false;
    const QString forwardOrder = orderBy(true);
    const QString backwardOrder = orderBy(false);
    const bool ascending = m_query.Order == Qt::AscendingOrder;
    const QString after = ascending ? QStringLiteral(">") : QStringLiteral("<");
    const QString before = ascending ? QStringLiteral("<") : QStringLiteral(">");

    // Reading backwards takes only the keys (a sort of one column), then the
    // rows of that key range through the key's index.
    const auto keysBackward = [&](const QString& sql, const QList<QPair<QString, QVariant>>& params) {
        auto keySet = select(sql, params);
        std::vector<QSqlRecord> keyRows;
        if (!readRows(*keySet, keyRows, true))
            return false;
        std::vector<QVariant> keys;
        keys.reserve(keyRows.size());
        for (const QSqlRecord& r : keyRows)
            keys.push_back(r.value(0));
        keySet.reset();
        return fetchByKeyRange(keys, page.Rows);
    };

    // A cached neighbour is preferred because its key lets the statement start right there, with
    // no rows to skip. The page before comes first, since it allows reading forwards in a single
    // statement.
    const auto previous = m_pages.find(index - 1);
    const auto next = m_pages.find(index + 1);
    bool ok = false;
    if (previous != m_pages.end() && !previous->second.Rows.empty()) {
        const QVariant key = previous->second.Rows.back().value(m_query.KeyFieldName);
        auto dataSet = select(wrapped(QStringLiteral("first (:%1) q.*").arg(kFirst)) +
                                  QStringLiteral(" where %1 %2 :%3").arg(keyColumn(), after, kKey) + forwardOrder,
                              {{kFirst, rows}, {kKey, key}});
        ok = readRows(*dataSet, page.Rows, false);
    } else if (next != m_pages.end() && !next->second.Rows.empty()) {
        const QVariant key = next->second.Rows.front().value(m_query.KeyFieldName);
        ok = keysBackward(wrapped(QStringLiteral("first (:%1) %2").arg(kFirst, keyColumn())) +
                              QStringLiteral(" where %1 %2 :%3").arg(keyColumn(), before, kKey) + backwardOrder,
                          {{kFirst, rows}, {kKey, key}});
    } else if (start <= m_rowCount - start - rows) {
        auto dataSet = select(wrapped(QStringLiteral("first (:%1) skip (:%2) q.*").arg(kFirst, kSkip)) + forwardOrder,
                              {{kFirst, rows}, {kSkip, start}});
        ok = readRows(*dataSet, page.Rows, false);
    } else {
        ok = keysBackward(wrapped(QStringLiteral("first (:%1) skip (:%2) %3").arg(kFirst, kSkip, keyColumn())) +
                              backwardOrder,
                          {{kFirst, rows}, {kSkip, m_rowCount - start - rows}});
    }
    if (ok)
        ++m_pagesFetched;
    return ok;
}

// The pointer holds only until the page is evicted, so it should not be kept across another call.
// A failed fetch caches nothing, and the next request tries again.
TPagedRowSource::Page* TPagedRowSource::page(int index)
{
    auto found = m_pages.find(index);
    if (found == m_pages.end()) {
        Page fresh;
        if (!fetchPage(index, fresh))
            return nullptr;
        // Room is made before the insertion: the fresh page still has LastUse 0 and would
        // otherwise be the first to go.
        evict();
        found = m_pages.emplace(index, std::move(fresh)).first;
    }
    found->second.LastUse = ++m_useCounter;
    return &found->second;
}

// Drops the least recently used pages until one place is free, so a limit of 16 leaves at most 15
// pages here.
void TPagedRowSource::evict()
{
    while (static_cast<int>(m_pages.size()) >= m_maxPages) {
        const auto oldest = std::min_element(m_pages.begin(), m_pages.end(), [](const auto& a, const auto& b) {
            return a.second.LastUse < b.second.LastUse;
        });
        m_pages.erase(oldest);
    }
}

QSqlRecord TPagedRowSource::Row(int row)
{
    if (!m_open || row < 0 || row >= m_rowCount)
        return {};
    // With pages of 100, row 250 is offset 50 of page 2. The offset is checked as well, because a
    // page can hold fewer rows than the count promised.
    const Page* p = page(row / m_pageSize);
    const size_t offset = static_cast<size_t>(row % m_pageSize);
    if (!p || offset >= p->Rows.size())
        return {};
    return p->Rows[offset];
}

QVariant TPagedRowSource::Key(int row)
{
    return Row(row).value(m_query.KeyFieldName);
}

// The number of rows ahead of the key is its zero-based row: with keys 10, 20, 30 ascending, key
// 20 has one row before it and is row 1. The existence test comes first, since a missing key such
// as 25 would also yield a position. A position past the known row count gives -1.
int TPagedRowSource::IndexOfKey(const QVariant& key)
{
    if (!m_open || !key.isValid() || key.isNull())
        return -1;
    if (hasPageText())
        return indexOfKeyByPages(key);
    auto exists = select(wrapped(QStringLiteral("count(*)")) + QStringLiteral(" where %1 = :%2").arg(keyColumn(), kKey),
                         {{kKey, key}});
    if (!exists->Active() || wx::db::variantToInt(exists->Record().value(0)) < 1)
        return -1;
    const QString before = m_query.Order == Qt::AscendingOrder ? QStringLiteral("<") : QStringLiteral(">");
    auto position =
        select(wrapped(QStringLiteral("count(*)")) + QStringLiteral(" where %1 %2 :%3").arg(keyColumn(), before, kKey),
               {{kKey, key}});
    if (!position->Active())
        return -1;
    const int row = wx::db::variantToInt(position->Record().value(0));
    return row < m_rowCount ? row : -1;
}

// Appends to `out` and neither uses nor fills the page cache. It orders by the bare key column and
// not through orderBy(), so each batch can follow the key's index from where the last one ended.
bool TPagedRowSource::ReadRowsAfterKey(const QVariant& key, int rows, std::vector<QSqlRecord>& out)
{
    if (!m_open)
        return false;
    if (hasPageText())
        return readPageAfter(key.isValid() ? key : keyBeforeFirst(), rows, out);
    const QString after = m_query.Order == Qt::AscendingOrder ? QStringLiteral(">") : QStringLiteral("<");
    const QString order = QStringLiteral(" order by ") + keyColumn() + direction(true);
    std::unique_ptr<TDataSet> dataSet;
    if (!key.isValid())
        dataSet = select(wrapped(QStringLiteral("first (:%1) q.*").arg(kFirst)) + order, {{kFirst, rows}});
    else
        dataSet = select(wrapped(QStringLiteral("first (:%1) q.*").arg(kFirst)) +
                             QStringLiteral(" where %1 %2 :%3").arg(keyColumn(), after, kKey) + order,
                         {{kFirst, rows}, {kKey, key}});
    return readRows(*dataSet, out, false);
}

// A visitor that stops early still yields true; only a failed read yields false. Each batch is in
// memory before its rows are visited, so no result set of this source is open during the call.
bool TPagedRowSource::ForEachRow(const std::function<bool(const QSqlRecord&)>& visit, int batchRows)
{
    TRowWalker walker(*this, batchRows);
    QSqlRecord row;
    while (walker.Next(row)) {
        if (!visit(row))
            return true;
    }
    return !walker.Failed();
}

// select() binds the parameters of m_query, so the given ones are swapped in for the call and the
// whole query is put back afterwards. "first 0" yields the columns without rows.
QSqlRecord TPagedRowSource::DescribeColumns(const QString& selectText, const QList<TAnyFieldParam>& params)
{
    const TRowSourceQuery saved = m_query;
    m_query.SelectText = selectText;
    m_query.Params = params;
    auto dataSet = select(QStringLiteral("select first 0 q.* from (\r\n%1\r\n) q").arg(selectText), {});
    m_query = saved;
    return dataSet->Active() ? dataSet->Columns() : QSqlRecord();
}

QVariant TPagedRowSource::AggregateOf(Aggregate aggregate, const QString& fieldName)
{
    if (!m_open || m_columns.indexOf(fieldName) < 0 || !isIdentifier(fieldName))
        return {};
    // The order must match the Aggregate enum, whose value is the index.
    static const char* const functions[] = {"sum", "min", "max", "count"};
    const QString column =
        QStringLiteral("%1(q.%2)").arg(QLatin1String(functions[static_cast<int>(aggregate)]), fieldName);
    auto dataSet = select(wrapped(column), {});
    if (!dataSet->Active() || dataSet->IsEmpty())
        return {};
    return dataSet->Record().value(0);
}

TRowWalker::TRowWalker(TPagedRowSource& source, int batchRows) : m_source(source), m_batchRows(std::max(1, batchRows))
{
}

// The key starts out invalid, which makes the first batch begin at the first row. The source must
// stay open and outlive the walker.
bool TRowWalker::Next(QSqlRecord& row)
{
    if (m_next >= m_batch.size()) {
        if (m_end)
            return false;
        m_batch.clear();
        m_next = 0;
        if (!m_source.ReadRowsAfterKey(m_lastKey, m_batchRows, m_batch)) {
            m_failed = true;
            m_end = true;
            return false;
        }
        // A short batch is the last one and saves a further statement: 2500 rows in batches of
        // 1000 end with the third read of 500. With exactly 2000 rows a third, empty read is
        // needed to find the end.
        if (static_cast<int>(m_batch.size()) < m_batchRows)
            m_end = true;
        if (m_batch.empty())
            return false;
        m_lastKey = m_batch.back().value(m_source.Query().KeyFieldName);
    }
    row = m_batch[m_next++];
    return true;
}

#pragma once

#include "data/AnyFieldParam.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TAnyDB;
class TDataSet;

// What a list shows: a select statement without ORDER BY, the parameters of
// its conditions, the key column (unique, an identifier of the program's own)
// and the order of the rows by that key.
struct TRowSourceQuery
{
    QString SelectText;
    QList<TAnyFieldParam> Params;
    QString KeyFieldName;
    Qt::SortOrder Order = Qt::AscendingOrder;
    // A statement for one page, for a query whose count costs far more than
    // its first page (a search over every sending): the rows after the key
    // bound to PageKeyParam() in the list's order, at most PageFirstParam()
    // of them. The first page binds a key beyond every row (the highest
    // integer for a descending list, the lowest for an ascending one): the
    // key column is an integer. With it the source opens on its first page
    // and the count comes afterwards (CountText, run by the owner beside
    // the window, handed in by SetCount).
    QString PageText;
    // One row with the number of rows, at most CountCap + 1 when CountCap
    // is set: a count past the cap says "more than CountCap".
    QString CountText;
    int CountCap = 0;

    void AddWhereParam(const QString& fieldName, const QString& paramName, const QVariant& value);
    // Takes the statement and parameters the caller put into the database
    // object's buffer (the buffer is cleared). Parameters without a "where"
    // in the text get their condition appended, as the database object does.
    static TRowSourceQuery FromBuffer(TAnyDB& db, const QString& keyFieldName,
                                      Qt::SortOrder order = Qt::AscendingOrder);
};

// The rows of a query read page by page as they are needed: the row count
// comes from "select count(*)" over the same statement, a page from FIRST/SKIP
// counted from the nearer end, or from the key of a neighbouring page that is
// already cached. A query with a page statement of its own (PageText) is
// read by keys only, page after page from the first, and counted later. Only a bounded number of pages stays in memory,
// so a list of any length costs the rows on screen, not the rows of the table.
//
// Every statement runs through the database object with the query's
// parameters bound; paging values are bound as well.
class TPagedRowSource
{
public:
    explicit TPagedRowSource(TAnyDB* db = nullptr);
    ~TPagedRowSource();
    TPagedRowSource(const TPagedRowSource&) = delete;
    TPagedRowSource& operator=(const TPagedRowSource&) = delete;

    // Counts the rows and reads the column description and the first page.
    // False (closed, LastError set) when a statement fails.
    bool Open(const TRowSourceQuery& query);
    // The same query again: new count, empty cache.
    bool Reopen();
    void Close();
    bool IsOpen() const { return m_open; }
    const TRowSourceQuery& Query() const { return m_query; }
    QString LastError() const { return m_lastError; }

    int RowCount() const { return m_rowCount; }
    // False while a query with a page statement waits for its count: the
    // row count is then the rows known so far (at least the first page).
    bool IsCountKnown() const { return m_countKnown; }
    // The count was past the query's cap: the rows are the first CountCap.
    bool IsCountCapped() const { return m_countCapped; }
    // The count of such a query, as its CountText gave it (past the cap:
    // more than CountCap). The row count a list shows after it.
    static int RowsOfCount(const TRowSourceQuery& query, int counted);
    void SetCount(int counted);
    // Runs the query's CountText here, on the source's own connection.
    int CountNow();
    TAnyDB& Database() const { return db(); }
    // The parameters of the page statement.
    static QString PageFirstParam();
    static QString PageKeyParam();
    // The columns of the statement (names and types, no values).
    const QSqlRecord& Columns() const { return m_columns; }
    // The row, read with its page when it is not cached; an empty record
    // outside the rows or when the page cannot be read.
    QSqlRecord Row(int row);
    QVariant Key(int row);
    // The row holding the key; -1 when no row does.
    int IndexOfKey(const QVariant& key);

    // Visits every row in order, in batches read by key, without touching
    // the page cache; stops when the visitor returns false. False when a
    // statement fails.
    bool ForEachRow(const std::function<bool(const QSqlRecord&)>& visit, int batchRows = 1000);
    // The rows after the key in the list's order (from the first row when the
    // key is invalid), at most `rows` of them; false when the statement fails.
    bool ReadRowsAfterKey(const QVariant& key, int rows, std::vector<QSqlRecord>& out);
    // Describes the columns of a statement without reading rows.
    QSqlRecord DescribeColumns(const QString& selectText, const QList<TAnyFieldParam>& params = {});
    // sum, min, max or count of a column over all rows; invalid when the
    // statement fails.
    enum class Aggregate { Sum, Min, Max, Count };
    QVariant AggregateOf(Aggregate aggregate, const QString& fieldName);

    int PageSize() const { return m_pageSize; }
    void SetPageSize(int rows);
    int MaxCachedPages() const { return m_maxPages; }
    void SetMaxCachedPages(int pages);
    int CachedPageCount() const { return static_cast<int>(m_pages.size()); }
    int CachedRowCount() const;
    // Pages read since the source was made (statistics for tests and
    // benchmarks).
    int PagesFetched() const { return m_pagesFetched; }
    void ClearCache() { m_pages.clear(); }

private:
    struct Page
    {
        std::vector<QSqlRecord> Rows;
        std::uint64_t LastUse = 0;
    };

    TAnyDB& db() const;
    std::unique_ptr<TDataSet> select(const QString& sql, const QList<QPair<QString, QVariant>>& paging);
    QString wrapped(const QString& columns) const;
    QString keyColumn() const;
    QString direction(bool forward) const;
    // " order by" the key in the list's order (forward) or against it. The
    // engine follows an ORDER BY on a column through the column's index,
    // walking it from its end and skipping what the conditions leave out:
    // a day's sendings at the end of a million cost the whole index. A
    // counted list of at most SortedRowsAtMost rows is sorted instead (an
    // expression of the key has no index), which costs those rows alone.
    QString orderBy(bool forward) const;
    static constexpr int SortedRowsAtMost = 5000;
    Page* page(int index);
    bool fetchPage(int index, Page& page);
    bool readRows(TDataSet& dataSet, std::vector<QSqlRecord>& rows, bool reverse);
    bool fetchByKeyRange(const std::vector<QVariant>& keys, std::vector<QSqlRecord>& rows);
    bool hasPageText() const { return !m_query.PageText.isEmpty(); }
    // A page of a query with a page statement: the rows after the key.
    bool readPageAfter(const QVariant& key, int rows, std::vector<QSqlRecord>& out);
    QVariant keyBeforeFirst() const;
    // Reads the page through the keys of the pages before it.
    bool fetchPageByKeys(int index, Page& page);
    int indexOfKeyByPages(const QVariant& key);
    void evict();
    friend class TRowWalker;

    TAnyDB* m_db = nullptr;
    TRowSourceQuery m_query;
    bool m_open = false;
    int m_rowCount = 0;
    bool m_countKnown = true;
    bool m_countCapped = false;
    // The last key of each page read (a query with a page statement): the
    // next page starts after it, whether or not the page is still cached.
    std::unordered_map<int, QVariant> m_pageEndKeys;
    QSqlRecord m_columns;
    QString m_lastError;
    int m_pageSize = 100;
    int m_maxPages = 16;
    int m_pagesFetched = 0;
    std::uint64_t m_useCounter = 0;
    std::unordered_map<int, Page> m_pages;
};

// Reads every row of an open source in order, a batch at a time, for
// exports and walks over the whole list.
class TRowWalker
{
public:
    explicit TRowWalker(TPagedRowSource& source, int batchRows = 1000);
    // The next row; false at the end or when a statement failed.
    bool Next(QSqlRecord& row);
    bool Failed() const { return m_failed; }

private:
    TPagedRowSource& m_source;
    int m_batchRows;
    std::vector<QSqlRecord> m_batch;
    size_t m_next = 0;
    QVariant m_lastKey;
    bool m_end = false;
    bool m_failed = false;
};

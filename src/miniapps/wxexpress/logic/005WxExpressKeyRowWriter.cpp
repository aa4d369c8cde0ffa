/*
 * Builds and runs the insert statements for search key rows. Insert splits its rows into full
 * blocks and a remainder, prepares the statements it may need, and falls back from a refused block
 * to single rows when duplicates are to be kept. Nothing here commits or rolls back: after a
 * failure, rows already inserted remain in the caller's transaction, which has to decide about
 * them.
 */
#include "005WxExpressKeyRowWriter.h"

#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"

#include <QSqlError>
#include <QStringList>

namespace {

constexpr int kValuesPerRow = 1 + T005WxExpressTrackKeys::KeyColumns;

QString columnList()
{
    QStringList columns{QStringLiteral("TrackID")};
    for (int i = 1; i <= T005WxExpressTrackKeys::KeyColumns; ++i)
        columns << QStringLiteral("K%1").arg(i);
    return columns.join(QStringLiteral(", "));
}

// "insert into … values (?, ?, …)", or a block of RowsPerBlock such inserts
// whose values are the block's parameters. The block's body names them ": v0"
// with a blank after the colon: Qt takes ":v0" for a placeholder of its own
// and puts a "?" in its place, the engine reads both alike.
QString insertText(bool block)
{
    const QString head =
        QStringLiteral("insert into %1 (%2) values (").arg(T005WxExpressTrackKeys::TableName(), columnList());
    if (!block) {
        QStringList marks;
        for (int v = 0; v < kValuesPerRow; ++v)
            marks << QStringLiteral("?");
        return head + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    QStringList parameters;
    QString body;
    for (int r = 0; r < T005WxExpressKeyRowWriter::RowsPerBlock; ++r) {
        QStringList values;
        for (int v = 0; v < kValuesPerRow; ++v) {
            // Numbered straight through the block, row by row, in the order insertBlock binds:
            // with 17 values to a row, the second row starts at v17.
            const QString name = QStringLiteral("v%1").arg(r * kValuesPerRow + v);
            parameters << name + QStringLiteral(" integer = ?");
            values << QStringLiteral(": ") + name;
        }
        body += head + values.join(QLatin1Char(',')) + QStringLiteral(");\n");
    }
    return QStringLiteral("execute block (%1) as begin\n%2end").arg(parameters.join(QStringLiteral(", ")), body);
}

// Decided by the wording of the engine's message, in any letter case; a reason without that word
// counts as a real failure.
bool isUniqueViolation(const QString& why)
{
    return why.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
}

void bindRow(QSqlQuery& query, int first, const T005WxExpressKeyRowWriter::Row& row)
{
    // Columns beyond the row's keys are bound to a typed null each time, since the statement is
    // reused and would otherwise keep the previous row's values: three keys fill K1 to K3 and
    // empty the rest.
    static const QVariant none = QVariant(QMetaType(QMetaType::Int));
    query.bindValue(first, row.TrackID);
    for (int c = 0; c < T005WxExpressTrackKeys::KeyColumns; ++c)
        query.bindValue(first + 1 + c, c < row.Keys.size() ? QVariant(row.Keys.at(c)) : none);
}

} // namespace

T005WxExpressKeyRowWriter::T005WxExpressKeyRowWriter(QSqlDatabase db) : m_db(db), m_block(db), m_one(db) {}

bool T005WxExpressKeyRowWriter::prepare(QSqlQuery& query, bool block, QString* error)
{
    // The flag is set only on success, so a failed prepare is tried again by the next Insert.
    bool& prepared = block ? m_blockPrepared : m_onePrepared;
    if (prepared)
        return true;
    prepared = query.prepare(insertText(block));
    if (!prepared && error)
        *error = query.lastError().text();
    return prepared;
}

bool T005WxExpressKeyRowWriter::insertBlock(const Row* rows, QString* why)
{
    for (int r = 0; r < RowsPerBlock; ++r)
        bindRow(m_block, r * kValuesPerRow, rows[r]);
    if (m_block.exec())
        return true;
    *why = m_block.lastError().text();
    return false;
}

bool T005WxExpressKeyRowWriter::insertOne(const Row& row, QString* why)
{
    bindRow(m_one, 0, row);
    if (m_one.exec())
        return true;
    *why = m_one.lastError().text();
    return false;
}

bool T005WxExpressKeyRowWriter::Insert(const std::vector<Row>& rows, bool keepExisting, QString* error,
                                       std::vector<int>* passedOver)
{
    const size_t blocks = rows.size() / RowsPerBlock;
    if (blocks > 0 && !prepare(m_block, true, error))
        return false;
    // The single insert is needed for a remainder, or for retrying a refused block. Preparing it
    // before the first row goes in means a bad statement fails with nothing inserted by this call.
    if (blocks * RowsPerBlock < rows.size() || keepExisting) {
        if (!prepare(m_one, false, error))
            return false;
    }
    QString why;
    const auto fail = [&why, error] {
        if (error)
            *error = why;
        return false;
    };
    // A row stored meanwhile fails its block as a whole (the engine undoes
    // the block's other inserts): its rows are then stored one by one.
    const auto insertOneKeeping = [&](const Row& row) {
        if (insertOne(row, &why))
            return true;
        if (!keepExisting || !isUniqueViolation(why))
            return false;
        if (passedOver)
            passedOver->push_back(row.TrackID);
        return true;
    };
    // With 70 rows, two blocks take rows 0 to 63 and the last loop stores 64 to 69 singly. During
    // a block's retry, next still points at its first row.
    size_t next = 0;
    for (size_t b = 0; b < blocks; ++b, next += RowsPerBlock) {
        if (insertBlock(rows.data() + next, &why))
            continue;
        if (!keepExisting || !isUniqueViolation(why))
            return fail();
        for (int r = 0; r < RowsPerBlock; ++r) {
            if (!insertOneKeeping(rows[next + r]))
                return fail();
        }
    }
    for (; next < rows.size(); ++next) {
        if (!insertOneKeeping(rows[next]))
            return fail();
    }
    return true;
}

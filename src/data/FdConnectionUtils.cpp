/*
 * Runs SQL scripts piece by piece and answers which tables and columns exist from Firebird's own
 * system tables. A script is split first, then each piece is executed and its result ignored, and
 * one commit follows. The existence checks rest on the two listing routines, which query the
 * catalogue anew on each call, so no list is kept between calls. A failed catalogue query leaves
 * an empty list and therefore reads as "does not exist".
 */
#include "FdConnectionUtils.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString commentMark = QStringLiteral("//");

// The catalogue pads its name columns with blanks, so without the trim no name would match in a
// comparison.
QStringList readNames(QSqlQuery& query)
{
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString().trimmed().toUpper());
    return names;
}

} // namespace

QStringList TFdConnectionUtils::SplitSqlScript(const QString& script, const QString& separator)
{
    QStringList kept;
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines) {
        // The test sees the raw line: an indented "//" line passes here, is cut to its blanks
        // below and adds no text to a statement.
        if (line.isEmpty() || line.startsWith(commentMark))
            continue;
        const qsizetype comment = line.indexOf(commentMark);
        kept.append(comment >= 0 ? line.left(comment) : line);
    }
    QString text = kept.join(QLatin1Char('\n'));

    const QString semicolon = QStringLiteral(";");
    // An empty separator must not reach replace(), which would put a ";" between all characters. A
    // ";" still splits when another separator is given: with "^", "A^B;C" gives A, B and C.
    if (!separator.isEmpty() && separator != semicolon)
        text.replace(separator, semicolon, Qt::CaseSensitive);

    QStringList statements;
    const QStringList pieces = text.split(semicolon);
    for (QString piece : pieces) {
        // Removed before trimming, so that a piece holding only "?" and blanks ends up empty and
        // is dropped.
        piece.remove(QLatin1Char('?'));
        piece = piece.trimmed();
        if (!piece.isEmpty())
            statements.append(piece);
    }
    return statements;
}

bool TFdConnectionUtils::ExecSqlScript(QSqlDatabase db, const QString& script, const QString& separator)
{
    const QStringList statements = SplitSqlScript(script, separator);
    for (const QString& statement : statements)
        ExecSqlStatement(db, statement);
    // Each statement commits itself unless the caller began a transaction;
    // this commit finishes that transaction and is harmless otherwise.
    db.commit();
    return true;
}

bool TFdConnectionUtils::ExecSqlStatement(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

bool TFdConnectionUtils::ListTableNames(QSqlDatabase db, QStringList& list)
{
    list.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The flag can be NULL, and NULL = 0 is not true; without coalesce such tables would be left
    // out.
    if (!query.exec(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS"
                                   " where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by RDB$RELATION_NAME")))
        return false;
    list = readNames(query);
    return !list.isEmpty();
}

bool TFdConnectionUtils::ListTableFields(QSqlDatabase db, const QString& tableName, QStringList& list)
{
    list.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS"
                                      " where RDB$RELATION_NAME = ? order by RDB$FIELD_POSITION")))
        return false;
    // Firebird stores unquoted names in upper case, so the bound name is raised to match.
    query.addBindValue(tableName.trimmed().toUpper());
    if (!query.exec())
        return false;
    list = readNames(query);
    return !list.isEmpty();
}

bool TFdConnectionUtils::IsExistTable(QSqlDatabase db, const QString& tableName)
{
    QStringList names;
    ListTableNames(db, names);
    return names.contains(tableName.trimmed(), Qt::CaseInsensitive);
}

bool TFdConnectionUtils::IsExistTables(QSqlDatabase db, const QString& tableNames)
{
    const QStringList wanted = tableNames.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts);
    QStringList names;
    // The tables are listed once, at the first real name: "A,,B|C" costs one query, and "," costs
    // none and gives true.
    bool listed = false;
    for (const QString& name : wanted) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!listed) {
            ListTableNames(db, names);
            listed = true;
        }
        if (!names.contains(trimmed, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool TFdConnectionUtils::IsExistField(QSqlDatabase db, const QString& tableName, const QString& fieldName)
{
    // The column query alone would also find columns of system tables; this check limits the
    // answer to the user's tables.
    if (!IsExistTable(db, tableName))
        return false;
    QStringList fields;
    ListTableFields(db, tableName, fields);
    return fields.contains(fieldName.trimmed(), Qt::CaseInsensitive);
}

bool TFdConnectionUtils::IsMissingTable(QSqlDatabase db, const QString& tableName)
{
    return !IsExistTable(db, tableName);
}

// Also true when the table itself is missing or the catalogue can't be read.
bool TFdConnectionUtils::IsMissingField(QSqlDatabase db, const QString& tableName, const QString& fieldName)
{
    return !IsExistField(db, tableName, fieldName);
}

/*
 * Builds SQL in a shared buffer of text lines and a shared parameter list, then runs it through
 * one virtual call, ExecSqlText(). A caller adds parameters, and the insert, update and delete
 * methods turn them into statement text, check text lengths where they built that text from the
 * list, run it and store the row count. The base versions of the virtual methods do nothing but
 * report failure; a derived class supplies the engine. Buffer and parameters carry over from call
 * to call until cleared, so leftovers belong to the next statement. Inserts with sequence keys
 * hold both back so that a clashing key can be replaced and the row tried again.
 */
#include "AnyDB.h"

#include "settings/DayCount.h"
#include "data/AnyDBHelpers.h"
#include "data/SqlWords.h"
#include "settings/TextUtils.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// Gives a reference to the pointer, so that SetGlobal() and the destructor can write it through
// the same function that Global() reads.
TAnyDB*& globalDB()
{
    static TAnyDB* db = nullptr;
    return db;
}

// Ends each line in SqlText(); ExistWhereSQL() relies on it to recognise a condition that starts a
// line.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

TAnyDB::TAnyDB() = default;

// Withdraws the global pointer only when it is this object, so Global() never returns this one
// after its end, and destroying another instance leaves the registered one in place.
TAnyDB::~TAnyDB()
{
    if (globalDB() == this)
        globalDB() = nullptr;
}

TAnyDB* TAnyDB::Global()
{
    return globalDB();
}

// Stores the bare pointer and takes no ownership: the object registered before is not deleted, and
// null is allowed.
void TAnyDB::SetGlobal(TAnyDB* db)
{
    globalDB() = db;
}

// --- statement buffer

QString TAnyDB::SqlText() const
{
    QString text;
    for (const QString& line : FSqlLines)
        text += line + kCrLf;
    return text;
}

// The reverse of SqlText(): "a\r\nb\r\n" becomes the two lines "a" and "b". The one final line
// break is dropped first, or each round trip would add an empty line. Empty text gives no lines at
// all instead of one empty line.
void TAnyDB::SetSqlText(const QString& text)
{
    QString normalized = text;
    normalized.replace(kCrLf, QLatin1String("\n"));
    if (normalized.endsWith(QLatin1Char('\n')))
        normalized.chop(1);
    FSqlLines = normalized.isEmpty() ? QStringList() : normalized.split(QLatin1Char('\n'));
}

void TAnyDB::AddSqlText(const QString& sql)
{
    FSqlLines.append(sql);
}

// Turns "Name=#39A#39" into "Name='A'". Text that must keep a literal "#39" has to go through
// AddSqlText(), which stores it unchanged.
void TAnyDB::SqlNewLine(const QString& sql)
{
    QString line = sql;
    line.replace(QLatin1String("#39"), QLatin1String("'"));
    FSqlLines.append(line);
}

void TAnyDB::NewSqlLineWithBracket(const QString& sql)
{
    if (!sql.isEmpty())
        SqlNewLine(QLatin1Char('(') + sql + QLatin1Char(')'));
}

// Adds one bracketed group of "contains" conditions joined by "or", one per field, and binds the
// key to each. Field names may be separated by "," or "|"; blanks and repeats are dropped
// regardless of case. With no field left, neither text nor parameters are added.
void TAnyDB::AddSQLText_Likes(const QString& pre, const QString& fieldNames, const QString& key)
{
    // A single "%" at each end is removed because the wildcards are put back below. Upper case
    // matches the Upper() around the column. An empty key ends up as "%%", which matches any text
    // that is not null.
    QString k = key.trimmed();
    if (k.startsWith(QLatin1Char('%')))
        k.remove(0, 1);
    if (k.endsWith(QLatin1Char('%')))
        k.chop(1);
    k = k.trimmed().toUpper();

    QStringList fields;
    for (const QString& part :
         QString(fieldNames).replace(QLatin1Char('|'), QLatin1Char(',')).split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !fields.contains(name, Qt::CaseInsensitive))
            fields.append(name);
    }
    if (fields.isEmpty())
        return;

    QStringList conditions;
    for (int i = 0; i < fields.size(); ++i)
        conditions.append(QStringLiteral("(Upper(%1) Like :Key%2)").arg(fields.at(i)).arg(i));
    // With pre "where" the line starts with " where (", which ExistWhereSQL() recognises. That
    // keeps appendWhereIfMissing() from writing a second condition out of the parameters added
    // below.
    QString line = QLatin1Char('(') + conditions.join(QLatin1String(" or ")) + QLatin1Char(')');
    if (!pre.isEmpty())
        line = QLatin1Char(' ') + pre + QLatin1Char(' ') + line;
    SqlNewLine(line);

    // The numbers must run as in the loop above, so that Key0 holds the value for the first field
    // and so on.
    for (int i = 0; i < fields.size(); ++i) {
        QString value = k;
        // The two wildcards count towards the column's length: for length 10, a key of 12
        // characters is cut to 8, and "%" on both sides makes 10. A length of 0 or less means no
        // limit is applied.
        const int length = FVarcharFieldList.GetFieldLength(fields.at(i));
        if (length > 0 && value.size() > length - 2)
            value = value.left(std::max(0, length - 2));
        AddWhereParam(fields.at(i), QStringLiteral("Key%1").arg(i), QLatin1Char('%') + value + QLatin1Char('%'));
    }
}

void TAnyDB::AddSQLText_And_Likes(const QString& fieldNames, const QString& key)
{
    AddSQLText_Likes(QStringLiteral("and"), fieldNames, key);
}

void TAnyDB::AddSQLText_Or_Likes(const QString& fieldNames, const QString& key)
{
    AddSQLText_Likes(QStringLiteral("or"), fieldNames, key);
}

void TAnyDB::AddSQLText_Where_Likes(const QString& fieldNames, const QString& key)
{
    AddSQLText_Likes(QStringLiteral("where"), fieldNames, key);
}

// Keeps the parameters, so another text can be run with the same values.
void TAnyDB::ClearSqlText()
{
    FSqlLines.clear();
}

void TAnyDB::ClearSqlTextAndParams()
{
    FSqlLines.clear();
    FAnyFieldParamList.Clear();
}

void TAnyDB::ClearAll()
{
    ClearSqlTextAndParams();
    FMemberList.clear();
}

// Needs a blank after the word, and before it either a blank or the end of the previous line.
bool TAnyDB::ExistWhereSQL() const
{
    const QString text = SqlText();
    return text.contains(QLatin1String(" where "), Qt::CaseInsensitive) ||
           text.contains(kCrLf + QStringLiteral("where "), Qt::CaseInsensitive);
}

// The buffer must begin with the verb itself, without a blank before it, for DoDelete() to leave
// the text as it is.
bool TAnyDB::ExistDeleteSQL() const
{
    return SqlText().startsWith(QLatin1String("delete"), Qt::CaseInsensitive);
}

bool TAnyDB::ExistInsertSQL() const
{
    return SqlText().startsWith(QLatin1String("insert"), Qt::CaseInsensitive);
}

bool TAnyDB::ExistUpdateSQL() const
{
    return SqlText().startsWith(QLatin1String("update"), Qt::CaseInsensitive);
}

bool TAnyDB::CheckSQL_UpdateDeleteExistWhere(QString* reason) const
{
    // The statement as the engine reads it: a leading blank or comment does
    // not hide an UPDATE or DELETE, and a "where" in a comment or a literal
    // is no condition.
    const wx::sql::TStatementWords words(SqlText());
    const bool isUpdate = words.First() == QLatin1String("update");
    const bool isDelete = words.First() == QLatin1String("delete");
    // Statements other than UPDATE and DELETE pass, with or without a condition.
    if ((!isUpdate && !isDelete) || words.Has(QStringLiteral("where")))
        return true;
    if (reason)
        *reason = isUpdate ? QStringLiteral("Update语句中Where条件不能为空")
                           : QStringLiteral("Delete语句中Where条件不能为空");
    return false;
}

// --- parameters

TAnyFieldParam* TAnyDB::AddParam(TAnyParamDirection direction, const QString& fieldName, const QString& paramName,
                                 const QVariant& value)
{
    // Reuses the entry with the same name and direction, so setting a value twice replaces it. The
    // same name may still stand once as an input and once as a condition.
    TAnyFieldParam* param = FAnyFieldParamList.FindParam(paramName, direction);
    if (!param)
        param = FAnyFieldParamList.Add();
    param->FieldName = fieldName;
    param->ParamName = paramName;
    param->ParamDirection = direction;
    // Set again even on a reused entry, which may have been added as a memo or stream.
    param->ParamValueType = TAnyParamValueType::vtVariant;
    param->VariantValue = value;
    return param;
}

void TAnyDB::AddInParam(const QString& fieldName, const QVariant& value)
{
    AddParam(TAnyParamDirection::pdIn, fieldName, fieldName, value);
}

void TAnyDB::AddInParam(const QString& fieldName, const QString& s, int limitedLength)
{
    AddInParam(fieldName, QVariant(wx::leftCodePoints(s, limitedLength)));
}

// Appends without looking for an earlier entry, as do AddInParam_Stream() and AddWhereParam();
// calling it twice for a field leaves two entries.
void TAnyDB::AddInParam_Memo(const QString& fieldName, const QString& s)
{
    FAnyFieldParamList.Add(TAnyParamDirection::pdIn, fieldName, fieldName, TAnyParamValueType::vtMemo)->MemoValue = s;
}

void TAnyDB::AddInParam_Stream(const QString& fieldName, const QByteArray& bytes)
{
    FAnyFieldParamList.Add(TAnyParamDirection::pdIn, fieldName, fieldName, TAnyParamValueType::vtStream)->StreamValue =
        bytes;
}

void TAnyDB::AddWhereParam(const QString& fieldName, const QVariant& value)
{
    AddWhereParam(fieldName, fieldName, value);
}

void TAnyDB::AddWhereParam(const QString& fieldName, const QString& paramName, const QVariant& value)
{
    FAnyFieldParamList.Add(TAnyParamDirection::pdWhere, fieldName, paramName, TAnyParamValueType::vtVariant)
        ->VariantValue = value;
}

bool TAnyDB::DeleteParam(const QString& paramName)
{
    return FAnyFieldParamList.DeleteParam(paramName);
}

int TAnyDB::InParamsCount() const
{
    int count = 0;
    for (int i = 0; i < FAnyFieldParamList.Count(); ++i) {
        if (FAnyFieldParamList.Items(i)->ParamDirection == TAnyParamDirection::pdIn)
            ++count;
    }
    return count;
}

// --- executing

void TAnyDB::resetCounters()
{
    LastInsertRowCount = -1;
    LastUpdateRowCount = -1;
    LastDeleteRowCount = -1;
    LastExceptionMessage.clear();
}

// Writes the condition from the parameter list unless the text already has one. Where parameters
// then serve just as values for the placeholders in that text.
void TAnyDB::appendWhereIfMissing()
{
    if (ExistWhereSQL())
        return;
    const QString where = FAnyFieldParamList.GetWhereText();
    if (!where.isEmpty())
        AddSqlText(where);
}

void TAnyDB::clearAfter(bool clear)
{
    if (clear)
        ClearSqlTextAndParams();
}

// Without an engine each run counts as failed: -1 is what DoInsert(), DoUpdate() and DoDelete()
// take for an error. The buffer is left alone whatever the flag says.
int TAnyDB::ExecSqlText(bool)
{
    resetCounters();
    return -1;
}

QVariant TAnyDB::SelectFirstValue(bool)
{
    resetCounters();
    return -1;
}

std::unique_ptr<TDataSet> TAnyDB::OpenSqlQuery(bool, bool)
{
    resetCounters();
    return std::make_unique<TDataSet>();
}

bool TAnyDB::OpenDataSetOnBuffer(TDataSet&)
{
    return false;
}

// No value means the statement failed; a null read from the database would be a QVariant inside
// the optional.
std::optional<QVariant> TAnyDB::RunScalar(const QString&, const QVariantMap&)
{
    return std::nullopt;
}

// Passing a text drops the parameters added so far. A statement that needs them must be put in the
// buffer first and run with an empty argument. The result is false for 0 rows as well as for an
// error.
bool TAnyDB::DoExecNonQuery(const QString& sql)
{
    if (!sql.isEmpty()) {
        ClearSqlTextAndParams();
        AddSqlText(sql);
    }
    return ExecSqlText(true) > 0;
}

bool TAnyDB::DoInsert()
{
    const int rows = ExecSqlText(true);
    // Assigned after the run, because running resets the counters.
    LastInsertRowCount = rows;
    return rows > 0;
}

bool TAnyDB::textsFitColumns(const QString& tableName, bool clearOnRefusal)
{
    const QString error = overlongTextError(tableName);
    if (error.isEmpty())
        return true;
    // Must come before the message is set, since it clears LastExceptionMessage.
    resetCounters();
    LastExceptionMessage = error;
    clearAfter(clearOnRefusal);
    return false;
}

bool TAnyDB::DoInsert(const QString& tableName)
{
    if (!tableName.isEmpty()) {
        SetSqlText(FAnyFieldParamList.GetInsertText(tableName));
        if (!textsFitColumns(tableName, true))
            return false;
    }
    return DoInsert();
}

// Leaves buffer and parameters in place, after a refusal too, so the caller can change the key and
// insert again; the caller also has to clear them.
bool TAnyDB::DoInsertHoldSQL(const QString& tableName)
{
    SetSqlText(FAnyFieldParamList.GetInsertText(tableName));
    if (!textsFitColumns(tableName, false))
        return false;
    const int rows = ExecSqlText(false);
    LastInsertRowCount = rows;
    return rows > 0;
}

// Takes the highest next key over all the tables: with 8 for the main table and 5 and 12 for the
// others, the row gets 12.
int TAnyDB::DoInsert_ReturnNewNextID(const QString& tableName, const QString& keyFieldName,
                                     const QString& otherTableNames)
{
    int id = GetNextKeyID(tableName, keyFieldName);
    for (const QString& other : wx::db::splitNames(otherTableNames, QStringLiteral(","))) {
        const int next = GetNextKeyID(other, keyFieldName);
        if (next >= id)
            id = next;
    }
    // Repeats until nothing is deleted, because the list can hold the key's name more than once
    // and the new key must be its one value.
    while (DeleteParam(keyFieldName)) {
    }
    AddInParam(keyFieldName, id);
    const bool ok = DoInsertHoldSQL(tableName);
    ClearSqlTextAndParams();
    return ok ? id : 0;
}

// If the sequence stands at 3 and the table's highest key is 10, key 4 clashes, the sequence is
// raised to 10 and the second attempt inserts 11. There are at most five attempts.
int TAnyDB::DoInsert_ReturnSequenceID(const QString& tableName, const QString& keyFieldName,
                                      const QString& sequenceName)
{
    // Names are the program's own constants, never user input.
    const QString nextKey = QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(sequenceName);
    constexpr int kAttempts = 5;
    bool ok = false;
    int id = 0;
    for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
        m_lastScalarError.clear();
        const std::optional<QVariant> next = RunScalar(nextKey, {});
        // Keys are handed out as int and 0 means failure, so a null, zero, negative or larger
        // value is refused before anything is inserted.
        if (!next || next->toLongLong() <= 0 || next->toLongLong() > std::numeric_limits<int>::max()) {
            resetCounters();
            LastExceptionMessage = QStringLiteral("无法从序列 %1 取得新的编号").arg(sequenceName);
            if (!next)
                LastExceptionMessage += QStringLiteral("：") + m_lastScalarError;
            break;
        }
        id = next->toInt();
        while (DeleteParam(keyFieldName)) {
        }
        AddInParam(keyFieldName, id);
        ok = DoInsertHoldSQL(tableName);
        // Another error than a duplicate key would come back with a new key too, so it ends the
        // loop at once.
        if (!ok && (!IsDuplicateKeyError(LastExceptionMessage) ||
                    !RaiseSequenceToMaxKey(sequenceName, tableName, keyFieldName)))
            break;
    }
    ClearSqlTextAndParams();
    return ok ? id : 0;
}

int TAnyDB::DoInsert_ReturnSequenceIDAhead(const QString& tableName, const QString& keyFieldName,
                                           const QString& sequenceName, int keysAhead)
{
    constexpr int kAttempts = 5;
    bool ok = false;
    qint64 id = 0;
    for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
        // A fresh KeysAhead has Next 1 above Last 0, so the first call fetches a block; so does a
        // change of sequence.
        if (m_keysAhead.Sequence != sequenceName || m_keysAhead.Next > m_keysAhead.Last) {
            // gen_id(G, n) adds n atomically and returns the last key of the block.
            const int count = std::max(1, keysAhead);
            m_lastScalarError.clear();
            const std::optional<QVariant> last =
                RunScalar(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(sequenceName).arg(count), {});
            if (!last || last->toLongLong() - count + 1 <= 0 || last->toLongLong() > std::numeric_limits<int>::max()) {
                EndInsertRun();
                resetCounters();
                LastExceptionMessage = QStringLiteral("无法从序列 %1 取得新的编号").arg(sequenceName);
                if (!last)
                    LastExceptionMessage += QStringLiteral("：") + m_lastScalarError;
                break;
            }
            // With count 50 and an answer of 150, the block runs from 101 to 150.
            m_keysAhead = KeysAhead{sequenceName, last->toLongLong() - count + 1, last->toLongLong()};
        }
        // The key is used up before the insert runs, so a failed row never hands it to the next
        // one.
        id = m_keysAhead.Next++;
        while (DeleteParam(keyFieldName)) {
        }
        AddInParam(keyFieldName, static_cast<int>(id));
        ok = DoInsertKeepingStatement(tableName);
        if (ok)
            break;
        if (!IsDuplicateKeyError(LastExceptionMessage))
            break;
        // A key that exists (rows stored without the sequence): the keys
        // taken ahead may all exist, new ones are taken above the highest.
        m_keysAhead = KeysAhead();
        if (!RaiseSequenceToMaxKey(sequenceName, tableName, keyFieldName))
            break;
    }
    ClearSqlTextAndParams();
    return ok ? static_cast<int>(id) : 0;
}

// Recognises Firebird's message text. A clash on another unique column reads the same, so the
// sequence inserts retry that as well.
bool TAnyDB::IsDuplicateKeyError(const QString& errorText)
{
    return errorText.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive);
}

// Adds the difference between highest key and sequence, but at least 0: 10 against 4 adds 6, while
// 10 against 12 adds nothing. An empty table counts as 0.
bool TAnyDB::RaiseSequenceToMaxKey(const QString& sequenceName, const QString& tableName, const QString& keyFieldName)
{
    // gen_id adds atomically: two desks raising at once only leave a gap.
    const QString sql = QStringLiteral("select gen_id(%1, maxvalue(0, coalesce((select max(%3) from %2), 0)"
                                       " - gen_id(%1, 0))) from RDB$DATABASE")
                            .arg(sequenceName, tableName, keyFieldName);
    return RunScalar(sql, {}).has_value();
}

// An update that finds no row succeeds, unlike an insert; whether a row was changed is told by
// LastUpdateRowCount.
bool TAnyDB::DoUpdate()
{
    appendWhereIfMissing();
    const int rows = ExecSqlText(true);
    LastUpdateRowCount = rows;
    return rows >= 0;
}

// An UPDATE already in the buffer takes precedence: the table name is then ignored and no length
// check is made.
bool TAnyDB::DoUpdate(const QString& tableName)
{
    if (!ExistUpdateSQL() && !tableName.isEmpty()) {
        SetSqlText(FAnyFieldParamList.GetUpdateText(tableName));
        if (!textsFitColumns(tableName, true))
            return false;
    }
    return DoUpdate();
}

bool TAnyDB::DoUpdate(const QString& tableName, const QString& keyParamName, const QVariant& keyParamValue)
{
    if (!ExistUpdateSQL() && !tableName.isEmpty()) {
        SetSqlText(FAnyFieldParamList.GetUpdateText(tableName));
        if (!textsFitColumns(tableName, true))
            return false;
    }
    // Added after the length check, because a refusal clears the list and a parameter added before
    // returning would stay for the next statement. When the buffered UPDATE has its own condition,
    // that text must name this parameter.
    AddWhereParam(keyParamName, keyParamValue);
    return DoUpdate();
}

bool TAnyDB::DoDelete()
{
    LastDeleteRowCount = -1;
    // The buffer may hold just a table name, with or without a condition: "Orders where ID=:ID"
    // becomes "delete from Orders where ID=:ID".
    if (!ExistDeleteSQL())
        SetSqlText(QStringLiteral("delete from ") + SqlText() + QLatin1Char(' '));
    appendWhereIfMissing();
    const int rows = ExecSqlText(true);
    LastDeleteRowCount = rows;
    return rows >= 0;
}

// The argument may also be a complete statement, recognised by its beginning with "delete"; an
// empty one leaves the buffer to DoDelete().
bool TAnyDB::DoDelete(const QString& tableName)
{
    if (!tableName.isEmpty()) {
        SetSqlText(tableName.startsWith(QLatin1String("delete"), Qt::CaseInsensitive)
                       ? tableName
                       : QStringLiteral("delete from %1 ").arg(tableName));
    }
    return DoDelete();
}

bool TAnyDB::DoDelete(const QString& tableName, const QString& keyParamName, const QVariant& keyParamValue)
{
    if (!tableName.isEmpty()) {
        SetSqlText(tableName.startsWith(QLatin1String("delete"), Qt::CaseInsensitive)
                       ? tableName
                       : QStringLiteral("delete from %1 ").arg(tableName));
    }
    AddWhereParam(keyParamName, keyParamValue);
    return DoDelete();
}

bool TAnyDB::DoDeleteAllRecords(const QString& tableName)
{
    // The condition that is true for each row stops leftover where parameters from narrowing the
    // delete, and satisfies CheckSQL_UpdateDeleteExistWhere().
    SetSqlText(QStringLiteral("delete from %1 where 1=1").arg(tableName));
    return DoDelete();
}

// --- connection

bool TAnyDB::OpenConnection()
{
    return false;
}

bool TAnyDB::ReopenConnection()
{
    // The result of closing is ignored; opening alone decides what is returned.
    CloseConnection();
    return OpenConnection();
}

bool TAnyDB::EndTrans(bool isCommit)
{
    // After a rollback, true means that the rollback worked, not that changes were stored.
    return isCommit ? CommitTrans() : RollbackTrans();
}

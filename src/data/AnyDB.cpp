#include "AnyDB.h"

#include "data/DayCount.h"

#include <QRegularExpression>

namespace {

TAnyDB*& globalDB()
{
    static TAnyDB* db = nullptr;
    return db;
}

TAnyDB::MessageSink& messageSink()
{
    static TAnyDB::MessageSink sink;
    return sink;
}

const QString kCrLf = QStringLiteral("\r\n");

// Cuts a text to its first n characters (code points, as the database counts
// them), never splitting a surrogate pair.
QString leftCodePoints(const QString& text, int n)
{
    qsizetype units = 0;
    int points = 0;
    while (units < text.size() && points < n) {
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
        ++points;
    }
    return text.left(units);
}

QStringList splitNames(QString names, const QString& separators)
{
    for (const QChar c : separators)
        names.replace(c, QLatin1Char('|'));
    QStringList result;
    for (const QString& part : names.split(QLatin1Char('|'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

int variantToInt(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<int>(d) : 0;
}

QString pad4(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace

TAnyDB::TAnyDB() = default;

TAnyDB::~TAnyDB()
{
    if (globalDB() == this)
        globalDB() = nullptr;
}

TAnyDB* TAnyDB::Global()
{
    return globalDB();
}

void TAnyDB::SetGlobal(TAnyDB* db)
{
    globalDB() = db;
}

void TAnyDB::SetMessageSink(MessageSink sink)
{
    messageSink() = std::move(sink);
}

void TAnyDB::ShowMessage(const QString& text, const QString& caption, int flag)
{
    if (messageSink())
        messageSink()(text, caption, flag);
}

// --- statement buffer

QString TAnyDB::SqlText() const
{
    QString text;
    for (const QString& line : FSqlLines)
        text += line + kCrLf;
    return text;
}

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

void TAnyDB::AddSQLText_Likes(const QString& pre, const QString& fieldNames, const QString& key)
{
    QString k = key.trimmed();
    if (k.startsWith(QLatin1Char('%')))
        k.remove(0, 1);
    if (k.endsWith(QLatin1Char('%')))
        k.chop(1);
    k = k.trimmed().toUpper();

    QStringList fields;
    for (const QString& part : QString(fieldNames).replace(QLatin1Char('|'), QLatin1Char(',')).split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !fields.contains(name, Qt::CaseInsensitive))
            fields.append(name);
    }
    if (fields.isEmpty())
        return;

    QStringList conditions;
    for (int i = 0; i < fields.size(); ++i)
        conditions.append(QStringLiteral("(Upper(%1) Like :Key%2)").arg(fields.at(i)).arg(i));
    QString line = QLatin1Char('(') + conditions.join(QLatin1String(" or ")) + QLatin1Char(')');
    if (!pre.isEmpty())
        line = QLatin1Char(' ') + pre + QLatin1Char(' ') + line;
    SqlNewLine(line);

    for (int i = 0; i < fields.size(); ++i) {
        QString value = k;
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

bool TAnyDB::ExistWhereSQL() const
{
    const QString text = SqlText();
    return text.contains(QLatin1String(" where "), Qt::CaseInsensitive) ||
           text.contains(kCrLf + QStringLiteral("where "), Qt::CaseInsensitive);
}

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

bool TAnyDB::CheckSQL_UpdateDeleteExistWhere(bool showErrorBox)
{
    const bool isUpdate = ExistUpdateSQL();
    const bool isDelete = ExistDeleteSQL();
    if ((!isUpdate && !isDelete) || ExistWhereSQL())
        return true;
    if (showErrorBox) {
        ShowMessage(isUpdate ? QStringLiteral("Update语句中Where条件不能为空") : QStringLiteral("Delete语句中Where条件不能为空"),
                    QString(), 16);
    }
    return false;
}

// --- parameters

TAnyFieldParam* TAnyDB::AddParam(TAnyParamDirection direction, const QString& fieldName, const QString& paramName,
                                 const QVariant& value)
{
    TAnyFieldParam* param = FAnyFieldParamList.FindParam(paramName, direction);
    if (!param)
        param = FAnyFieldParamList.Add();
    param->FieldName = fieldName;
    param->ParamName = paramName;
    param->ParamDirection = direction;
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
    AddInParam(fieldName, QVariant(leftCodePoints(s, limitedLength)));
}

void TAnyDB::AddInParam_Memo(const QString& fieldName, const QString& s)
{
    TAnyFieldParam* param = FAnyFieldParamList.Add();
    param->FieldName = fieldName;
    param->ParamName = fieldName;
    param->ParamDirection = TAnyParamDirection::pdIn;
    param->ParamValueType = TAnyParamValueType::vtMemo;
    param->MemoValue = s;
}

void TAnyDB::AddInParam_Stream(const QString& fieldName, const QByteArray& bytes)
{
    TAnyFieldParam* param = FAnyFieldParamList.Add();
    param->FieldName = fieldName;
    param->ParamName = fieldName;
    param->ParamDirection = TAnyParamDirection::pdIn;
    param->ParamValueType = TAnyParamValueType::vtStream;
    param->StreamValue = bytes;
}

void TAnyDB::AddWhereParam(const QString& fieldName, const QVariant& value)
{
    AddWhereParam(fieldName, fieldName, value);
}

void TAnyDB::AddWhereParam(const QString& fieldName, const QString& paramName, const QVariant& value)
{
    TAnyFieldParam* param = FAnyFieldParamList.Add();
    param->FieldName = fieldName;
    param->ParamName = paramName;
    param->ParamDirection = TAnyParamDirection::pdWhere;
    param->ParamValueType = TAnyParamValueType::vtVariant;
    param->VariantValue = value;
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

std::unique_ptr<TDataSet> TAnyDB::OpenSqlQuery(bool)
{
    resetCounters();
    return std::make_unique<TDataSet>();
}

bool TAnyDB::OpenDataSetOnBuffer(TDataSet&)
{
    return false;
}

std::optional<QVariant> TAnyDB::RunScalar(const QString&, const QVariantMap&)
{
    return std::nullopt;
}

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
    LastInsertRowCount = rows;
    return rows > 0;
}

bool TAnyDB::DoInsert(const QString& tableName)
{
    if (!tableName.isEmpty()) {
        SetSqlText(FAnyFieldParamList.GetInsertText(tableName));
        cutStringsToColumnLengths(tableName);
    }
    return DoInsert();
}

bool TAnyDB::DoInsertHoldSQL(const QString& tableName)
{
    SetSqlText(FAnyFieldParamList.GetInsertText(tableName));
    cutStringsToColumnLengths(tableName);
    const int rows = ExecSqlText(false);
    LastInsertRowCount = rows;
    return rows > 0;
}

int TAnyDB::DoInsert_ReturnNewNextID(const QString& tableName, const QString& keyFieldName,
                                     const QString& otherTableNames)
{
    int id = GetNextKeyID(tableName, keyFieldName);
    for (const QString& other : splitNames(otherTableNames, QStringLiteral(","))) {
        const int next = GetNextKeyID(other, keyFieldName);
        if (next >= id)
            id = next;
    }
    while (DeleteParam(keyFieldName)) {
    }
    AddInParam(keyFieldName, id);
    const bool ok = DoInsertHoldSQL(tableName);
    ClearSqlTextAndParams();
    return ok ? id : 0;
}

bool TAnyDB::DoUpdate()
{
    appendWhereIfMissing();
    const int rows = ExecSqlText(true);
    LastUpdateRowCount = rows;
    return rows >= 0;
}

bool TAnyDB::DoUpdate(const QString& tableName)
{
    if (!ExistUpdateSQL() && !tableName.isEmpty()) {
        SetSqlText(FAnyFieldParamList.GetUpdateText(tableName));
        cutStringsToColumnLengths(tableName);
    }
    return DoUpdate();
}

bool TAnyDB::DoUpdate(const QString& tableName, const QString& keyParamName, const QVariant& keyParamValue)
{
    if (!ExistUpdateSQL() && !tableName.isEmpty()) {
        SetSqlText(FAnyFieldParamList.GetUpdateText(tableName));
        cutStringsToColumnLengths(tableName);
    }
    AddWhereParam(keyParamName, keyParamValue);
    return DoUpdate();
}

bool TAnyDB::DoDelete()
{
    LastDeleteRowCount = -1;
    if (!ExistDeleteSQL())
        SetSqlText(QStringLiteral("delete from ") + SqlText() + QLatin1Char(' '));
    appendWhereIfMissing();
    const int rows = ExecSqlText(true);
    LastDeleteRowCount = rows;
    return rows >= 0;
}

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
    SetSqlText(QStringLiteral("delete from %1 where 1=1").arg(tableName));
    return DoDelete();
}

// --- reading

std::unique_ptr<TDataSet> TAnyDB::DoSelect_DataSet(const QString& sql)
{
    if (!sql.isEmpty())
        SetSqlText(sql);
    appendWhereIfMissing();
    return OpenSqlQuery(true);
}

std::unique_ptr<TDataSet> TAnyDB::DoSelect_DataSet(const QString& sql, const QString& keyParamName,
                                                   const QVariant& keyParamValue)
{
    AddWhereParam(keyParamName, keyParamValue);
    return DoSelect_DataSet(sql);
}

QVariant TAnyDB::DoSelect_Scalar(const QString& sql)
{
    if (!sql.isEmpty())
        SetSqlText(sql);
    appendWhereIfMissing();
    return SelectFirstValue(true);
}

QVariant TAnyDB::DoSelect_Scalar(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue)
{
    AddWhereParam(keyParamName, keyParamValue);
    return DoSelect_Scalar(sql);
}

namespace {

double toDouble(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return wx::zeroDateTime();
    if (v.canConvert<QDateTime>()) {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            return dt;
    }
    return wx::zeroDateTime();
}

QString toText(const QVariant& v)
{
    return (v.isNull() || !v.isValid()) ? QString() : v.toString();
}

} // namespace

int TAnyDB::DoSelect_ScalarInt(const QString& sql)
{
    return variantToInt(DoSelect_Scalar(sql));
}

int TAnyDB::DoSelect_ScalarInt(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue)
{
    return variantToInt(DoSelect_Scalar(sql, keyParamName, keyParamValue));
}

double TAnyDB::DoSelect_ScalarFloat(const QString& sql)
{
    return toDouble(DoSelect_Scalar(sql));
}

double TAnyDB::DoSelect_ScalarFloat(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue)
{
    return toDouble(DoSelect_Scalar(sql, keyParamName, keyParamValue));
}

QDateTime TAnyDB::DoSelect_ScalarDateTime(const QString& sql)
{
    return toDateTime(DoSelect_Scalar(sql));
}

QDateTime TAnyDB::DoSelect_ScalarDateTime(const QString& sql, const QString& keyParamName,
                                          const QVariant& keyParamValue)
{
    return toDateTime(DoSelect_Scalar(sql, keyParamName, keyParamValue));
}

QString TAnyDB::DoSelect_ScalarStr(const QString& sql)
{
    return toText(DoSelect_Scalar(sql));
}

QString TAnyDB::DoSelect_ScalarStr(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue)
{
    return toText(DoSelect_Scalar(sql, keyParamName, keyParamValue));
}

namespace {

bool firstRowValues(std::unique_ptr<TDataSet> ds, std::initializer_list<QVariant*> targets)
{
    if (!ds || ds->IsEmpty())
        return false;
    const QSqlRecord record = ds->Record();
    int i = 0;
    for (QVariant* target : targets) {
        if (i < record.count())
            *target = record.value(i);
        ++i;
    }
    return true;
}

} // namespace

bool TAnyDB::DoSelect_ScalarVariant(QVariant& v1)
{
    return firstRowValues(DoSelect_DataSet(), {&v1});
}

bool TAnyDB::DoSelect_ScalarVariant(QVariant& v1, QVariant& v2)
{
    return firstRowValues(DoSelect_DataSet(), {&v1, &v2});
}

bool TAnyDB::DoSelect_ScalarVariant(QVariant& v1, QVariant& v2, QVariant& v3)
{
    return firstRowValues(DoSelect_DataSet(), {&v1, &v2, &v3});
}

bool TAnyDB::DoSelect_ScalarVariant(QVariant& v1, QVariant& v2, QVariant& v3, QVariant& v4)
{
    return firstRowValues(DoSelect_DataSet(), {&v1, &v2, &v3, &v4});
}

bool TAnyDB::DoSelect_ExistRecord(const QString& tableName, const QString& fieldName, const QVariant& value)
{
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select * from %1 ").arg(tableName));
    AddWhereParam(fieldName, value);
    const auto ds = DoSelect_DataSet();
    return ds->Active() && !ds->IsEmpty();
}

bool TAnyDB::IsExistRecord_ByFieldNameValue(const QString& tableName, const QString& fieldName, const QVariant& value)
{
    AddSqlText(QStringLiteral("select count(*) from %1").arg(tableName));
    AddWhereParam(fieldName, value);
    return DoSelect_ScalarInt() > 0;
}

bool TAnyDB::IsExistFieldValue(const QString& tableName, const QString& fieldName, const QVariant& value)
{
    return IsExistRecord_ByFieldNameValue(tableName, fieldName, value);
}

int TAnyDB::GetRecordCount_ByForeignID(const QString& tableName, const QString& foreignFieldName, int foreignID)
{
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select count(*) from %1 where %2=:AForeignID").arg(tableName, foreignFieldName));
    AddWhereParam(foreignFieldName, QStringLiteral("AForeignID"), foreignID);
    return DoSelect_ScalarInt();
}

int TAnyDB::GetRecordCount_ByTableName(const QString& tableName, const QString& fieldName, int n, int)
{
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select count(*) from %1 where %2=:N").arg(tableName, fieldName));
    AddWhereParam(fieldName, QStringLiteral("N"), n);
    return DoSelect_ScalarInt();
}

int TAnyDB::GetRecordCount_ByTableName(const QString& tableName, int defWhenError)
{
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select count(*) from %1 ").arg(tableName));
    const QVariant value = DoSelect_Scalar();
    return LastExceptionMessage.isEmpty() ? variantToInt(value) : defWhenError;
}

namespace {

template <class Fn>
void forEachRow(TDataSet& ds, Fn fn)
{
    if (ds.IsEmpty())
        return;
    ds.First();
    do {
        fn(ds.Record());
    } while (ds.Next());
}

} // namespace

int TAnyDB::DoSelect_Strings(const QString& sql, QStringList& ss)
{
    ss.clear();
    auto ds = DoSelect_DataSet(sql);
    forEachRow(*ds, [&](const QSqlRecord& r) { ss.append(toText(r.value(0))); });
    return static_cast<int>(ss.size());
}

int TAnyDB::DoSelect_Strings(const QString& sql, QStringList& ss, const QString& keyParamName,
                             const QVariant& keyParamValue)
{
    AddWhereParam(keyParamName, keyParamValue);
    return DoSelect_Strings(sql, ss);
}

QStringList TAnyDB::DoSelect_StringList(const QString& sql)
{
    QStringList list;
    DoSelect_Strings(sql, list);
    return list;
}

QStringList TAnyDB::DoSelect_ValueList(const QString& sql)
{
    QStringList list;
    auto ds = DoSelect_DataSet(sql);
    forEachRow(*ds, [&](const QSqlRecord& r) { list.append(toText(r.value(0)) + QLatin1Char('=') + toText(r.value(1))); });
    return list;
}

QList<int> TAnyDB::DoSelect_IntegerList(const QString& sql)
{
    QList<int> list;
    DoSelect_IntegerList(sql, list);
    return list;
}

QList<int> TAnyDB::DoSelect_IntegerList(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue)
{
    AddWhereParam(keyParamName, keyParamValue);
    return DoSelect_IntegerList(sql);
}

int TAnyDB::DoSelect_IntegerList(const QString& sql, QList<int>& list)
{
    list.clear();
    auto ds = DoSelect_DataSet(sql);
    forEachRow(*ds, [&](const QSqlRecord& r) { list.append(variantToInt(r.value(0))); });
    return static_cast<int>(list.size());
}

QList<QPair<int, QString>> TAnyDB::DoSelect_IDTextList(const QString& sql)
{
    QList<QPair<int, QString>> list;
    auto ds = DoSelect_DataSet(sql);
    forEachRow(*ds, [&](const QSqlRecord& r) { list.append({variantToInt(r.value(0)), toText(r.value(1))}); });
    return list;
}

void TAnyDB::DoSelect_Strings_FrequentlyUsed(QStringList& strings, const QString& fieldName, const QString& tableName,
                                             int resultCount)
{
    strings.clear();
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("Select %1,count(*) cnt").arg(fieldName));
    AddSqlText(QStringLiteral("from %1").arg(tableName));
    AddSqlText(QStringLiteral("group by %1").arg(fieldName));
    AddSqlText(QStringLiteral("order by cnt desc"));
    auto ds = DoSelect_DataSet();
    forEachRow(*ds, [&](const QSqlRecord& r) {
        if (strings.size() < resultCount)
            strings.append(toText(r.value(0)));
    });
    std::sort(strings.begin(), strings.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
}

// --- opening a caller-owned dataset

bool TAnyDB::OpenDataSet(TDataSet& dataSet)
{
    const bool ok = OpenDataSetOnBuffer(dataSet);
    ClearSqlTextAndParams();
    return ok;
}

bool TAnyDB::OpenDataSet(TDataSet& dataSet, const QString& sql)
{
    if (!sql.isEmpty())
        SetSqlText(sql);
    return OpenDataSet(dataSet);
}

bool TAnyDB::OpenDataSet(TDataSet& dataSet, const QString& sql, const QString& keyParamName,
                         const QVariant& keyParamValue)
{
    if (!sql.isEmpty())
        SetSqlText(sql);
    AddWhereParam(keyParamName, keyParamValue);
    return OpenDataSet(dataSet);
}

bool TAnyDB::OpenDataSet_ByID(TDataSet& dataSet, const QString& tableName, const QString& keyParamName,
                              const QVariant& keyParamValue)
{
    AddSqlText(QStringLiteral("select * from %1 where %2=:%2").arg(tableName, keyParamName));
    AddWhereParam(keyParamName, keyParamValue);
    return OpenDataSet(dataSet);
}

bool TAnyDB::OpenDataSet_NoRecord(TDataSet& dataSet, const QString& tableName)
{
    AddSqlText(QStringLiteral("select * from %1 where 1=2").arg(tableName));
    return OpenDataSet(dataSet);
}

bool TAnyDB::OpenDataSet_NoRecord(TDataSet& dataSet, const QString& tableName1, const QString& tableName2)
{
    AddSqlText(QStringLiteral("select A.* , B.* "));
    AddSqlText(QStringLiteral("from %1 A, %2 B").arg(tableName1, tableName2));
    AddSqlText(QStringLiteral("where 1=2"));
    return OpenDataSet(dataSet);
}

// --- keys and running numbers

int TAnyDB::GetMaxKeyID(const QString& tableNames, const QString& keyFieldName)
{
    // Runs on statements of its own: the buffer and the pending parameters
    // stay as the caller left them (an insert waiting for its new key).
    int result = 0;
    for (const QString& table : splitNames(tableNames, QStringLiteral(",;\\/-"))) {
        const auto value = RunScalar(QStringLiteral("Select Max(%1) from %2").arg(keyFieldName, table), {});
        if (value && !value->isNull()) {
            const int key = variantToInt(*value);
            if (key >= result)
                result = key;
        }
    }
    return result;
}

int TAnyDB::GetNextKeyID(const QString& tableNames, const QString& keyFieldName)
{
    return GetMaxKeyID(tableNames, keyFieldName) + 1;
}

int TAnyDB::GetNextKeyID(const QString& tableNames, const QString& keyFieldName, const QString& whereName,
                         int whereValue)
{
    const QStringList tables = splitNames(tableNames, QStringLiteral(",;/\\，；"));
    if (tables.isEmpty())
        return 1;
    const auto value =
        RunScalar(QStringLiteral("Select Max(%1) from %2 where %3=:AWhereValue").arg(keyFieldName, tables.first(), whereName),
                  {{QStringLiteral("AWhereValue"), whereValue}});
    return (value ? std::max(0, variantToInt(*value)) : 0) + 1;
}

int TAnyDB::GetNextKeyID_WithOtherTables(const QString& tableName, const QString& keyFieldName,
                                         const QString& otherTableNames)
{
    int id = GetNextKeyID(tableName, keyFieldName);
    for (const QString& other : splitNames(otherTableNames, QStringLiteral(","))) {
        const int next = GetNextKeyID(other, keyFieldName);
        if (next > id)
            id = next;
    }
    return id;
}

QString TAnyDB::GetNextKeyNo(const QString& tableName, const QString& keyFieldName, const QDateTime& dateTime,
                             const QString& pre)
{
    const QString prefix = pre + dateTime.toString(QStringLiteral("yyyyMMdd"));
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select max(%1) from %2").arg(keyFieldName, tableName));
    AddSqlText(QStringLiteral("where Left(%1,%2)=:ALeft").arg(keyFieldName).arg(prefix.size()));
    AddWhereParam(keyFieldName, QStringLiteral("ALeft"), prefix);
    const QString max = DoSelect_ScalarStr();
    bool ok = false;
    int n = max.mid(prefix.size()).toInt(&ok);
    if (!ok)
        n = 0;
    return prefix + pad4(n + 1);
}

QString TAnyDB::GetNextNo(const QString& tableName, const QString& dateFieldName, const QString& idFieldName,
                          const QDateTime& dateTime)
{
    const QString date = dateTime.toString(QStringLiteral("yyyyMMdd"));
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select max(%1) from %2").arg(idFieldName, tableName));
    AddSqlText(QStringLiteral("where %1=:ADate").arg(dateFieldName));
    AddWhereParam(dateFieldName, QStringLiteral("ADate"), date);
    return date + pad4(std::max(0, DoSelect_ScalarInt()) + 1);
}

QString TAnyDB::GetNextNo(const QString& tableName, const QString& noFieldName, const QDateTime& dateTime)
{
    return GetNextNo(tableName, noFieldName + QStringLiteral("_Date"), noFieldName + QStringLiteral("_ID"), dateTime);
}

int TAnyDB::GetGenerateID(const QString& generateName)
{
    ClearSqlTextAndParams();
    return DoSelect_ScalarInt(QStringLiteral("select GEN_ID(%1,1) from RDB$DATABASE").arg(generateName));
}

int TAnyDB::GetSkipNumber(int totalCount, int wantReturnCount)
{
    return std::max(0, totalCount - wantReturnCount);
}

// --- connection

bool TAnyDB::OpenConnection(bool)
{
    return false;
}

bool TAnyDB::ReopenConnection()
{
    CloseConnection();
    return OpenConnection(false);
}

void TAnyDB::EndTrans(bool isCommit)
{
    if (isCommit)
        CommitTrans();
    else
        RollbackTrans();
}

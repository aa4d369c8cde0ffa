// The reading, opening and key operations of the database object.
#include "data/AnyDB.h"
#include "data/AnyDBHelpers.h"
#include "settings/DayCount.h"

// --- reading

std::unique_ptr<TDataSet> TAnyDB::DoSelect_DataSet(const QString& sql)
{
    // An empty sql keeps the statement already in the buffer, so a caller can build it with
    // several AddSqlText calls and then select without passing any text.
    if (!sql.isEmpty())
        SetSqlText(sql);
    // This must follow the text assignment, so that it works on the statement about to be opened
    // and not on the one it replaces.
    appendWhereIfMissing();
    return OpenSqlQuery(true);
}

std::unique_ptr<TDataSet> TAnyDB::DoSelect_DataSetForwardOnly(const QString& sql)
{
    if (!sql.isEmpty())
        SetSqlText(sql);
    appendWhereIfMissing();
    return OpenSqlQuery(true, true);
}

std::unique_ptr<TDataSet> TAnyDB::DoSelect_DataSet(const QString& sql, const QString& keyParamName,
                                                   const QVariant& keyParamValue)
{
    // The condition is queued before the text is set, so it is already pending when the shorter
    // overload reaches appendWhereIfMissing.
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

// Null, invalid and unconvertible values all become 0, so a caller cannot tell them from a stored
// 0: "2.5" gives 2.5, while "abc" gives 0.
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
    // canConvert only looks at the type, and a string passes it whatever it contains. The isValid
    // test below is what turns text that holds no date into zeroDateTime.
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
    return wx::db::variantToInt(DoSelect_Scalar(sql));
}

int TAnyDB::DoSelect_ScalarInt(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue)
{
    return wx::db::variantToInt(DoSelect_Scalar(sql, keyParamName, keyParamValue));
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

// Takes over the dataset, which is therefore destroyed on return. Targets are filled in column
// order from the current row; no First() is called, so the dataset must already stand on its first
// row. Without a row the result is false and the targets keep their old values.
bool firstRowValues(std::unique_ptr<TDataSet> ds, std::initializer_list<QVariant*> targets)
{
    if (!ds || ds->IsEmpty())
        return false;
    const QSqlRecord record = ds->Record();
    int i = 0;
    for (QVariant* target : targets) {
        // Targets beyond the last column are left untouched: with three targets and a two-column
        // result, the third keeps what the caller put there and the result is still true.
        if (i < record.count())
            *target = record.value(i);
        ++i;
    }
    return true;
}

} // namespace

// This and the wider overloads take no sql: the statement and its parameters must be in the buffer
// beforehand, with the columns selected in the order of the variables.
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
    // A dataset that did not become active counts as no record, so false does not prove that the
    // row is absent.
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
    // The text already contains its where clause, so the parameter is added with an explicit name
    // that must match the placeholder :AForeignID.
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
    // The message can only be judged after the select has run. It separates a real zero from a
    // failure: with defWhenError -1, an empty table gives 0 and a failed select gives -1.
    return LastExceptionMessage.isEmpty() ? wx::db::variantToInt(value) : defWhenError;
}

namespace {

// Calls fn once per row, from the first row to the last, wherever the cursor stood before.
template <class Fn> void forEachRow(TDataSet& ds, Fn fn)
{
    // The loop below calls fn before it tests for a next row, so without this check an empty
    // dataset would produce one call with no row behind it.
    if (ds.IsEmpty())
        return;
    ds.First();
    do {
        fn(ds.Record());
    } while (ds.Next());
}

} // namespace

// Replaces the list's contents with the first column and returns the number of entries. Null
// values become empty strings and duplicates are kept, so there is one entry per row.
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

// Joins the first two columns as "first=second": a row with 5 and Red gives "5=Red", and a null
// second column gives "5=".
QStringList TAnyDB::DoSelect_ValueList(const QString& sql)
{
    QStringList list;
    auto ds = DoSelect_DataSet(sql);
    forEachRow(*ds,
               [&](const QSqlRecord& r) { list.append(toText(r.value(0)) + QLatin1Char('=') + toText(r.value(1))); });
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
    forEachRow(*ds, [&](const QSqlRecord& r) { list.append(wx::db::variantToInt(r.value(0))); });
    return static_cast<int>(list.size());
}

// Ordering happens twice for different ends: the database sorts by frequency to decide which
// values get in, then the chosen ones are sorted by text for the caller. With C used 9 times, A 5
// times, B twice and resultCount 2, C and A are picked and returned as A, C.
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
        // Rows past the limit are still visited but add nothing; a resultCount of zero or less
        // gives an empty list.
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
    // Clearing follows both success and failure, so one call's text and parameters do not leak
    // into the next. OpenDataSet_ByID and OpenDataSet_NoRecord depend on an empty buffer, because
    // they add their text without clearing first.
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
    // %2 is replaced in both places, so field and placeholder share one name: table T with key ID
    // gives "select * from T where ID=:ID". The parameter added next has to go by that same name.
    AddSqlText(QStringLiteral("select * from %1 where %2=:%2").arg(tableName, keyParamName));
    AddWhereParam(keyParamName, keyParamValue);
    return OpenDataSet(dataSet);
}

bool TAnyDB::OpenDataSet_NoRecord(TDataSet& dataSet, const QString& tableName)
{
    // The condition is false for every row, so the dataset opens with the table's columns and no
    // records.
    AddSqlText(QStringLiteral("select * from %1 where 1=2").arg(tableName));
    return OpenDataSet(dataSet);
}

bool TAnyDB::OpenDataSet_NoRecord(TDataSet& dataSet, const QString& tableName1, const QString& tableName2)
{
    AddSqlText(QStringLiteral("select A.* , B.* "));
    // Listing two tables without a join condition would pair each row of one with each row of the
    // other; the false condition added next keeps the result empty while the columns of both
    // remain.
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
    // Any of these characters separates table names, the hyphen included, so a name containing one
    // would be split in two.
    for (const QString& table : wx::db::splitNames(tableNames, QStringLiteral(",;\\/-"))) {
        const auto value = RunScalar(QStringLiteral("Select Max(%1) from %2").arg(keyFieldName, table), {});
        if (value && !value->isNull()) {
            const int key = wx::db::variantToInt(*value);
            // Starting from 0 means that negative keys and tables without a value cannot lower the
            // result. Maxima of 7, null and 12 give 12, and GetNextKeyID then returns 13; if no
            // table has a key, it returns 1.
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

// Numbers keys within the rows where whereName equals whereValue. Only the first table of the list
// is queried, and an empty list gives 1.
int TAnyDB::GetNextKeyID(const QString& tableNames, const QString& keyFieldName, const QString& whereName,
                         int whereValue)
{
    const QStringList tables = wx::db::splitNames(tableNames, QStringLiteral(",;/\\，；"));
    if (tables.isEmpty())
        return 1;
    const auto value = RunScalar(
        QStringLiteral("Select Max(%1) from %2 where %3=:AWhereValue").arg(keyFieldName, tables.first(), whereName),
        {{QStringLiteral("AWhereValue"), whereValue}});
    // A missing or negative maximum counts as 0, so numbering starts at 1: -5 gives 1 and 41 gives
    // 42.
    return (value ? std::max(0, wx::db::variantToInt(*value)) : 0) + 1;
}

int TAnyDB::GetNextKeyID_WithOtherTables(const QString& tableName, const QString& keyFieldName,
                                         const QString& otherTableNames)
{
    int id = GetNextKeyID(tableName, keyFieldName);
    for (const QString& other : wx::db::splitNames(otherTableNames, QStringLiteral(","))) {
        const int next = GetNextKeyID(other, keyFieldName);
        // The highest proposal wins, so the key is above the existing ones in each table that was
        // read: proposals of 11 and 26 give 26.
        if (next > id)
            id = next;
    }
    return id;
}

// Builds a number from pre, the day and a counter that starts again for each such prefix. The
// maximum is taken on the whole key, so counters need equal width to compare correctly as text.
QString TAnyDB::GetNextKeyNo(const QString& tableName, const QString& keyFieldName, const QDateTime& dateTime,
                             const QString& pre)
{
    const QString prefix = pre + dateTime.toString(QStringLiteral("yyyyMMdd"));
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select max(%1) from %2").arg(keyFieldName, tableName));
    // The length compared is that of the prefix actually built: with pre "A" it is 1 + 8 = 9
    // characters.
    AddSqlText(QStringLiteral("where Left(%1,%2)=:ALeft").arg(keyFieldName).arg(prefix.size()));
    AddWhereParam(keyFieldName, QStringLiteral("ALeft"), prefix);
    const QString max = DoSelect_ScalarStr();
    bool ok = false;
    // Only the part after the prefix is the counter: "0012" is read as 12 and the next number ends
    // in 13. With no earlier key the remainder is empty, the conversion fails and counting starts
    // at 1.
    int n = max.mid(prefix.size()).toInt(&ok);
    if (!ok)
        n = 0;
    return prefix + wx::db::pad4(n + 1);
}

QString TAnyDB::GetNextNo(const QString& tableName, const QString& dateFieldName, const QString& idFieldName,
                          const QDateTime& dateTime)
{
    const QString date = dateTime.toString(QStringLiteral("yyyyMMdd"));
    ClearSqlTextAndParams();
    AddSqlText(QStringLiteral("select max(%1) from %2").arg(idFieldName, tableName));
    AddSqlText(QStringLiteral("where %1=:ADate").arg(dateFieldName));
    AddWhereParam(dateFieldName, QStringLiteral("ADate"), date);
    // Here the counter has a field of its own, so the numeric maximum for that day is enough and
    // no prefix is cut off. No rows for the day, or a negative maximum, lead to 1.
    return date + wx::db::pad4(std::max(0, DoSelect_ScalarInt()) + 1);
}

QString TAnyDB::GetNextNo(const QString& tableName, const QString& noFieldName, const QDateTime& dateTime)
{
    // The two field names are derived from one base name: "Bill" reads Bill_Date and Bill_ID.
    return GetNextNo(tableName, noFieldName + QStringLiteral("_Date"), noFieldName + QStringLiteral("_ID"), dateTime);
}

int TAnyDB::GetGenerateID(const QString& generateName)
{
    // Parameters still pending from an earlier statement would otherwise accompany this select,
    // which has no condition.
    ClearSqlTextAndParams();
    // A step of 1 advances the generator, so each successful call uses up a number, and rolling
    // back a transaction does not return it. RDB$DATABASE has exactly one row, so the step is
    // taken once.
    return DoSelect_ScalarInt(QStringLiteral("select GEN_ID(%1,1) from RDB$DATABASE").arg(generateName));
}

int TAnyDB::GetSkipNumber(int totalCount, int wantReturnCount)
{
    // 100 rows with 30 wanted skips 70; 20 rows with 30 wanted skips none instead of -10.
    return std::max(0, totalCount - wantReturnCount);
}

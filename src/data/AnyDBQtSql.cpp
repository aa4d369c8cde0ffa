/*
 * Runs the database object's pending statement, built from text and a parameter list, over a named
 * Qt SQL connection, and supplies the Firebird settings for that connection. Settings are applied
 * first and the connection is opened afterwards; parameters are then matched to the statement's
 * placeholders without regard to case, and their values converted, before it is executed.
 * m_inTransaction ties the parts together: it decides whether a statement gets a transaction of
 * its own, whether an insert may keep its prepared query, and whether closing commits. Failures
 * are reported through return values, not exceptions.
 */
#include "data/AnyDB.h"
#include "data/DatabaseFile.h"
#include "data/EngineWatchdog.h"
#include "data/ServerErrors.h"
#include "settings/DayCount.h"
#include "settings/TextUtils.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Qt keeps connections in one process-wide table by name, so two objects with the same name would
// get in each other's way. The atomic counter keeps the names distinct across threads too:
// wxexpress-db-0, then wxexpress-db-1.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("wxexpress-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Placeholder names of a statement as written (":Name" outside quotes), so
// that parameters are matched to them without regard to case.
QStringList placeholderNames(const QString& sql)
{
    QStringList names;
    QChar quote;
    // For "where A=:Id and B=':x'" the scan yields Id alone, since the colon inside the quotes is
    // skipped. A doubled quote inside a literal closes it and opens it again at once, so the scan
    // stays in step.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= sql.size())
            continue;
        qsizetype end = i + 1;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            ++end;
        if (end > i + 1) {
            names.append(sql.mid(i + 1, end - i - 1));
            // The loop's own increment then lands on the character after the name.
            i = end - 1;
        }
    }
    return names;
}

QString findPlaceholder(const QStringList& placeholders, const QString& paramName)
{
    // Returns the spelling used in the statement, because Qt looks bound names up by exact case.
    // An empty result means that the statement has no such placeholder.
    for (const QString& name : placeholders) {
        if (name.compare(paramName, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// The value a parameter is bound with: numbers as numbers, a float whose
// field name ends with "DateTime" as the date-time of that day count, dates
// as date-times, single-byte text of a "…Memo" field as a blob.
std::optional<QVariant> bindValueOf(const TAnyFieldParam& p)
{
    switch (p.ParamValueType) {
    case TAnyParamValueType::vtStream:
        return QVariant(p.StreamValue);
    case TAnyParamValueType::vtMemo:
        // No value at all: prepareAndBind then leaves the placeholder unbound, while
        // DoInsertKeepingStatement binds a null.
        if (p.MemoValue.isEmpty())
            return std::nullopt;
        return QVariant(p.MemoValue.toLocal8Bit());
    case TAnyParamValueType::vtVariant:
        break;
    }
    const QVariant& v = p.VariantValue;
    if (!v.isValid() || v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // A double for a field "StartDateTime" becomes a date-time, while the same number for a
        // field "Price" stays a number.
        if (p.FieldName.endsWith(QLatin1String("DateTime"), Qt::CaseInsensitive))
            return QVariant(wx::fromDayCount(v.toDouble()));
        return QVariant(v.toDouble());
    case QMetaType::QDate:
        return QVariant(v.toDate().startOfDay());
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QByteArray:
        if (p.FieldName.endsWith(QLatin1String("Memo"), Qt::CaseInsensitive))
            return v;
        // Byte arrays of other fields are taken as text in the local 8-bit encoding.
        return QVariant(QString::fromLocal8Bit(v.toByteArray()));
    default:
        return v;
    }
}

} // namespace

TAnyDB_QtSql::TAnyDB_QtSql() : m_connectionName(nextConnectionName()) {}

TAnyDB_QtSql::~TAnyDB_QtSql()
{
    CloseConnection();
    // Qt wants no copy or query of a connection in use when it is removed by name. CloseConnection
    // has dropped the kept insert, and its local copy ended when it returned.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TAnyDB_QtSql::Connection() const
{
    // The false keeps Qt from opening a closed connection as a side effect of asking for it;
    // opening is left to OpenConnection and ReOpenDatabase.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TAnyDB_QtSql::IsConnected() const
{
    return QSqlDatabase::contains(m_connectionName) && Connection().isOpen();
}

void TAnyDB_QtSql::ApplyConnectionSettings(const QString& databaseName, const QString& userName,
                                           const QString& password, const QString& charSet)
{
    // The name is registered once; later calls reuse the entry and change its settings.
    if (!QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    QSqlDatabase db = Connection();
    // Qt uses new settings at the next open, so an open connection is closed first, which also
    // commits its transaction. The caller has to open it again.
    if (db.isOpen())
        CloseConnection();
    db.setDatabaseName(databaseName);
    db.setUserName(userName);
    db.setPassword(password);
    db.setConnectOptions(charSet.isEmpty() ? QString() : QStringLiteral("ISC_DPB_LC_CTYPE=") + charSet);
    // The new settings may lead to another database with other column lengths.
    m_columnLengthCache.clear();
}

// Swaps the names, not the connections: this object gets the other's connection together with its
// transaction state, and the other is left with this one's closed connection. A transaction
// pending here is committed by the close. The other's kept insert is dropped because its prepared
// query belongs to the connection that changes hands.
void TAnyDB_QtSql::TakeConnectionFrom(TAnyDB_QtSql& other)
{
    CloseConnection();
    other.EndInsertRun();
    std::swap(m_connectionName, other.m_connectionName);
    std::swap(m_inTransaction, other.m_inTransaction);
    m_columnLengthCache.clear();
    other.m_columnLengthCache.clear();
}

// Has to be called on the thread that owns the driver, since Qt lets an object be pushed to
// another thread only from its own. The kept insert is dropped first because it is tied to the
// connection. After a true result the connection is to be used from the new thread.
bool TAnyDB_QtSql::HandConnectionTo(QThread* thread)
{
    EndInsertRun();
    QSqlDriver* driver = Connection().driver();
    if (!driver || driver->thread() != QThread::currentThread())
        return false;
    // What a connection's thread is, for Qt, is its driver's thread.
    driver->moveToThread(thread);
    return driver->thread() == thread;
}

QString TAnyDB_QtSql::GetConnectionText() const
{
    return Connection().databaseName();
}

QString TAnyDB_QtSql::ConnectionErrorAdvice(const QString&) const
{
    return {};
}

bool TAnyDB_QtSql::OpenConnection()
{
    // Cleared first, so that a text found afterwards comes from this attempt. If the connection is
    // already open, the block below is skipped and the result is true.
    m_lastConnectionError.clear();
    if (!IsConnected() && QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = Connection();
        std::optional<TEngineWatchdog::Scope> watch;
        if (watchedHere())
            watch.emplace("attach");
        const bool opened = db.open();
        TDatabaseFile::CloseDescriptorsOnExec();
        if (!opened) {
            const QString dashes(49, QLatin1Char('-'));
            const QString error = db.lastError().text();
            // The message reads: failure, rule, connection, rule, driver error. Advice, if there
            // is some for this error, follows after one more rule.
            QStringList lines{QStringLiteral("数据库连接失败！"), dashes, GetConnectionText(), dashes, error};
            const QString advice = ConnectionErrorAdvice(error);
            if (!advice.isEmpty())
                lines << dashes << advice;
            m_lastConnectionError = lines.join(kCrLf);
        }
    }
    // The text is still empty here when no settings were ever applied, as the block above is then
    // skipped.
    if (!IsConnected() && m_lastConnectionError.isEmpty())
        m_lastConnectionError = QStringLiteral("数据库连接失败！");
    return IsConnected();
}

bool TAnyDB_QtSql::CloseConnection()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return true;
    // The kept query goes before the commit and the close, because it still uses this connection.
    EndInsertRun();
    QSqlDatabase db = Connection();
    // Closing commits work in progress instead of discarding it; a caller who wants it dropped
    // must call RollbackTrans first.
    if (m_inTransaction) {
        db.commit();
        m_inTransaction = false;
    }
    std::optional<TEngineWatchdog::Scope> watch;
    if (watchedHere())
        watch.emplace("detach");
    db.close();
    m_columnLengthCache.clear();
    return true;
}

bool TAnyDB_QtSql::watchedHere() const
{
    // The embedded engine is always watched: a dead holder of its lock
    // folder is cleared, or the process ends. So is the window's own thread
    // (and a command's), which must not wait for a server for ever. A worker
    // thread's connection to a server waits as long as the server takes: the
    // window goes on without it.
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no window thread to compare with, so the wait is
    // watched.
    return !IsRemote() || !app || QThread::currentThread() == app->thread();
}

// The registered connection still carries its settings, so none are passed. If none were ever
// applied, the result is false.
bool TAnyDB_QtSql::ReOpenDatabase()
{
    CloseConnection();
    return QSqlDatabase::contains(m_connectionName) && Connection().open();
}

// The embedded engine has no server to lose, so the answer is false whatever the text says. For a
// remote database a closed connection is enough by itself.
bool TAnyDB_QtSql::ServerIsGone(const QString& errorText) const
{
    return IsRemote() && (!IsConnected() || TServerErrors::MeansServerIsGone(errorText));
}

// The fallback is used when the driver gave no text although the connection is open. Otherwise
// TServerErrors builds the text, with the last connection error at hand.
QString TAnyDB_QtSql::failureText(const QSqlError& error, const QString& fallback) const
{
    if (error.text().trimmed().isEmpty() && !fallback.isEmpty() && IsConnected())
        return fallback;
    return TServerErrors::TextOf(error, Connection(), m_lastConnectionError);
}

// Transactions do not nest: an open one is committed first, and if that fails no new one is begun.
bool TAnyDB_QtSql::BeginTrans()
{
    QSqlDatabase db = Connection();
    if (m_inTransaction && !CommitTrans())
        return false;
    m_inTransaction = db.transaction();
    if (!m_inTransaction)
        LastExceptionMessage = failureText(db.lastError(), QStringLiteral("无法开始数据库事务"));
    return m_inTransaction;
}

bool TAnyDB_QtSql::CommitTrans()
{
    // Nothing to commit counts as success, so callers need not track the state themselves.
    if (!m_inTransaction)
        return true;
    EndInsertRun();
    // Cleared before the commit is tried: a failed commit is rolled back below, so the object
    // counts no transaction as open afterwards either way.
    m_inTransaction = false;
    QSqlDatabase db = Connection();
    if (db.commit())
        return true;
    LastExceptionMessage = failureText(db.lastError(), QStringLiteral("提交数据库事务失败"));
    db.rollback();
    return false;
}

bool TAnyDB_QtSql::RollbackTrans()
{
    if (!m_inTransaction)
        return true;
    EndInsertRun();
    m_inTransaction = false;
    QSqlDatabase db = Connection();
    if (db.rollback())
        return true;
    LastExceptionMessage = failureText(db.lastError());
    return false;
}

// Parameters without a matching placeholder are skipped, so the list may hold more than the
// statement uses. True means prepared and bound, not yet executed.
bool TAnyDB_QtSql::prepareAndBind(QSqlQuery& query)
{
    const QString sql = SqlText();
    if (!query.prepare(sql))
        return false;
    const QStringList placeholders = placeholderNames(sql);
    for (int i = 0; i < FAnyFieldParamList.Count(); ++i) {
        const TAnyFieldParam& param = *FAnyFieldParamList.Items(i);
        const QString placeholder = findPlaceholder(placeholders, param.ParamName);
        if (placeholder.isEmpty())
            continue;
        if (const auto value = bindValueOf(param))
            query.bindValue(QLatin1Char(':') + placeholder, *value);
    }
    return true;
}

// Returns the number of affected rows, 0 included, or -1 on failure; the reason of a failure is
// then in LastExceptionMessage.
int TAnyDB_QtSql::ExecSqlText(bool clearAfter)
{
    resetCounters();
    if (!CheckSQL_UpdateDeleteExistWhere(&LastExceptionMessage))
        return -1;
    int rows = -1;
    QSqlDatabase db = Connection();
    // In auto-commit the driver commits after the statement but ignores the
    // commit's result: on a full disk the statement "succeeds" and the row is
    // gone. A statement outside the caller's transaction therefore runs in
    // one of its own, and a failed commit is a failed statement.
    const bool ownTransaction = !m_inTransaction;
    if (ownTransaction && !db.transaction()) {
        LastExceptionMessage = failureText(db.lastError(), QStringLiteral("无法开始数据库事务"));
    } else {
        {
            // The inner block destroys the query before the transaction is committed or rolled
            // back.
            QSqlQuery query(db);
            // Qt reports -1 when the number of rows is unknown; raised to 0, it cannot be mistaken
            // for the failure value.
            if (prepareAndBind(query) && query.exec())
                rows = std::max(0, query.numRowsAffected());
            else
                LastExceptionMessage = failureText(query.lastError());
        }
        if (ownTransaction)
            rows = finishOwnTransaction(db, rows);
    }
    TAnyDB::clearAfter(clearAfter);
    return rows;
}

// Settles the statement's own transaction and the final result: 3 rows with a good commit stay 3,
// and 3 rows with a failed commit become -1. A negative count means that the statement itself
// failed, so its message is left as it is.
int TAnyDB_QtSql::finishOwnTransaction(QSqlDatabase& db, int rows)
{
    if (rows < 0) {
        db.rollback();
        return -1;
    }
    if (db.commit())
        return rows;
    LastExceptionMessage = failureText(db.lastError(), QStringLiteral("提交数据库事务失败"));
    db.rollback();
    return -1;
}

// Gives 0 both when there is no row and when the statement fails; a failure also writes
// LastExceptionMessage. A null in the first column comes back as a null variant, not as 0.
QVariant TAnyDB_QtSql::SelectFirstValue(bool clearAfter)
{
    resetCounters();
    QVariant result = 0;
    {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        if (prepareAndBind(query) && query.exec()) {
            if (query.next())
                result = query.value(0);
        } else {
            // A read on a closed connection stays without a reason, as Qt
            // gives none: the lists say nothing while the server is away
            // (the status bar does).
            LastExceptionMessage = query.lastError().text();
        }
    }
    TAnyDB::clearAfter(clearAfter);
    return result;
}

// The returned pointer is never null: a failed statement gives a default-constructed data set, so
// callers test Active(). The query is moved into the data set, which lets the rows be read after
// this method has returned.
std::unique_ptr<TDataSet> TAnyDB_QtSql::OpenSqlQuery(bool clearAfter, bool forwardOnly)
{
    resetCounters();
    QSqlQuery query(Connection());
    query.setForwardOnly(forwardOnly);
    std::unique_ptr<TDataSet> dataSet;
    if (prepareAndBind(query) && query.exec()) {
        dataSet = std::make_unique<TDataSet>(std::move(query));
    } else {
        LastExceptionMessage = query.lastError().text();
        dataSet = std::make_unique<TDataSet>();
    }
    TAnyDB::clearAfter(clearAfter);
    return dataSet;
}

// Refills the caller's data set in place. The parameters are not cleared afterwards, and on
// failure the old rows are replaced by an empty data set.
bool TAnyDB_QtSql::OpenDataSetOnBuffer(TDataSet& dataSet)
{
    appendWhereIfMissing();
    QSqlQuery query(Connection());
    if (prepareAndBind(query) && query.exec()) {
        dataSet = TDataSet(std::move(query));
        return dataSet.Active();
    }
    dataSet = TDataSet();
    return false;
}

// Has three outcomes: nullopt for a failure, an invalid variant when there is no row, otherwise
// the first column. It uses its own text and parameters and leaves the pending ones alone. The
// keys carry no colon and must be spelled exactly as in the statement, as no case-insensitive
// matching is done here.
std::optional<QVariant> TAnyDB_QtSql::RunScalar(const QString& sql, const QVariantMap& params)
{
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    // The reason of a failure is kept for the caller (a lost server is told
    // apart from a wrong statement by it).
    if (!query.prepare(sql)) {
        m_lastScalarError = failureText(query.lastError());
        return std::nullopt;
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec()) {
        m_lastScalarError = failureText(query.lastError());
        return std::nullopt;
    }
    return query.next() ? query.value(0) : QVariant();
}

// Maps upper-case field names to their length in characters. The result is cached by upper-case
// table name, so a run of inserts asks the system tables once per table, until the connection is
// closed, changed or swapped.
QHash<QString, int> TAnyDB_QtSql::columnLengths(const QString& tableName)
{
    const QString table = tableName.trimmed().toUpper();
    const auto cached = m_columnLengthCache.constFind(table);
    if (cached != m_columnLengthCache.constEnd())
        return *cached;
    QHash<QString, int> lengths;
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select rf.RDB$FIELD_NAME, f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS rf "
                                 "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                 "where rf.RDB$RELATION_NAME = :T and f.RDB$FIELD_TYPE in (14, 37)"));
    query.bindValue(QStringLiteral(":T"), table);
    if (query.exec()) {
        // The system tables may pad names with blanks, which would spoil the lookup by field name.
        while (query.next())
            lengths.insert(query.value(0).toString().trimmed(), query.value(1).toInt());
    }
    m_columnLengthCache.insert(table, lengths);
    return lengths;
}

// Inserts many rows of the same shape with one prepared query: three rows with the same fields are
// prepared once and executed three times, while a changed field list gives another text and a new
// preparation. This works inside a transaction only; outside one, the ordinary insert is used.
// True needs at least one row reported as inserted.
bool TAnyDB_QtSql::DoInsertKeepingStatement(const QString& tableName)
{
    if (!m_inTransaction)
        return DoInsertHoldSQL(tableName);
    SetSqlText(FAnyFieldParamList.GetInsertText(tableName));
    if (!textsFitColumns(tableName, false))
        return false;
    resetCounters();
    const QString sql = SqlText();
    if (!m_keptInsert || m_keptInsertSql != sql) {
        m_keptInsert = std::make_unique<QSqlQuery>(Connection());
        // Emptied until the preparation succeeds, so the text never claims a query that is not
        // ready.
        m_keptInsertSql.clear();
        if (!m_keptInsert->prepare(sql)) {
            LastExceptionMessage = failureText(m_keptInsert->lastError());
            m_keptInsert.reset();
            return false;
        }
        m_keptInsertSql = sql;
        m_keptInsertPlaceholders = placeholderNames(sql);
    }
    for (int i = 0; i < FAnyFieldParamList.Count(); ++i) {
        const TAnyFieldParam& param = *FAnyFieldParamList.Items(i);
        const QString placeholder = findPlaceholder(m_keptInsertPlaceholders, param.ParamName);
        if (placeholder.isEmpty())
            continue;
        // Every value is bound again: none of the row before stays.
        m_keptInsert->bindValue(QLatin1Char(':') + placeholder, bindValueOf(param).value_or(QVariant()));
    }
    if (!m_keptInsert->exec()) {
        LastExceptionMessage = failureText(m_keptInsert->lastError());
        return false;
    }
    LastInsertRowCount = std::max(0, m_keptInsert->numRowsAffected());
    return LastInsertRowCount > 0;
}

// Called before a commit, a rollback, a close or a change of owner or thread, so that the prepared
// query does not outlive what it was prepared for.
void TAnyDB_QtSql::EndInsertRun()
{
    TAnyDB::EndInsertRun();
    m_keptInsert.reset();
    m_keptInsertSql.clear();
    m_keptInsertPlaceholders.clear();
}

// Returns the message for the first text value that is too long, or an empty string if there is
// none. With a column of 20 characters, a text of 20 passes and one of 21 is reported. A field
// without a known length gets 0 and is not checked.
QString TAnyDB_QtSql::overlongTextError(const QString& tableName)
{
    QHash<QString, int> lengths;
    bool loaded = false;
    for (int i = 0; i < FAnyFieldParamList.Count(); ++i) {
        const TAnyFieldParam& param = *FAnyFieldParamList.Items(i);
        if (param.ParamDirection != TAnyParamDirection::pdIn || param.ParamValueType != TAnyParamValueType::vtVariant ||
            param.VariantValue.typeId() != QMetaType::QString)
            continue;
        // Lengths are fetched at the first text value, so a row without text costs no lookup. The
        // flag is needed because an empty map is also a valid answer.
        if (!loaded) {
            lengths = columnLengths(tableName);
            loaded = true;
        }
        const int length = lengths.value(param.FieldName.trimmed().toUpper(), 0);
        const int count = wx::codePointCount(param.VariantValue.toString());
        if (length > 0 && count > length) {
            return QStringLiteral("%1 的内容有%2个字符，超过了最多可保存的%3个字符，没有保存")
                .arg(param.FieldName)
                .arg(count)
                .arg(length);
        }
    }
    return {};
}

// --- Firebird

TAnyDB_QtSql_Firebird::TAnyDB_QtSql_Firebird()
{
    FDatabaseKind = TAnyDBKind::dbFireBird;
}

void TAnyDB_QtSql_Firebird::SetConnectionParams(const TFirebirdConnectionParams& params)
{
    // Kept because GetConnectionText reads the server and alias from here. For server "srv", port
    // 3050 and alias "main" the database name becomes "srv/3050:main".
    m_params = params;
    // A server is reached as "host/port:path"; without one the embedded engine
    // opens the file itself.
    const QString databaseName =
        params.ServerIP.isEmpty()
            ? params.AliasName
            : QStringLiteral("%1/%2:%3").arg(params.ServerIP).arg(params.ServerPort).arg(params.AliasName);
    ApplyConnectionSettings(databaseName, params.UserName, params.Password, params.lc_ctype);
}

void TAnyDB_QtSql_Firebird::SetConnectionParams_Local_UTF8(const QString& fdbFilePath)
{
    TFirebirdConnectionParams params;
    params.FromLocal_UTF8(fdbFilePath);
    SetConnectionParams(params);
}

void TAnyDB_QtSql_Firebird::SetConnectionParams_Local_NONE(const QString& fdbFilePath)
{
    TFirebirdConnectionParams params;
    params.FromLocal_NONE(fdbFilePath);
    SetConnectionParams(params);
}

void TAnyDB_QtSql_Firebird::SetConnectionParams_Remote(const QString& serverIP, int serverPort,
                                                       const QString& aliasName, const QString& userName,
                                                       const QString& password, const QString& charSet)
{
    TFirebirdConnectionParams params;
    params.FromRemote(serverIP, serverPort, aliasName, userName, password, charSet);
    SetConnectionParams(params);
}

// Goes through the remote path although the host is this machine, so a running server is needed
// and not the embedded engine.
void TAnyDB_QtSql_Firebird::SetConnectionParams_127_0_0_1(const QString& aliasName, const QString& password)
{
    SetConnectionParams_Remote(QStringLiteral("127.0.0.1"), 3050, aliasName, QStringLiteral("SYSDBA"), password,
                               QStringLiteral("utf8"));
}

// Gives "srv@main" for a server and the plain alias otherwise. This text appears in the connection
// error, and it leaves out the user name and password.
QString TAnyDB_QtSql_Firebird::GetConnectionText() const
{
    return m_params.ServerIP.isEmpty() ? m_params.AliasName : m_params.ServerIP + QLatin1Char('@') + m_params.AliasName;
}

// Recognises errors by parts of the engine's English text, without regard to case. An empty result
// tells OpenConnection to add no advice.
QString TAnyDB_QtSql_Firebird::ConnectionErrorAdvice(const QString& errorText) const
{
    if (errorText.contains(QLatin1String("Cannot transliterate character between character sets"),
                           Qt::CaseInsensitive)) {
        return QStringList{QStringLiteral("解决方法："),
                           QString(),
                           QStringLiteral("方法一、"),
                           QStringLiteral("重装软件，将软件安装到全英文的目录中，目录路径中不能有中文汉字"),
                           QString(),
                           QString(),
                           QStringLiteral("方法二："),
                           QStringLiteral("将系统的区域设置（LANG）改为 UTF-8 编码，例如 zh_CN.UTF-8，然后重新登录"),
                           QString(),
                           QStringLiteral("如果还不能解决，请联系软件客服人员")}
            .join(kCrLf);
    }
    if (errorText.contains(QLatin1String("incompatible with current"), Qt::CaseInsensitive) ||
        errorText.contains(QLatin1String("already opened"), Qt::CaseInsensitive)) {
        return QStringLiteral("数据库文件正被另一个程序使用（例如正在运行的本软件窗口），请先关闭它，然后重试。");
    }
    return {};
}

// Discards the pending statement and parameters before asking. rdb$database holds a single row, so
// the select yields exactly one value: the engine's clock, which for a remote server may differ
// from this machine's.
QDateTime TAnyDB_QtSql_Firebird::GetServerDateTime()
{
    ClearSqlTextAndParams();
    return DoSelect_ScalarDateTime(QStringLiteral("select current_timeStamp from rdb$database"));
}

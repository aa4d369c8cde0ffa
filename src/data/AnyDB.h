#pragma once

#include "data/AnyFieldParam.h"
#include "data/DataSet.h"
#include "data/FirebirdConnectionParams.h"
#include "data/VarcharFieldList.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QThread;

class TVorlBaseEntityInfo;

enum class TAnyDBKind { dbAccess2000, dbFireBird, dbSQLite, dbDBX };

// The database object: a statement buffer and a list of named parameters,
// filled by the caller and then run by one executing, reading or opening
// operation. Values always travel as typed parameters. Errors never raise:
// executing gives -1 or false, scalar reads 0, datasets come back inactive,
// and the error text goes to LastExceptionMessage.
//
// The one instance of the process is reached through Global().
class TAnyDB
{
public:
    TAnyDB();
    virtual ~TAnyDB();
    TAnyDB(const TAnyDB&) = delete;
    TAnyDB& operator=(const TAnyDB&) = delete;

    static TAnyDB* Global();
    static void SetGlobal(TAnyDB* db);

    int LastInsertRowCount = -1;
    int LastUpdateRowCount = -1;
    int LastDeleteRowCount = -1;
    QString LastExceptionMessage;

    TAnyDBKind DatabaseType() const { return FDatabaseKind; }
    TVarcharFieldList& VarcharFieldList() { return FVarcharFieldList; }
    TAnyFieldParamList& Params() { return FAnyFieldParamList; }

    // --- statement buffer
    QString SqlText() const;
    void SetSqlText(const QString& text);
    void AddSqlText(const QString& sql);
    // Every "#39" becomes a single quote.
    void SqlNewLine(const QString& sql);
    void NewSqlLine(const QString& sql) { SqlNewLine(sql); }
    void NewSqlLineWithBracket(const QString& sql);
    void AddSQLText_Likes(const QString& pre, const QString& fieldNames, const QString& key);
    void AddSQLText_And_Likes(const QString& fieldNames, const QString& key);
    void AddSQLText_Or_Likes(const QString& fieldNames, const QString& key);
    void AddSQLText_Where_Likes(const QString& fieldNames, const QString& key);
    void ClearSqlText();
    void ClearSqlTextAndParams();
    void ClearParamsAndSqlText() { ClearSqlTextAndParams(); }
    void ClearAll();
    bool ExistWhereSQL() const;
    bool ExistDeleteSQL() const;
    bool ExistInsertSQL() const;
    bool ExistUpdateSQL() const;
    // False for an UPDATE or DELETE without a WHERE, with the reason.
    bool CheckSQL_UpdateDeleteExistWhere(QString* reason = nullptr) const;

    // --- parameters
    TAnyFieldParam* AddParam(TAnyParamDirection direction, const QString& fieldName, const QString& paramName,
                             const QVariant& value);
    void AddInParam(const QString& fieldName, const QVariant& value);
    void AddInParam(const QString& fieldName, const QString& s, int limitedLength);
    void AddInParam_Memo(const QString& fieldName, const QString& s);
    void AddInParam_Stream(const QString& fieldName, const QByteArray& bytes);
    void AddWhereParam(const QString& fieldName, const QVariant& value);
    void AddWhereParam(const QString& fieldName, const QString& paramName, const QVariant& value);
    bool DeleteParam(const QString& paramName);
    int InParamsCount() const;

    // One parameter per entity member the expression selects; the names
    // added, joined with ",".
    QString AddInParams_FromEntifyInfo(const TVorlBaseEntityInfo& info, const QString& memberExpression);
    QString AddInParams_FromObject(const TVorlBaseEntityInfo& info, const QString& memberExpression);
    QString AddWhereParams_FromEntityInfo(const TVorlBaseEntityInfo& info, const QString& memberExpression);
    QString AddWhereParams_FromObject(const TVorlBaseEntityInfo& info, const QString& memberExpression);

    // --- executing
    bool DoExecNonQuery(const QString& sql = {});
    bool DoInsert();
    bool DoInsert(const QString& tableName);
    bool DoInsertHoldSQL(const QString& tableName);
    int DoInsert_ReturnNewNextID(const QString& tableName, const QString& keyFieldName,
                                 const QString& otherTableNames = {});
    // Inserts the parameters as a new row whose key is the next value of the
    // sequence; the key, or 0 when the insert failed. Unlike the highest key
    // + 1 of DoInsert_ReturnNewNextID, two connections never take the same
    // key. A key that exists all the same (rows stored by an older version
    // without the sequence) raises the sequence above the highest key and the
    // insert is tried again with a new one.
    int DoInsert_ReturnSequenceID(const QString& tableName, const QString& keyFieldName, const QString& sequenceName);
    // DoInsert_ReturnSequenceID for one of many rows inserted one after the
    // other (an import). The keys are taken from the sequence up to
    // keysAhead at a time, one gen_id for the block (a caller that knows how
    // many rows are left passes that many, so that none is wasted; keys
    // left unused are a gap, as after a rollback). Inside a transaction the
    // insert is prepared once and run again while its text stays the same,
    // until the transaction ends.
    int DoInsert_ReturnSequenceIDAhead(const QString& tableName, const QString& keyFieldName,
                                       const QString& sequenceName, int keysAhead);
    // True when the error text of a failed statement is a duplicate key.
    static bool IsDuplicateKeyError(const QString& errorText);
    // Raises the sequence to at least the highest key of the table (never
    // lowers it). False when the database refused.
    bool RaiseSequenceToMaxKey(const QString& sequenceName, const QString& tableName, const QString& keyFieldName);
    bool DoUpdate();
    bool DoUpdate(const QString& tableName);
    bool DoUpdate(const QString& tableName, const QString& keyParamName, const QVariant& keyParamValue);
    bool DoDelete();
    bool DoDelete(const QString& tableName);
    bool DoDelete(const QString& tableName, const QString& keyParamName, const QVariant& keyParamValue);
    bool DoDeleteAllRecords(const QString& tableName);

    // --- reading (datasets belong to the caller)
    std::unique_ptr<TDataSet> DoSelect_DataSet(const QString& sql = {});
    std::unique_ptr<TDataSet> DoSelect_DataSet(const QString& sql, const QString& keyParamName,
                                               const QVariant& keyParamValue);
    // The rows of the statement read once from first to last: the driver
    // keeps no row behind the cursor, so reading a table of any length takes
    // the memory of one row (lists and exports).
    std::unique_ptr<TDataSet> DoSelect_DataSetForwardOnly(const QString& sql = {});
    QVariant DoSelect_Scalar(const QString& sql = {});
    QVariant DoSelect_Scalar(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    int DoSelect_ScalarInt(const QString& sql = {});
    int DoSelect_ScalarInt(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    double DoSelect_ScalarFloat(const QString& sql = {});
    double DoSelect_ScalarFloat(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    QDateTime DoSelect_ScalarDateTime(const QString& sql = {});
    QDateTime DoSelect_ScalarDateTime(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    QString DoSelect_ScalarStr(const QString& sql = {});
    QString DoSelect_ScalarStr(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    bool DoSelect_ScalarVariant(QVariant& v1);
    bool DoSelect_ScalarVariant(QVariant& v1, QVariant& v2);
    bool DoSelect_ScalarVariant(QVariant& v1, QVariant& v2, QVariant& v3);
    bool DoSelect_ScalarVariant(QVariant& v1, QVariant& v2, QVariant& v3, QVariant& v4);
    bool DoSelect_ExistRecord(const QString& tableName, const QString& fieldName, const QVariant& value);
    bool IsExistRecord_ByFieldNameValue(const QString& tableName, const QString& fieldName, const QVariant& value);
    bool IsExistFieldValue(const QString& tableName, const QString& fieldName, const QVariant& value);
    int GetRecordCount_ByForeignID(const QString& tableName, const QString& foreignFieldName, int foreignID);
    int GetRecordCount_ByTableName(const QString& tableName, const QString& fieldName, int n, int defWhenError);
    int GetRecordCount_ByTableName(const QString& tableName, int defWhenError);
    int DoSelect_Strings(const QString& sql, QStringList& ss);
    int DoSelect_Strings(const QString& sql, QStringList& ss, const QString& keyParamName,
                         const QVariant& keyParamValue);
    QStringList DoSelect_StringList(const QString& sql);
    // "name=value" pairs from the first two columns.
    QStringList DoSelect_ValueList(const QString& sql);
    QList<int> DoSelect_IntegerList(const QString& sql);
    QList<int> DoSelect_IntegerList(const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    int DoSelect_IntegerList(const QString& sql, QList<int>& list);
    // (ID, text) pairs from the first two columns, for ID combo boxes.
    void DoSelect_Strings_FrequentlyUsed(QStringList& strings, const QString& fieldName, const QString& tableName,
                                         int resultCount);

    // --- opening a caller-owned dataset
    bool OpenDataSet(TDataSet& dataSet);
    bool OpenDataSet(TDataSet& dataSet, const QString& sql);
    bool OpenDataSet(TDataSet& dataSet, const QString& sql, const QString& keyParamName, const QVariant& keyParamValue);
    bool OpenDataSet_ByID(TDataSet& dataSet, const QString& tableName, const QString& keyParamName,
                          const QVariant& keyParamValue);
    bool OpenDataSet_NoRecord(TDataSet& dataSet, const QString& tableName);
    bool OpenDataSet_0Record(TDataSet& dataSet, const QString& tableName)
    {
        return OpenDataSet_NoRecord(dataSet, tableName);
    }
    bool OpenDataSet_NoRecord(TDataSet& dataSet, const QString& tableName1, const QString& tableName2);
    QString ReadSingleRecord_EntityInfo(const TDataSet* dataSet, TVorlBaseEntityInfo& info);

    // --- keys and running numbers
    virtual int GetNextKeyID(const QString& tableNames, const QString& keyFieldName);
    virtual int GetNextKeyID(const QString& tableNames, const QString& keyFieldName, const QString& whereName,
                             int whereValue);
    int GetMaxKeyID(const QString& tableNames, const QString& keyFieldName);
    int GetNextKeyID_WithOtherTables(const QString& tableName, const QString& keyFieldName,
                                     const QString& otherTableNames);
    virtual QString GetNextKeyNo(const QString& tableName, const QString& keyFieldName, const QDateTime& dateTime,
                                 const QString& pre);
    virtual QString GetNextNo(const QString& tableName, const QString& dateFieldName, const QString& idFieldName,
                              const QDateTime& dateTime);
    QString GetNextNo(const QString& tableName, const QString& noFieldName, const QDateTime& dateTime);
    int GetGenerateID(const QString& generateName);
    // The rows a FIRST … SKIP query must skip to return the last ones.
    static int GetSkipNumber(int totalCount, int wantReturnCount);

    // --- connection
    virtual bool IsConnected() const { return false; }
    // False with the reason in LastConnectionErrorText(); the caller decides
    // whether and where to show it.
    virtual bool OpenConnection();
    virtual bool CloseConnection() { return false; }
    bool ReopenConnection();
    virtual QSqlDatabase Connection() const { return {}; }
    // The message of the last failed OpenConnection.
    QString LastConnectionErrorText() const { return m_lastConnectionError; }
    // Whether a statement that failed with this text failed because the
    // database server cannot be reached (TServerErrors), the connection
    // being closed included; never for the embedded engine.
    virtual bool ServerIsGone(const QString& errorText) const
    {
        Q_UNUSED(errorText);
        return false;
    }

    // Each says whether it succeeded; a failure's reason is in
    // LastExceptionMessage. A commit that fails rolls the transaction back.
    // Outside a transaction, commit and rollback have nothing to do and
    // succeed.
    virtual bool BeginTrans() { return true; }
    virtual bool CommitTrans() { return true; }
    virtual bool RollbackTrans() { return true; }
    bool CommitAndRollbackTrans() { return CommitTrans(); }
    bool EndTrans(bool isCommit);

protected:
    virtual int ExecSqlText(bool clearAfter);
    virtual QVariant SelectFirstValue(bool clearAfter);
    virtual std::unique_ptr<TDataSet> OpenSqlQuery(bool clearAfter, bool forwardOnly = false);
    virtual bool OpenDataSetOnBuffer(TDataSet& dataSet);
    // The first value of a statement of its own, leaving the buffer alone;
    // none when it failed.
    virtual std::optional<QVariant> RunScalar(const QString& sql, const QVariantMap& params);
    // The database's text for the last RunScalar that failed.
    QString m_lastScalarError;
    // DoInsertHoldSQL whose statement may be kept prepared for the next row
    // of a run of inserts.
    virtual bool DoInsertKeepingStatement(const QString& tableName) { return DoInsertHoldSQL(tableName); }
    // Forgets the keys taken ahead and the statement kept prepared: at the
    // end of a transaction and of a connection.
    virtual void EndInsertRun() { m_keysAhead = KeysAhead(); }

    void resetCounters();
    void appendWhereIfMissing();
    void clearAfter(bool clear);
    // Statements built from the parameter list for a table are refused when
    // a text is longer than its column: what the user typed is stored whole
    // or not at all, never cut. The reason, empty when every text fits.
    virtual QString overlongTextError(const QString& tableName)
    {
        Q_UNUSED(tableName);
        return {};
    }
    // True when every text fits; otherwise the statement fails as if it had
    // run: counters -1, the reason in LastExceptionMessage, the buffer and
    // parameters cleared when asked.
    bool textsFitColumns(const QString& tableName, bool clearOnRefusal);

    QStringList FSqlLines;
    TAnyDBKind FDatabaseKind = TAnyDBKind::dbFireBird;
    TAnyFieldParamList FAnyFieldParamList;
    QStringList FMemberList;
    TVarcharFieldList FVarcharFieldList;
    QString m_lastConnectionError;

private:
    // The keys of a sequence taken ahead: next to last, none when next > last.
    struct KeysAhead
    {
        QString Sequence;
        qint64 Next = 1;
        qint64 Last = 0;
    };
    KeysAhead m_keysAhead;
};

// The database object over Qt SQL: statements run on QSqlQuery with the
// parameters bound by name, in auto-commit unless a transaction is begun.
class TAnyDB_QtSql : public TAnyDB
{
public:
    TAnyDB_QtSql();
    ~TAnyDB_QtSql() override;

    bool IsConnected() const override;
    bool OpenConnection() override;
    bool CloseConnection() override;
    bool ReOpenDatabase();
    QSqlDatabase Connection() const override;

    bool ServerIsGone(const QString& errorText) const override;

    bool BeginTrans() override;
    bool CommitTrans() override;
    bool RollbackTrans() override;
    bool InTransaction() const { return m_inTransaction; }

    // The length check uses the declared lengths of the table's columns.
    void ClearColumnLengthCache() { m_columnLengthCache.clear(); }

    // Takes over the open connection of `other`, which was made with the
    // same settings. Made on another thread, the connection must have been
    // handed to this one first (HandConnectionTo()). `other` gets this
    // object's connection, closed.
    void TakeConnectionFrom(TAnyDB_QtSql& other);
    // On the thread that opened the connection, when it is done with it:
    // the connection belongs to `thread` from now on (Qt lets a thread use
    // only the connections that belong to it).
    bool HandConnectionTo(QThread* thread);

protected:
    int ExecSqlText(bool clearAfter) override;
    QVariant SelectFirstValue(bool clearAfter) override;
    std::unique_ptr<TDataSet> OpenSqlQuery(bool clearAfter, bool forwardOnly = false) override;
    bool OpenDataSetOnBuffer(TDataSet& dataSet) override;
    std::optional<QVariant> RunScalar(const QString& sql, const QVariantMap& params) override;
    QString overlongTextError(const QString& tableName) override;
    bool DoInsertKeepingStatement(const QString& tableName) override;
    void EndInsertRun() override;

    // Applies the connection settings; the connection is closed first.
    void ApplyConnectionSettings(const QString& databaseName, const QString& userName, const QString& password,
                                 const QString& charSet);
    virtual QString GetConnectionText() const;
    virtual QString ConnectionErrorAdvice(const QString& errorText) const;
    // True for a database on a server rather than the embedded engine.
    virtual bool IsRemote() const { return false; }

private:
    // Whether the engine's watchdog watches this connection's attach and
    // detach here.
    bool watchedHere() const;
    bool prepareAndBind(QSqlQuery& query);
    // The reason of a failed write, transaction or single value: the
    // engine's text, or, where Qt gave none, why (TServerErrors::TextOf), or
    // the fallback for an open connection. Reads for lists keep Qt's text.
    QString failureText(const QSqlError& error, const QString& fallback = {}) const;
    // Commits the statement's own transaction when it succeeded (rows >= 0)
    // and rolls it back otherwise; the rows, or -1 when the commit failed.
    int finishOwnTransaction(QSqlDatabase& db, int rows);
    QHash<QString, int> columnLengths(const QString& tableName);

    QString m_connectionName;
    bool m_inTransaction = false;
    QHash<QString, QHash<QString, int>> m_columnLengthCache;
    // The insert kept prepared during a transaction, with its text.
    std::unique_ptr<QSqlQuery> m_keptInsert;
    QString m_keptInsertSql;
    QStringList m_keptInsertPlaceholders;
};

// The Firebird database object: the engine reached through Qt SQL's
// QIBASE driver, embedded for a local file, a server for "host/port:path".
class TAnyDB_QtSql_Firebird : public TAnyDB_QtSql
{
public:
    TAnyDB_QtSql_Firebird();

    void SetConnectionParams(const TFirebirdConnectionParams& params);
    void SetConnectionParams_Local_UTF8(const QString& fdbFilePath);
    void SetConnectionParams_Local_NONE(const QString& fdbFilePath);
    void SetConnectionParams_Remote(const QString& serverIP, int serverPort, const QString& aliasName,
                                    const QString& userName, const QString& password, const QString& charSet);
    void SetConnectionParams_127_0_0_1(const QString& aliasName, const QString& password);
    const TFirebirdConnectionParams& ConnectionParams() const { return m_params; }

    QDateTime GetServerDateTime();

protected:
    QString GetConnectionText() const override;
    QString ConnectionErrorAdvice(const QString& errorText) const override;
    bool IsRemote() const override { return !m_params.ServerIP.isEmpty(); }

private:
    TFirebirdConnectionParams m_params;
};

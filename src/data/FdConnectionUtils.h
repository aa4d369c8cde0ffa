#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Routines on an open connection for the schema steps: running a script of
// statements and asking which tables and columns exist. They never raise and
// never show anything; a failing statement is skipped.
//
// The connection is passed by value like Qt's own API does: QSqlDatabase is a
// shared handle to the named connection, copying it copies no state.
class TFdConnectionUtils
{
public:
    // Runs the statements of the script in order (see SplitSqlScript), skips
    // those that fail and commits at the end. Always true.
    static bool ExecSqlScript(QSqlDatabase db, const QString& script, const QString& separator);
    // Runs one statement; false when the database rejected it.
    static bool ExecSqlStatement(QSqlDatabase db, const QString& sql);

    // The statements ExecSqlScript runs: lines that are empty or start with
    // "//" dropped, other lines cut before their first "//", the separator
    // replaced by ";", the text split on ";", every "?" removed, the pieces
    // trimmed, empty pieces dropped.
    static QStringList SplitSqlScript(const QString& script, const QString& separator);

    // Names of the user's tables and views, trimmed, upper case. True when
    // there is at least one.
    static bool ListTableNames(QSqlDatabase db, QStringList& list);
    // Column names of the table in upper case, in column order. True when
    // there is at least one.
    static bool ListTableFields(QSqlDatabase db, const QString& tableName, QStringList& list);

    // Names are compared without regard to case.
    static bool IsExistTable(QSqlDatabase db, const QString& tableName);
    // Names separated by "," or "|"; true when every one exists (and for none).
    static bool IsExistTables(QSqlDatabase db, const QString& tableNames);
    static bool IsExistField(QSqlDatabase db, const QString& tableName, const QString& fieldName);
    static bool IsMissingTable(QSqlDatabase db, const QString& tableName);
    static bool IsMissingField(QSqlDatabase db, const QString& tableName, const QString& fieldName);
};

#pragma once

#include <QSqlDatabase>
#include <QString>

// The schema steps of a mini-app: run a script carried as a resource, but only
// when the table or column it creates is missing. Scripts are only ever added,
// so running them on every start keeps any database file up to date without a
// version number in it.
//
// The short forms work on the process-wide database object's connection; the
// forms with a connection argument do the same on any connection. Without an
// open connection nothing runs and every function returns false: a closed
// connection lists no tables, and its "missing" table must not count as tried.
class TDatabaseUpdateUtils
{
public:
    // Runs the script resource with statements separated by "---" lines (or
    // ";"). False when the resource is missing or empty, else true, also when
    // statements failed.
    static bool ExecResSql(const QString& resName);
    // True when the table was missing and the script was run (whatever its
    // statements did), false when the table exists and nothing ran.
    static bool IfMissingTable_ExecResSql(const QString& tableName, const QString& resName);
    static bool IfMissingField_ExecResSql(const QString& tableName, const QString& fieldName, const QString& resName);

    static bool ExecResSql(QSqlDatabase db, const QString& resName);
    static bool IfMissingTable_ExecResSql(QSqlDatabase db, const QString& tableName, const QString& resName);
    static bool IfMissingField_ExecResSql(QSqlDatabase db, const QString& tableName, const QString& fieldName,
                                          const QString& resName);

    // The text of a script resource, decoded by its byte-order mark (UTF-8
    // without one); empty when the resource is missing.
    static QString ReadResText(const QString& resName);
};

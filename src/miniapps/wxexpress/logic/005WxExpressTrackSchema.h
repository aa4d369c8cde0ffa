#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The track table as the program needs it. A database whose first start was
// cut short by an older version can hold the table without some of its
// columns or without its key; Complete() finishes what is missing.
class T005WxExpressTrackSchema
{
public:
    // Creates the table when missing, adds missing columns, the primary
    // key and the indexes the reads need. True when it changed the database (the caller reconnects); false
    // with *error when a step failed.
    static bool Complete(QSqlDatabase db, QString* error = nullptr);
    // True when every column of the table can be read and the key and the
    // indexes exist.
    static bool IsComplete(QSqlDatabase db);
    // The same, read in one transaction (each statement in one of its own
    // would start, and write the header page for, a transaction of its
    // own: some forty at every start). False also when none can begin.
    static bool IsCompleteInOneTransaction(QSqlDatabase db);
    // What a start does to a complete schema (the key sequence raised above
    // what another program stored): true when the schema was complete and
    // that is done, so that Complete() has nothing more to do.
    static bool RunStartStepIfComplete(QSqlDatabase db);
    // Why a database cannot be restored as the program's, or empty when
    // opening it (Complete()) makes it whole: the track table must be there
    // with the columns of its first version. What later versions added may
    // be missing, as in a backup an older version made (Complete() adds it):
    // the track table's later columns, the tables of the search keys, the
    // receiver queue and the recycle bin. Such a table that is there must
    // hold its columns, which Complete() does not look at.
    static QString RestoreProblem(QSqlDatabase db);
    // The names of the indexes Complete() makes.
    static QStringList IndexNames();

    // A database object a step makes when it is missing: its name as the
    // system table stores it, where to look for it, and its DDL.
    struct Object
    {
        const char* name;
        const char* systemTable;
        const char* nameColumn;
        const char* definition;
    };
    static bool HasObject(QSqlDatabase db, const Object& object);
    // One DDL statement in a transaction of its own, its commit checked: DDL
    // takes effect at commit. False with *error when either failed.
    static bool RunStep(QSqlDatabase db, const QString& sql, QString* error);
};

#pragma once

#include "data/FirebirdConnectionParams.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TAnyDB_QtSql_Firebird;

// The window's database connection opened on a thread of its own while the
// window is built.
//
// Loading the client library and the engine and opening the database file
// take as long as building the window. Started as soon as the engine's lock
// folder is set, the warm-up opens the connection beside the main thread and
// runs the checks of a start on it (a backup freeze left over, whether the
// schema is complete); the window then takes the open connection over
// (Take()) instead of waiting for its own. A warm-up that fails leaves
// nothing behind: the window opens its own connection and hears why.
class TEngineWarmUp
{
public:
    struct Checks
    {
        // The freeze check: false with *error when the file cannot be used.
        std::function<bool(const QSqlDatabase& db, QString* error)> repair;
        // Whether the schema is complete, so that the window need not look.
        std::function<bool(const QSqlDatabase& db)> schemaComplete;
    };

    struct Handover
    {
        std::unique_ptr<TAnyDB_QtSql_Firebird> db;
        bool repaired = true;
        QString repairError;
        bool schemaComplete = false;
    };

    // Once per process, on the thread that takes the connection; a second
    // call while one runs does nothing.
    static void Start(const TFirebirdConnectionParams& database, Checks checks);
    // Waits for the warm-up and hands its connection to the calling thread
    // (the one that started it) when it was made with these settings and
    // its attach succeeded; nothing otherwise. Once.
    static std::optional<Handover> Take(const TFirebirdConnectionParams& database);
    // Waits for a warm-up nobody took and closes its connection.
    static void Finish();
    // Whether a warm-up was started and not yet taken or finished.
    static bool IsPending();
    // How many connections Take() has handed over in this process.
    static int HandedOver();
};

#pragma once

#include "core/ClassRegistry.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// The hosted mini-app's hooks into the shell: its start-up, its restore
// check, the count the banner shows.
class TMiniAppInterface
{
public:
    virtual ~TMiniAppInterface() = default;

    // Brings this mini-app's schema up to date; true when it changed.
    virtual bool AlterDatabaseStruct() { return false; }
    // When the schema on `db` is complete, what AlterDatabaseStruct() still
    // does at every start, and true: then it need not run. False when the
    // schema needs it or when unsure. Runs on any thread, with a connection
    // of its own; changes no schema.
    virtual bool RunStartStepIfSchemaComplete(const QSqlDatabase& db) const
    {
        Q_UNUSED(db);
        return false;
    }
    // Loads data kept in memory for the whole run.
    virtual void InitGlobalData() {}
    // Builds the content of the main window's left panel.
    virtual void Sub_CreateLeftFrame() {}
    // False refuses the start.
    virtual bool Sub_Login() { return true; }
    // Why a backup, opened, cannot be restored as this mini-app's database
    // (its tables or columns are not the mini-app's, and the schema step
    // cannot make them so); empty: it can.
    virtual QString RestoreProblem(const QSqlDatabase& candidate) const
    {
        Q_UNUSED(candidate);
        return {};
    }
    // The number of today's sendings, for the top pane's banner (the shell
    // does not know the mini-app's tables); 0 without a database.
    virtual int TodaySendingCount() { return 0; }
};

// The fallback when the mini-app registers no hook class.
class TMiniAppInterface_None : public TMiniAppInterface
{
};

using TMiniAppInterfaceRegistry = TClassRegistry<TMiniAppInterface>;

class TMiniAppInterfaceFactory
{
public:
    // The class "TMiniAppInterface_" + the current mini-app's ID name, or
    // TMiniAppInterface_None when no such class is registered.
    static std::unique_ptr<TMiniAppInterface> CreateOneInstance();
    static std::unique_ptr<TMiniAppInterface> CreateForAppIDName(const QString& appIDName);
};

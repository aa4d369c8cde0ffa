/*
 * Opens the program's database, a local file or one on a server, and brings its schema up to date
 * before handing it over. PrepareEngine sets up the Firebird environment first; OpenDatabase calls
 * it if nobody has. A missing local file is made from a template under a pending name, completed
 * there and only then published under its real name, so an unfinished database does not appear in
 * its place. The prepared flag and the pending name belong to the process, not to one
 * TAppDatabase.
 */
#include "AppDatabase.h"

#include "app/App.h"
#include "app/AppTermination.h"
#include "app/DatabaseLocation.h"
#include "app/MiniAppConfigList.h"
#include "app/MiniAppInterface.h"
#include "data/AnyDB.h"
#include "data/DatabaseFile.h"
#include "data/EngineWatchdog.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// The general empty template serves when there is no current configuration or it names none.
QString templateName()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    return (config && !config->FdbResName.isEmpty()) ? config->FdbResName : QStringLiteral("MINI_EMPTY_FDB");
}

QString currentFdbPath()
{
    TApp app;
    app.Init_FdbFilePath();
    return app.fdbFilePath;
}

// Set even when the preparation was blocked, so OpenDatabase does not repeat it on later tries.
bool& enginePrepared()
{
    static bool prepared = false;
    return prepared;
}

// The pending file this process made for a database path, if any.
QString& pendingFor(const QString& fdbPath)
{
    static QString path;
    static QString pending;
    // Only one path is remembered: asking for another forgets the pending name but leaves that
    // file on disk. Callers get a reference and set or clear the name through it.
    if (path != fdbPath) {
        path = fdbPath;
        pending.clear();
    }
    return pending;
}

} // namespace

TAppDatabase::TAppDatabase() : m_db(std::make_unique<TAnyDB_QtSql_Firebird>())
{
    TAnyDB::SetGlobal(m_db.get());
}

TAppDatabase::~TAppDatabase()
{
    // Another object may have become the global connection since; only our own is withdrawn,
    // before m_db is freed.
    if (TAnyDB::Global() == m_db.get())
        TAnyDB::SetGlobal(nullptr);
}

// Tells a held file from other failures by the engine's message text, as that decides between
// Busy, worth waiting for, and NotConnected.
bool TAppDatabase::IsHeldByAnotherProcess(const QString& engineError)
{
    return engineError.contains(QLatin1String("incompatible with current"), Qt::CaseInsensitive) ||
           engineError.contains(QLatin1String("already opened"), Qt::CaseInsensitive);
}

bool TAppDatabase::PrepareEngine(QString* blocked)
{
    if (TDatabaseLocation::Current().IsServer()) {
        // The server holds the database: no file here, and the client's lock
        // folder is the user's own.
        enginePrepared() = true;
        QString blockedText;
        TEngineWatchdog::Start(TDatabaseFile::PrepareFirebirdEnvironment({}, &blockedText));
        if (blocked)
            *blocked = blockedText;
        return blockedText.isEmpty();
    }
    const QString fdbPath = currentFdbPath();
    TDatabaseFile::RemoveAbandonedPending(fdbPath);
    QString& pending = pendingFor(fdbPath);
    QString existing = fdbPath;
    if (!QFileInfo::exists(fdbPath)) {
        // A failure here is reported by OpenDatabase, which tries again.
        const QString candidate = TDatabaseFile::PendingPathFor(fdbPath);
        if (TDatabaseFile::CreateFromTemplateIfMissing(candidate, templateName())) {
            pending = candidate;
            existing = candidate;
        }
    }
    enginePrepared() = true;
    QString blockedText;
    // The environment is prepared for a file that exists where possible: on a first start that is
    // the pending one just made.
    const QString folder = TDatabaseFile::PrepareFirebirdEnvironment(existing, &blockedText);
    TEngineWatchdog::Start(folder);
    if (!blockedText.isEmpty()) {
        if (blocked)
            *blocked = blockedText;
        return false;
    }
    return true;
}

// Writes the error and the busy mark only on failure, so callers clear both beforehand.
bool TAppDatabase::connect(const QString& path, bool showError)
{
    m_db->SetConnectionParams_Local_UTF8(path);
    const bool open = m_db->OpenConnection(showError);
    if (!open) {
        m_error = m_db->LastConnectionErrorText();
        m_busy = IsHeldByAnotherProcess(m_error);
    }
    return open;
}

// Deletes the pending file only if this process made it; a published database is not touched,
// since its pending name was cleared.
void TAppDatabase::RemoveUnfinished()
{
    QString& pending = pendingFor(currentFdbPath());
    if (pending.isEmpty())
        return;
    QFile::remove(pending);
    pending.clear();
}

TAppDatabase::OpenResult TAppDatabase::openServer(const TDatabaseLocation& location, bool showError,
                                                  TMiniAppInterface* hook)
{
    m_server = location.DisplayText();
    if (const QString problem = TDatabaseLocation::ServerProblem(location.Server); !problem.isEmpty()) {
        m_error = problem;
        return OpenResult::NotConnected;
    }
    m_db->SetConnectionParams(location.ServerParams());
    if (!m_db->OpenConnection(showError)) {
        m_error = m_db->LastConnectionErrorText();
        return OpenResult::NotConnected;
    }
    // Keeps a hook made here alive until the function returns; a hook passed in stays the
    // caller's.
    std::unique_ptr<TMiniAppInterface> ownHook;
    if (!hook) {
        ownHook = TMiniAppInterfaceFactory::CreateOneInstance();
        hook = ownHook.get();
    }
    // Every desk completes the schema at its start; the steps are idempotent.
    if (hook->AlterDatabaseStruct()) {
        // After a schema change the connection is made anew, so work starts on the altered tables.
        m_db->CloseConnection();
        if (!m_db->OpenConnection(showError)) {
            m_error = m_db->LastConnectionErrorText();
            return OpenResult::NotConnected;
        }
    }
    return OpenResult::Ok;
}

TAppDatabase::OpenResult TAppDatabase::OpenDatabase(bool showError, TMiniAppInterface* hook)
{
    m_path = currentFdbPath();
    m_server.clear();
    if (const TDatabaseLocation location = TDatabaseLocation::Current(); location.IsServer()) {
        m_error.clear();
        m_busy = false;
        if (!enginePrepared() && !PrepareEngine(&m_error))
            return OpenResult::Busy;
        return openServer(location, showError, hook);
    }
    m_busy = false;
    m_error.clear();
    QString& pending = pendingFor(m_path);
    if (!enginePrepared() && !PrepareEngine(&m_error))
        return OpenResult::Busy;

    // A database made by this process is completed under its pending name.
    QString openPath = m_path;
    if (QFileInfo::exists(m_path)) {
        // The real file has appeared since ours was made, for instance from another process; it
        // wins and our pending copy is dropped.
        if (!pending.isEmpty()) {
            QFile::remove(pending);
            pending.clear();
        }
    } else {
        // A pending file left by an earlier failed try is used again; a new one is made only if
        // there is none.
        if (pending.isEmpty() || !QFileInfo::exists(pending)) {
            pending = TDatabaseFile::PendingPathFor(m_path);
            if (!TDatabaseFile::CreateFromTemplateIfMissing(pending, templateName(), &m_error)) {
                pending.clear();
                return OpenResult::NoDatabaseFile;
            }
        }
        openPath = pending;
    }

    if (!connect(openPath, showError))
        return m_busy ? OpenResult::Busy : OpenResult::NotConnected;
    std::unique_ptr<TMiniAppInterface> ownHook;
    if (!hook) {
        ownHook = TMiniAppInterfaceFactory::CreateOneInstance();
        hook = ownHook.get();
    }
    const bool changed = hook->AlterDatabaseStruct();
    if (openPath != m_path) {
        // The file must be closed before it changes its name. The pending name is forgotten
        // whether or not publishing succeeds, and the connection is then opened again under the
        // real path.
        m_db->CloseConnection();
        const bool published = TDatabaseFile::PublishPending(openPath, m_path, &m_error);
        pending.clear();
        if (!published)
            return OpenResult::NoDatabaseFile;
        return connect(m_path, showError) ? OpenResult::Ok : (m_busy ? OpenResult::Busy : OpenResult::NotConnected);
    }
    if (changed) {
        m_db->CloseConnection();
        if (!connect(m_path, false))
            return m_busy ? OpenResult::Busy : OpenResult::NotConnected;
    }
    return OpenResult::Ok;
}

// Repeats OpenDatabase while it reports Busy. The deadline is read before each try, so one last
// try always starts after it has passed, and only that one may show errors. With a wait of 250 ms
// and quick refusals the tries start at about 0, 100, 200 and 300 ms; with 0 there is a single
// try.
TAppDatabase::OpenResult TAppDatabase::OpenDatabaseWaiting(bool showError, TMiniAppInterface* hook, int busyWaitMs)
{
    QDeadlineTimer deadline(busyWaitMs);
    for (;;) {
        const bool last = deadline.hasExpired();
        const OpenResult result = OpenDatabase(showError && last, hook);
        // A request to end the program ends the wait too.
        if (result != OpenResult::Busy || last || TAppTermination::Requested())
            return result;
        QThread::msleep(100);
    }
}

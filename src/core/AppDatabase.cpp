/*
 * Opens the program's database, a Firebird file or one on a server, on a connection object that
 * other code finds through TAnyDB::Global(). PrepareEngine comes first, since it settles the
 * engine's lock folder and may create a new database under a pending name. A warm-up may then open
 * an existing file on its own thread; openDatabase takes that connection or opens one itself, runs
 * the schema hook and gives a new file its final name. The pending name and the flags for engine
 * and server are process-wide statics, while path, error and busy state belong to each
 * TAppDatabase.
 */
#include "AppDatabase.h"

#include "settings/TextUtils.h"

#include "core/App.h"
#include "core/DatabaseLocation.h"
#include "core/MiniAppConfigList.h"
#include "core/MiniAppInterface.h"
#include "data/AnyDB.h"
#include "data/BackupState.h"
#include "data/DatabaseFile.h"
#include "data/EngineWarmUp.h"
#include "data/EngineWatchdog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <utility>

namespace {

// Falls back to the built-in name both when no mini-app is selected and when its configuration
// names no template, so callers never get an empty name.
QString templateName()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    return (config && !config->FdbResName.isEmpty()) ? config->FdbResName : QStringLiteral("MINI_EMPTY_FDB");
}

QString currentFdbPath()
{
    // A temporary TApp is asked, not TApp::Global(), so this also works before a window has
    // registered one.
    TApp app;
    app.Init_FdbFilePath();
    return app.fdbFilePath;
}

bool& withoutServer()
{
    static bool value = false;
    return value;
}

bool& schemaStepOwed()
{
    // Set when openServer skips the connection, cleared by the first TakeOwedSchemaStep().
    static bool value = false;
    return value;
}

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
    // One database path is remembered at a time: asking for another forgets the earlier pending
    // name without removing its file. Callers receive a reference to the static, so assigning or
    // clearing through it is what records the state.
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
    // Another TAppDatabase may have registered itself since; only this object's own pointer is
    // withdrawn, before m_db is destroyed.
    if (TAnyDB::Global() == m_db.get())
        TAnyDB::SetGlobal(nullptr);
}

bool TAppDatabase::IsHeldByAnotherProcess(const QString& engineError)
{
    // Decided by the wording of the engine's message: an error with neither phrase leaves m_busy
    // false, and OpenDatabaseWaiting does not try again.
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
    TDatabaseFile::RemoveAbandonedTemporaries(fdbPath);
    QString& pending = pendingFor(fdbPath);
    // The file whose lock folder is prepared: the final path if it exists, or the pending file
    // just made, which openDatabase then opens first. If the template cannot be written it stays
    // the missing final path.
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
    const QString folder = TDatabaseFile::PrepareFirebirdEnvironment(existing, &blockedText);
    TEngineWatchdog::Start(folder);
    if (!blockedText.isEmpty()) {
        if (blocked)
            *blocked = blockedText;
        return false;
    }
    return true;
}

void TAppDatabase::StartEngineWarmUp()
{
    if (TDatabaseLocation::Current().IsServer())
        return;
    const QString fdbPath = currentFdbPath();
    if (!QFileInfo::exists(fdbPath))
        return;
    TFirebirdConnectionParams params;
    params.FromLocal_UTF8(fdbPath);
    // The mini-app's hook object of the warm-up's own: only its reading
    // check runs there.
    std::shared_ptr<const TMiniAppInterface> hook = TMiniAppInterfaceFactory::CreateOneInstance();
    TEngineWarmUp::Checks checks;
    // These checks run on the warm-up's thread after this function has returned, so they capture
    // their own copy of the path and a shared hold on the hook.
    checks.repair = [fdbPath](const QSqlDatabase& db, QString* error) {
        return TBackupState::RepairAtOpen(db, fdbPath, error);
    };
    checks.schemaComplete = [hook](const QSqlDatabase& db) { return hook->RunStartStepIfSchemaComplete(db); };
    TEngineWarmUp::Start(params, std::move(checks));
}

bool TAppDatabase::connect(const QString& path)
{
    // Set before the warm-up is asked for, because Take() is given these parameters.
    m_db->SetConnectionParams_Local_UTF8(path);
    // Opened beside the window's building, with the freeze checked.
    if (auto warm = TEngineWarmUp::Take(m_db->ConnectionParams())) {
        m_db->TakeConnectionFrom(*warm->db);
        // A failed repair leaves m_busy false, so the caller answers NotConnected and the waiting
        // loop ends instead of retrying.
        if (!warm->repaired) {
            m_error = warm->repairError;
            m_db->CloseConnection();
            return false;
        }
        // Kept for openDatabase, which uses it once to skip the schema step already done on the
        // warm-up's thread.
        m_schemaKnownComplete = warm->schemaComplete;
        return true;
    }
    const bool open = m_db->OpenConnection();
    if (!open) {
        m_error = m_db->LastConnectionErrorText();
        m_busy = IsHeldByAnotherProcess(m_error);
        return false;
    }
    // The engine lets one process at a time have the file: a freeze found
    // now was left by a backup that died, and nobody else will end it.
    if (!TBackupState::RepairAtOpen(m_db->Connection(), path, &m_error)) {
        // The caller reports it: ErrorText() says why.
        m_db->CloseConnection();
        return false;
    }
    return true;
}

void TAppDatabase::SetWithoutServer(bool value)
{
    withoutServer() = value;
}

bool TAppDatabase::TakeOwedSchemaStep()
{
    // Reading also clears the flag, so one skipped server open hands out the step once.
    return std::exchange(schemaStepOwed(), false);
}

void TAppDatabase::RemoveUnfinished()
{
    QString& pending = pendingFor(currentFdbPath());
    if (pending.isEmpty())
        return;
    // openDatabase clears the pending name once it has tried to publish the file, so a database
    // that already has its final name is not touched here.
    QFile::remove(pending);
    pending.clear();
}

TAppDatabase::OpenResult TAppDatabase::openServer(const TDatabaseLocation& location, TMiniAppInterface* hook)
{
    // Set before anything can fail: IsServer() then holds for a failed open too, and
    // StartFailureText picks the server's wording.
    m_server = location.DisplayText();
    // Checked first because ServerParams() requires a text that ParseServer() accepts.
    if (const QString problem = TDatabaseLocation::ServerProblem(location.Server); !problem.isEmpty()) {
        m_error = problem;
        return OpenResult::NotConnected;
    }
    m_db->SetConnectionParams(location.ServerParams());
    if (withoutServer()) {
        schemaStepOwed() = true;
        return OpenResult::Ok;
    }
    if (!m_db->OpenConnection()) {
        m_error = m_db->LastConnectionErrorText();
        return OpenResult::NotConnected;
    }
    std::unique_ptr<TMiniAppInterface> ownHook;
    if (!hook) {
        ownHook = TMiniAppInterfaceFactory::CreateOneInstance();
        hook = ownHook.get();
    }
    // Every desk completes the schema at its start; the steps are idempotent.
    if (hook->AlterDatabaseStruct()) {
        m_db->CloseConnection();
        if (!m_db->OpenConnection()) {
            m_error = m_db->LastConnectionErrorText();
            return OpenResult::NotConnected;
        }
    }
    return OpenResult::Ok;
}

TAppDatabase::OpenResult TAppDatabase::OpenDatabase(TMiniAppInterface* hook)
{
    const OpenResult result = openDatabase(hook);
    // A later failure does not reset m_opened, and the Ok of a start without the server counts as
    // well.
    if (result == OpenResult::Ok)
        m_opened = true;
    return result;
}

TAppDatabase::OpenResult TAppDatabase::openDatabase(TMiniAppInterface* hook)
{
    m_path = currentFdbPath();
    m_server.clear();
    if (const TDatabaseLocation location = TDatabaseLocation::Current(); location.IsServer()) {
        m_error.clear();
        m_busy = false;
        if (!enginePrepared() && !PrepareEngine(&m_error))
            return OpenResult::Busy;
        return openServer(location, hook);
    }
    m_busy = false;
    m_error.clear();
    // Taken before PrepareEngine runs, yet it sees the pending name set there: both refer to the
    // same static as long as the path is the same.
    QString& pending = pendingFor(m_path);
    if (!enginePrepared() && !PrepareEngine(&m_error))
        return OpenResult::Busy;

    // A database made by this process is completed under its pending name.
    QString openPath = m_path;
    if (QFileInfo::exists(m_path)) {
        // The final file has appeared since the pending one was made, for example through another
        // process; the existing database wins and the pending copy is dropped.
        if (!pending.isEmpty()) {
            QFile::remove(pending);
            pending.clear();
        }
    } else {
        // Normally PrepareEngine has already made the file. It is made here if that failed or the
        // file has gone; after a failed connect the name is kept, so a retry continues with the
        // same file.
        if (pending.isEmpty() || !QFileInfo::exists(pending)) {
            pending = TDatabaseFile::PendingPathFor(m_path);
            if (!TDatabaseFile::CreateFromTemplateIfMissing(pending, templateName(), &m_error)) {
                pending.clear();
                return OpenResult::NoDatabaseFile;
            }
        }
        openPath = pending;
    }

    if (!connect(openPath))
        return m_busy ? OpenResult::Busy : OpenResult::NotConnected;
    std::unique_ptr<TMiniAppInterface> ownHook;
    if (!hook) {
        ownHook = TMiniAppInterfaceFactory::CreateOneInstance();
        hook = ownHook.get();
    }
    // The exchange resets the flag, so it covers this open only; a later open runs the hook again
    // unless a new warm-up vouches for the schema.
    const bool changed = !std::exchange(m_schemaKnownComplete, false) && hook->AlterDatabaseStruct();
    if (openPath != m_path) {
        // The connection is closed before the file is renamed and opened again under its final
        // name. That reconnect also serves a changed schema, so `changed` is not looked at on this
        // path.
        m_db->CloseConnection();
        const bool published = TDatabaseFile::PublishPending(openPath, m_path, &m_error);
        pending.clear();
        if (!published)
            return OpenResult::NoDatabaseFile;
        return connect(m_path) ? OpenResult::Ok : (m_busy ? OpenResult::Busy : OpenResult::NotConnected);
    }
    if (changed) {
        m_db->CloseConnection();
        if (!connect(m_path))
            return m_busy ? OpenResult::Busy : OpenResult::NotConnected;
    }
    return OpenResult::Ok;
}

TAppDatabase::OpenResult TAppDatabase::OpenDatabaseWaiting(TMiniAppInterface* hook, int busyWaitMs,
                                                           const std::function<bool()>& stopRequested)
{
    QDeadlineTimer deadline(busyWaitMs);
    for (;;) {
        // Read before the attempt, so one full attempt still follows the deadline. With busyWaitMs
        // 0 there is exactly one; with 250 and attempts that fail at once they start near 0, 100,
        // 200 and 300 ms, the last being final.
        const bool last = deadline.hasExpired();
        const OpenResult result = OpenDatabase(hook);
        // A warm-up that was not taken (the open failed, or was of another
        // file) is closed.
        TEngineWarmUp::Finish();
        // A request to end the program ends the wait too.
        if (result != OpenResult::Busy || last || (stopRequested && stopRequested()))
            return result;
        QThread::msleep(100);
    }
}

QString TAppDatabase::StartFailureText(OpenResult result, const QString& backupFolder) const
{
    const QString crlf = QStringLiteral("\r\n");
    // The server comes from Options.ini and the reason may echo it: neither
    // is shown beyond a few lines.
    const QString error = wx::shortenedForMessage(m_error, 1000);
    QStringList lines;
    // For a server the result is not consulted: each failure gets the same text.
    if (IsServer()) {
        lines << QStringLiteral("无法打开数据库服务器上的数据库：%1").arg(wx::shortenedForMessage(m_server, 200))
              << QString() << error << QString()
              << QStringLiteral("请检查：数据库服务器是否在运行，网络是否连通，用户名和密码是否正确。")
              << QStringLiteral("也可以在“数据库 → 数据库位置”或 Options.ini 的 [Database] 中改用本机的数据库文件。");
        return lines.join(crlf);
    }
    const QString path = QDir::toNativeSeparators(m_path);
    switch (result) {
    case OpenResult::Busy:
        lines << QStringLiteral("数据库文件正被另一个程序使用：%1").arg(path) << QString() << error << QString()
              << QStringLiteral("请关闭使用它的程序（例如另一个本软件窗口或正在运行的命令），然后重新启动本软件。");
        break;
    case OpenResult::NoDatabaseFile:
        lines << QStringLiteral("软件文件夹中缺少数据库文件：%1").arg(path) << QString() << error << QString()
              << QStringLiteral("请检查软件文件夹是否可写、磁盘是否已满。");
        break;
    // Ok shares this branch so that the switch covers each OpenResult without a default.
    case OpenResult::Ok:
    case OpenResult::NotConnected:
        lines << QStringLiteral("无法打开数据库文件：%1").arg(path) << QString() << error << QString()
              << QStringLiteral("数据库文件可能已损坏。可以从备份恢复（原文件会保留）：在终端运行")
              << QStringLiteral("    wxexpress restore 备份文件")
              << QStringLiteral("备份文件在：%1").arg(QDir::toNativeSeparators(backupFolder));
        break;
    }
    return lines.join(crlf);
}

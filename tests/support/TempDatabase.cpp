/*
 * Makes a database file from a template in a temporary folder and hands out named connections to
 * it. The constructor sets the engine's environment first, then makes the folder and the file; a
 * step that fails leaves its reason in the error text and the object not ready. Open() records the
 * name of a connection and Close() takes it out again, so the destructor can close what is left
 * before the members go, and the temporary folder with them.
 */
#include "TempDatabase.h"

#include "data/DatabaseFile.h"
#include "data/DatabaseSnapshot.h"

#include <QDir>
#include <QFile>

namespace {

const QString databaseFileName = QStringLiteral("mini005.fdb");

} // namespace

void TTempDatabase::PrepareEnvironment()
{
    // Lives until the process ends: the engine keeps its lock files there as
    // long as it runs.
    static QTemporaryDir environmentDir(QDir::tempPath() + QStringLiteral("/wxexpress-test-env-XXXXXX"));
    // A static initializer runs on the first call and not again, which is what makes later calls
    // do nothing. The value itself carries no result.
    static const bool prepared = [] {
        const QDir root(environmentDir.path());
        const QString lock = root.filePath(QStringLiteral("firebird-lock"));
        const QString cache = root.filePath(QStringLiteral("cache"));
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        for (const QString& folder : {lock, cache, runtime}) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // A backup's copy is checked by the program, started for that (the
        // test program is none).
        TDatabaseSnapshot::HelperProgram = QStringLiteral(WXEXPRESS_BINARY);
        return true;
    }();
    Q_UNUSED(prepared);
}

TTempDatabase::TTempDatabase(const QString& subFolder)
{
    PrepareEnvironment();
    if (!m_tempDir.isValid()) {
        m_errorText = QStringLiteral("cannot make a temporary folder: ") + m_tempDir.errorString();
        return;
    }
    m_dir = subFolder.isEmpty() ? m_tempDir.path() : QDir(m_tempDir.path()).filePath(subFolder);
    if (!QDir().mkpath(m_dir)) {
        m_errorText = QStringLiteral("cannot make the folder ") + m_dir;
        return;
    }
    m_ready = TDatabaseFile::CreateFromTemplateIfMissing(FdbPath(), QStringLiteral("MINI_EMPTY_FDB"), &m_errorText);
}

TTempDatabase::~TTempDatabase()
{
    // A copy, because Close() removes names from the list the loop would be walking.
    const QStringList names = m_connectionNames;
    for (const QString& name : names)
        Close(name);
}

QString TTempDatabase::FdbPath() const
{
    return QDir(m_dir).filePath(databaseFileName);
}

QSqlDatabase TTempDatabase::Open(const QString& connectionName)
{
    // Closing first also drops the name from the list, so a name opened twice is held there once.
    if (QSqlDatabase::contains(connectionName))
        Close(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    m_connectionNames.append(connectionName);
    db.setDatabaseName(FdbPath());
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(QStringLiteral("quillfern"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    db.open();
    return db;
}

void TTempDatabase::Close(const QString& connectionName)
{
    {
        // The inner block ends the life of this handle before removeDatabase(), which expects no
        // QSqlDatabase of that name in use. The false keeps the lookup from opening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    m_connectionNames.removeAll(connectionName);
}

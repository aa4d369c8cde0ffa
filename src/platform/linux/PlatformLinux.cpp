#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <firebird/Interface.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wx::platform {

namespace {

class LockFileInstance : public SingleInstanceLock
{
public:
    explicit LockFileInstance(const QString& path) : m_lock(path)
    {
        // Only a dead owner makes a lock stale; a long-running instance keeps
        // its lock however old the file is.
        m_lock.setStaleLockTime(std::chrono::hours(24 * 365 * 10));
    }
    bool tryLock() { return m_lock.tryLock(0); }

private:
    QLockFile m_lock;
};

constexpr auto kClientLibrary = "libfbclient.so.2";
constexpr auto kEnginePlugin = "libEngine12.so";

// Whether the path is a folder (not a link) of this user that no one else
// may write into. With `make` the folder is made first (mode 0700) and a
// folder of this user with wider rights is narrowed.
bool isOwnPrivateFolder(const QString& path, bool make)
{
    const QByteArray native = QFile::encodeName(path);
    if (make && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return make && ::chmod(native.constData(), 0700) == 0;
}

} // namespace

QString userRuntimeFolder()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && isOwnPrivateFolder(runtimeDir, false))
        return runtimeDir;
    // A name in the shared temporary folder that another user could have
    // made first: used only after checking whose it is.
    const QString inTemp = QDir(QDir::tempPath()).filePath(QStringLiteral("wxexpress-%1").arg(::geteuid()));
    if (isOwnPrivateFolder(inTemp, true))
        return inTemp;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString inCache = QDir(cache).filePath(QStringLiteral("wxexpress-run"));
        if (isOwnPrivateFolder(inCache, true))
            return inCache;
    }
    return {};
}

std::unique_ptr<SingleInstanceLock> tryAcquireSingleInstance(const QString& name)
{
    const QString folder = userRuntimeFolder();
    if (folder.isEmpty())
        return nullptr;
    auto lock = std::make_unique<LockFileInstance>(QDir(folder).filePath(name + QStringLiteral(".lock")));
    if (!lock->tryLock())
        return nullptr;
    return lock;
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QStringList missingDatabaseClientParts()
{
    QLibrary client(QString::fromLatin1(kClientLibrary));
    if (!client.load())
        return {QStringLiteral("%1（Firebird客户端库，软件包 libfbclient2）").arg(QLatin1String(kClientLibrary))};

    using MasterFn = Firebird::IMaster* (*)();
    auto getMaster = reinterpret_cast<MasterFn>(client.resolve("fb_get_master_interface"));
    QString pluginDir;
    if (getMaster) {
        if (Firebird::IMaster* master = getMaster()) {
            if (Firebird::IConfigManager* config = master->getConfigManager())
                pluginDir = QString::fromLocal8Bit(config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS));
        }
    }
    // The client library stays loaded: the database driver uses it next.
    if (pluginDir.isEmpty() || !QFileInfo::exists(QDir(pluginDir).filePath(QLatin1String(kEnginePlugin))))
        return {QStringLiteral("%1（Firebird嵌入式引擎，软件包 firebird3.0-server-core）")
                    .arg(QLatin1String(kEnginePlugin))};
    return {};
}

bool shutDownDatabaseEngine(int timeoutMs)
{
    // Only a library the process has loaded already: loading it now would
    // start an engine just to end it. The reference taken here is never
    // given back; the process is about to end.
    void* client = ::dlopen(kClientLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (!client)
        return true;
    const auto shutdown = reinterpret_cast<decltype(&fb_shutdown)>(::dlsym(client, "fb_shutdown"));
    // Safe while another thread is inside the engine: the client library
    // itself, when it handles SIGINT and SIGTERM, makes this call from a
    // thread of its own at whatever moment the signal comes.
    return shutdown && shutdown(static_cast<unsigned int>(timeoutMs), fb_shutrsn_signal) == 0;
}

QString executableSuffix()
{
    return {};
}

QChar pathSeparator()
{
    return QLatin1Char('/');
}

bool processRunsThisProgram(qint64 pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !exe.isEmpty() && exe == QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

bool processHasEnded(qint64 pid)
{
    if (pid <= 0)
        return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    // "Z" (zombie) or "X" (dead) in the state field after the command name.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X';
}

} // namespace wx::platform

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLockFile>
#include <QSysInfo>

#include <firebird/Interface.h>

#include <chrono>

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

} // namespace

std::unique_ptr<SingleInstanceLock> tryAcquireSingleInstance(const QString& name)
{
    auto lock = std::make_unique<LockFileInstance>(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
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

QString executableSuffix()
{
    return {};
}

QChar pathSeparator()
{
    return QLatin1Char('/');
}

} // namespace wx::platform

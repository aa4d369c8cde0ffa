// The stub backend: every platform function with only Qt and standard C++,
// a plain fallback or a plain "cannot" where the system's help is needed.
// It is compiled to prove that nothing outside the platform folder leans on
// one system, and as the start of a backend for another one.
#include "platform/Platform.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace wx::platform {

namespace {

class LockFileInstance : public SingleInstanceLock
{
public:
    explicit LockFileInstance(const QString& path) : m_lock(path) {}
    bool tryLock() { return m_lock.tryLock(0); }

private:
    QLockFile m_lock;
};

} // namespace

QString userRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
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
    return {QStringLiteral("Firebird嵌入式引擎（此系统上不受支持）")};
}

QString executableSuffix()
{
    return {};
}

QChar pathSeparator()
{
    return QDir::separator();
}

// Without a way to ask, a process counts as running: nothing of it is
// removed or replaced.
bool processHasEnded(qint64 pid)
{
    return pid <= 0;
}

bool processRunsThisProgram(qint64)
{
    return false;
}

} // namespace wx::platform

// The stub backend: every platform function with only Qt and standard C++,
// a plain fallback or a plain "cannot" where the system's help is needed.
// It is compiled to prove that nothing outside the platform folder leans on
// one system, and as the start of a backend for another one.
#include "platform/Platform.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace wx::platform {

QString userRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

// Without a lock the system keeps, every start counts as the only one.
std::unique_ptr<SingleInstanceLock> tryAcquireSingleInstance(const QString&)
{
    return std::make_unique<SingleInstanceLock>();
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QStringList missingDatabaseClientParts()
{
    return {QStringLiteral("Firebird嵌入式引擎（此系统上不受支持）")};
}

// No client library is known here, so there is no engine to end.
bool shutDownDatabaseEngine(int)
{
    return true;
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

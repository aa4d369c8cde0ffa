/*
 * Tests the name as text first and looks at the disk only once the text has passed, so a path with
 * folders in it is never built. RunningFile must be asked while the old program still runs; its
 * result goes into Refusal, and the reason Refusal gives goes into RefusalLine.
 */
#include "MasterExecutable.h"

#include "platform/Platform.h"
#include "platform/Processes.h"

#include <QFileInfo>

#include <algorithm>

std::optional<wx::platform::FileIdentity> TMasterExecutable::RunningFile(qint64 masterPid)
{
    return wx::platform::processExecutable(masterPid);
}

QString TMasterExecutable::Refusal(const QString& masterDir, const QString& masterExeName,
                                   const std::optional<wx::platform::FileIdentity>& runningFile)
{
    const QString& name = masterExeName;
    if (name.trimmed().isEmpty())
        return QStringLiteral("没有指定要替换的程序文件");
    // A name such as "../a" fails on its slash and ".." on its leading dot; blanks at either end
    // fail too.
    const bool plain =
        !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
        !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1Char('-')) && name.trimmed() == name &&
        std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!plain)
        return QStringLiteral("这不是程序文件夹中的一个文件名");
    if (!name.endsWith(wx::platform::executableSuffix(), Qt::CaseInsensitive))
        return QStringLiteral("这不是程序文件的名字");
    const QString path = masterDir + name;
    const QFileInfo info(path);
    // isFile follows links, so links and junctions are asked about separately.
    if (info.isSymLink() || info.isJunction() || !info.isFile())
        return QStringLiteral("程序文件夹中没有这个程序文件");
    if (!wx::platform::isProgramFile(path))
        return QStringLiteral("这个文件不是可执行的程序");
    // Without a running file this comparison is skipped and the checks above decide alone.
    if (runningFile && wx::platform::fileIdentity(path) != runningFile)
        return QStringLiteral("这不是正在运行的旧程序的文件");
    return {};
}

QString TMasterExecutable::RefusalLine(const QString& masterExeName, const QString& reason)
{
    return QStringLiteral("升级失败！MasterExeName=%1 不是本软件的程序文件（%2），没有替换任何文件。")
        .arg(masterExeName, reason);
}

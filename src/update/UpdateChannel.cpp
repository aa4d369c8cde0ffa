/*
 * Decides how a copy of the program may be updated and words the refusal for copies that cannot
 * update themselves. Of gathers three facts about the folder and hands them to Decide, which
 * touches no files; RefusalText turns the resulting kind into text.
 */
#include "UpdateChannel.h"

#include "platform/Conventions.h"
#include "settings/ProgramFolder.h"

#include <QDir>
#include <QTemporaryFile>

TUpdateChannel::Kind TUpdateChannel::Decide(bool systemFolder, bool portable, bool writable)
{
    // The order matters: a system folder wins even when portable and writable are both true.
    if (systemFolder)
        return Kind::PackageManager;
    if (writable)
        return Kind::SelfUpdate;
    return portable ? Kind::ReadOnlyPortable : Kind::PackageManager;
}

TUpdateChannel::Kind TUpdateChannel::Of(const QString& exeDir)
{
    const bool systemFolder = wx::platform::isSystemProgramFolder(exeDir);
    // A system folder is never written to, not even tried (by root either).
    return Decide(systemFolder, TProgramFolder::IsPortableFolder(exeDir), !systemFolder && CanWriteIn(exeDir));
}

bool TUpdateChannel::CanWriteIn(const QString& folder)
{
    // Opening creates a real, uniquely named file, which the destructor deletes again on return.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".wxexpress-write-check-XXXXXX")));
    return probe.open();
}

QString TUpdateChannel::RefusalText(Kind kind, const QString& exeDir)
{
    switch (kind) {
    case Kind::SelfUpdate:
        return {};
    case Kind::PackageManager:
        return QStringLiteral("本软件是由系统的软件包管理器安装的，不能在软件里自行升级。\r\n\r\n"
                              "请用系统的软件包管理器（例如“软件”应用，或者 apt）升级到新版本。");
    case Kind::ReadOnlyPortable:
        return QStringLiteral("软件所在的文件夹不能写入，无法自动升级：\r\n%1\r\n\r\n"
                              "请把整个软件文件夹移到您可以写入的位置后再升级，或者请管理员替换软件文件。")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(exeDir)));
    }
    return {};
}

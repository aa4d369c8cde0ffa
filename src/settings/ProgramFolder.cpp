/*
 * Resolves the folder from an override, which wins while it is not empty, or from a default worked
 * out on first need and then kept. SetHome belongs before the first path is asked for, since paths
 * already handed out do not follow a later change.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& homeDir()
{
    static QString dir;
    return dir;
}

QString defaultProgramFolder()
{
    static const QString folder = [] {
        const QString exeDir = QCoreApplication::applicationDirPath();
        // Tested before the data folder is looked up, so a portable copy creates no folder there.
        if (TProgramFolder::IsPortableFolder(exeDir))
            return exeDir;
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty())
            return exeDir;
        QDir().mkpath(data);
        return data;
    }();
    return folder;
}

} // namespace

bool TProgramFolder::IsPortableFolder(const QString& exeDir)
{
    const QDir dir(exeDir);
    return QFileInfo::exists(dir.filePath(QStringLiteral("portable"))) ||
           !dir.entryList({QStringLiteral("mini[0-9][0-9][0-9].fdb")}, QDir::Files).isEmpty() ||
           QFileInfo::exists(dir.filePath(QStringLiteral("Options.ini")));
}

QString TProgramFolder::WithSlash()
{
    QString dir = homeDir().isEmpty() ? defaultProgramFolder() : homeDir();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    // cleanPath drops a trailing slash except on the root: "/opt/app/" comes back as "/opt/app"
    // and gets one here, while "/" already ends with its own.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void TProgramFolder::SetHome(const QString& dir)
{
    homeDir() = dir;
}

QString TProgramFolder::ChosenHome()
{
    if (homeDir().isEmpty())
        return {};
    return QDir::cleanPath(QDir(homeDir()).absolutePath());
}

QString TProgramFolder::OptionsFilePath()
{
    return WithSlash() + QStringLiteral("Options.ini");
}

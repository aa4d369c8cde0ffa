#include "App.h"

#include "core/MiniAppUtils.h"
#include "platform/Platform.h"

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

// Where the data lives when no --home is given. Decided once per process: a
// database made in the data folder must not make a later call look portable.
QString defaultProgramFolder()
{
    static const QString folder = [] {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (TApp::IsPortableFolder(exeDir))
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

TApp::TApp() : PCName(wx::platform::computerName().left(128).trimmed()) {}

bool TApp::IsPortableFolder(const QString& exeDir)
{
    const QDir dir(exeDir);
    return QFileInfo::exists(dir.filePath(QStringLiteral("portable"))) ||
           QFileInfo::exists(dir.filePath(FdbFileName())) ||
           QFileInfo::exists(dir.filePath(QStringLiteral("Options.ini")));
}

QString TApp::ExeDirWithSlant()
{
    QString dir = homeDir().isEmpty() ? defaultProgramFolder() : homeDir();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void TApp::SetHomeDir(const QString& dir)
{
    homeDir() = dir;
}

QString TApp::OptionsIniFilePath()
{
    return ExeDirWithSlant() + QStringLiteral("Options.ini");
}

void TApp::Init_FdbFilePath()
{
    IsWorkFdb = true;
    fdbFilePath = ExeDirWithSlant() + FdbFileName();
}

QString TApp::FdbFileName()
{
    return QStringLiteral("mini%1.fdb").arg(TMiniAppUtils::MakeAppID00N(TMiniAppUtils::GetAppID_ByComplier()));
}

TApp*& TApp::Global()
{
    static TApp* app = nullptr;
    return app;
}

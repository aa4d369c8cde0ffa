/*
 * Settles where the program keeps its database and Options.ini: in the folder given to SetHomeDir,
 * else beside the executable. That folder is shared by all TApp objects and read at each call, but
 * fdbFilePath is fixed by Init_FdbFilePath, so the folder must be set first.
 */
#include "App.h"

#include "app/MiniAppUtils.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString& homeDir()
{
    static QString dir;
    return dir;
}

} // namespace

TApp::TApp() : PCName(wx::platform::computerName().left(128).trimmed()) {}

QString TApp::ExeDirWithSlant()
{
    QString dir = homeDir().isEmpty() ? QCoreApplication::applicationDirPath() : homeDir();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    // A root folder keeps its slash after cleaning and gets no second one.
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

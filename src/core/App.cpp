/*
 * Answers where this run's folder, options file and database file are, passing folder questions on
 * to TProgramFolder and adding the database file name itself.
 */
#include "App.h"

#include "core/MiniAppUtils.h"
#include "platform/Platform.h"
#include "settings/ProgramFolder.h"



TApp::TApp() : PCName(wx::platform::computerName().left(128).trimmed()) {}

bool TApp::IsPortableFolder(const QString& exeDir)
{
    return TProgramFolder::IsPortableFolder(exeDir);
}

QString TApp::ExeDirWithSlant()
{
    return TProgramFolder::WithSlash();
}

void TApp::SetHomeDir(const QString& dir)
{
    TProgramFolder::SetHome(dir);
}

QString TApp::OptionsIniFilePath()
{
    return TProgramFolder::OptionsFilePath();
}

// Only composes the path, from the folder in force now, so SetHomeDir has to come first.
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

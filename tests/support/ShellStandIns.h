#pragma once

#include "core/ShellInterface.h"
#include "shell/AppServices.h"
#include "shell/ShellServices.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// Services for a main window under test that record what the window asked
// of them and do nothing else.
class TRecordingServices : public TShellServices
{
public:
    bool Updatable = true;
    QList<QPair<QString, QString>> Popular;
    int UpdateChecks = 0;
    int UpdatesAsked = 0;
    int PopularReads = 0;
    QList<QDateTime> TimedBackups;
    int ClosingBackups = 0;

    void CheckForUpdate(QWidget*) override { ++UpdateChecks; }
    bool CanUpdate() const override { return Updatable; }
    void UpdateNow(QWidget*) override { ++UpdatesAsked; }
    bool RemoveUpdateFolder() override { return true; }
    void TimedBackup(const QDateTime& fired) override { TimedBackups << fired; }
    void ClosingBackup(QWidget*) override { ++ClosingBackups; }
    QList<QPair<QString, QString>> PopularMiniApps() override
    {
        ++PopularReads;
        return Popular;
    }
};

// The program's own backups; the update and the web list stay out (no
// maker's service in tests).
class TBackupServices : public TAppServices
{
public:
    void CheckForUpdate(QWidget*) override {}
    bool CanUpdate() const override { return false; }
    void UpdateNow(QWidget*) override {}
    bool RemoveUpdateFolder() override { return true; }
    QList<QPair<QString, QString>> PopularMiniApps() override { return {}; }
};

// A main window stand-in for panes tested without the window: current while
// it exists, counting what it was asked.
class TRecordingShell : public TShellInterface
{
public:
    TRecordingShell() { MakeCurrent(); }
    ~TRecordingShell() override = default;

    int SendingsChanges = 0;
    int UpdatesAsked = 0;

    void SendingsChanged() override { ++SendingsChanges; }
    bool UpdateNow() override
    {
        ++UpdatesAsked;
        return true;
    }
};

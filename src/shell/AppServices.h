#pragma once

#include "services/BackgroundBackup.h"
#include "shell/ShellServices.h"

// The program's services for its main window: the update through the
// maker's file store, the backups of a local database (a database on a
// server is backed up on the server; the timed ones are made beside the
// window, see TBackgroundBackup), the popular list of the web service.
class TAppServices : public TShellServices
{
public:
    TAppServices();

    void CheckForUpdate(QWidget* owner) override;
    bool CanUpdate() const override { return true; }
    void UpdateNow(QWidget* owner) override;
    bool RemoveUpdateFolder() override;
    void TimedBackup(const QDateTime& fired) override;
    void ClosingBackup(QWidget* owner) override;
    QList<QPair<QString, QString>> PopularMiniApps() override;

    // The timed backup under way, if any.
    TBackgroundBackup& TimedBackups() { return m_timed; }

private:
    TBackgroundBackup m_timed;
};

#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QDateTime;
class QWidget;

// The work the main window has done at its moments, by the program's
// services: the update check 2 seconds after the first activation and the
// one the user asks for, the clean-up of the update folder, the timed and
// closing backups, the menu's popular mini-apps. The program hands the
// window TAppServices; a window given none (tests of the window itself)
// only times.
class TShellServices
{
public:
    virtual ~TShellServices() = default;

    // The automatic check; asks only when there is an update.
    virtual void CheckForUpdate(QWidget* owner) = 0;
    // Whether the update code is there (the menu's update items work).
    virtual bool CanUpdate() const = 0;
    // The check the user asked for; says what it found.
    virtual void UpdateNow(QWidget* owner) = 0;
    // One clean-up tick of the update folder left by an update; true when
    // the folder is gone.
    virtual bool RemoveUpdateFolder() = 0;
    // The backup of the hour that fired (8, 12, 16 and 20 o'clock).
    virtual void TimedBackup(const QDateTime& fired) = 0;
    // The backup while the window closes; a failed copy is shown with the
    // window as the box's owner.
    virtual void ClosingBackup(QWidget* owner) = 0;
    // The popular mini-apps: each entry's Chinese name and ID name
    // ("005_WxExpress"), in list order; empty while not known.
    virtual QList<QPair<QString, QString>> PopularMiniApps() = 0;
};

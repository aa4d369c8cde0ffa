#include "UpdateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TUpdateFolder::TUpdateFolder(const QString& updateDir)
    : m_dir(updateDir)
    , m_lock(LockPathOf(updateDir))
{
    // Only a dead holder makes a lock stale, never its age: a download may
    // take long.
    m_lock.setStaleLockTime(0);
}

QString TUpdateFolder::BesideExecutable()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()) + QStringLiteral("/_TempUpdate/");
}

QString TUpdateFolder::LockPathOf(const QString& updateDir)
{
    return QDir::cleanPath(updateDir) + QStringLiteral(".lock");
}

bool TUpdateFolder::TryLock()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}

TUpdateJournal::Outcome TUpdateFolder::Recover()
{
    return TUpdateJournal::Recover(TUpdateJournal::PathIn(m_dir));
}

bool TUpdateFolder::Remove()
{
    QDir dir(m_dir);
    if (!dir.exists())
        return true;
    if (Recover() == TUpdateJournal::Outcome::Unreadable)
        return false;
    dir.removeRecursively();
    return !QFileInfo::exists(m_dir);
}

TUpdateJournal::Outcome TUpdateFolder::RecoverAtStart(const QString& updateDir)
{
    if (!QFileInfo::exists(TUpdateJournal::PathIn(updateDir)))
        return TUpdateJournal::Outcome::NoJournal;
    TUpdateFolder folder(updateDir);
    if (!folder.TryLock())
        return TUpdateJournal::Outcome::NoJournal;
    return folder.Recover();
}

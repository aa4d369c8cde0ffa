#include "UpdateFolder.h"

#include "platform/Files.h"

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

QString TUpdateFolder::nameOf(const QString& updateDir)
{
    // Without its trailing separator: with one, the system would look
    // through a link at the name.
    return QDir::cleanPath(updateDir);
}

bool TUpdateFolder::IsLinkAt(const QString& updateDir)
{
    const QFileInfo info(nameOf(updateDir));
    return info.isSymLink() || info.isJunction();
}

bool TUpdateFolder::Exists() const
{
    const QFileInfo info(nameOf(m_dir));
    return info.exists() || info.isSymLink();
}

TUpdateJournal::Outcome TUpdateFolder::Recover()
{
    // A journal reached through a link is none of this folder's.
    if (IsLinkAt(m_dir))
        return TUpdateJournal::Outcome::NoJournal;
    return TUpdateJournal::Recover(TUpdateJournal::PathIn(m_dir));
}

bool TUpdateFolder::Remove()
{
    if (!Exists())
        return true;
    if (Recover() == TUpdateJournal::Outcome::Unreadable)
        return false;
    // Never through a link: one in the folder's place, or inside it, goes
    // itself, and what it points to stays.
    wx::platform::removeTree(nameOf(m_dir));
    return !Exists();
}

TUpdateJournal::Outcome TUpdateFolder::RecoverAtStart(const QString& updateDir)
{
    if (IsLinkAt(updateDir) || !QFileInfo::exists(TUpdateJournal::PathIn(updateDir)))
        return TUpdateJournal::Outcome::NoJournal;
    TUpdateFolder folder(updateDir);
    if (!folder.TryLock())
        return TUpdateJournal::Outcome::NoJournal;
    return folder.Recover();
}

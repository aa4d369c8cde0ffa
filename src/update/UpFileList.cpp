/*
 * Replaces program files by their new versions from an update folder and undoes the work when a
 * step fails. Collect pairs the files, and the other steps walk that list. Delete_BakFiles belongs
 * before ReplaceFiles, because a leftover "_bak" file blocks the rename that moves the old file
 * aside.
 */
#include "UpFileList.h"

#include "platform/Files.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TUpFileList TUpFileList::Collect(const QString& masterDir, const QString& masterExeName, const QString& updateDir)
{
    TUpFileList list;
    list.Add(masterDir + masterExeName, updateDir + QStringLiteral("_Main") + wx::platform::executableSuffix());
    const QStringList names =
        QDir(updateDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // "_help.dat_" becomes "help.dat". The length test skips "__", which would leave an empty
        // name; "_Main" has no closing underscore and is not added twice.
        if (name.size() > 2 && name.startsWith(QLatin1Char('_')) && name.endsWith(QLatin1Char('_')))
            list.Add(masterDir + name.mid(1, name.size() - 2), updateDir + name);
    }
    return list;
}

QString TUpFileList::MissingUpdateFile() const
{
    for (const TUpFile& f : Items) {
        if (!QFileInfo::exists(f.UpdateFilePath))
            return f.UpdateFilePath;
    }
    return {};
}

QString TUpFileList::Delete_BakFiles() const
{
    for (const TUpFile& f : Items) {
        QFile::remove(BakPath(f.MasterFilePath));
        QFile::remove(f.MasterFilePath + QStringLiteral(".bak"));
    }
    // The results of remove() are ignored above, since a missing file is no failure; what counts
    // is what is still there. exists() follows links, so a dangling link needs its own test.
    for (const TUpFile& f : Items) {
        if (QFileInfo::exists(BakPath(f.MasterFilePath)) || QFileInfo(BakPath(f.MasterFilePath)).isSymLink())
            return BakPath(f.MasterFilePath);
    }
    return {};
}

bool TUpFileList::Delete_UpFiles() const
{
    bool all = true;
    for (const TUpFile& f : Items) {
        if (QFileInfo::exists(f.UpdateFilePath) && !QFile::remove(f.UpdateFilePath))
            all = false;
    }
    return all;
}

bool TUpFileList::CopyAtomically(const QString& source, const QString& target, int permissions)
{
    const QFileInfo targetInfo(target);
    if (!QDir().mkpath(targetInfo.absolutePath()))
        return false;
    const QString temporary = target + QStringLiteral(".wxnew");
    // Clears what an interrupted earlier run may have left.
    QFile::remove(temporary);
    QFile in(source);
    QFile out(temporary);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    bool ok = true;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (out.write(chunk.constData(), got) != got) {
            ok = false;
            break;
        }
    }
    // A full disk may only show when the buffer is flushed.
    ok = ok && out.flush() && out.error() == QFileDevice::NoError && out.size() == in.size();
    out.close();
    // Set before the rename, so that the target appears with its final mode.
    ok = ok && QFile::setPermissions(temporary, QFileDevice::Permissions(permissions));
    ok = ok && wx::platform::replaceFile(temporary, target) == 0;
    if (!ok)
        QFile::remove(temporary);
    return ok;
}

// Works in two passes: all old files are moved aside before the first new one is copied. On
// success the "_bak" files stay.
bool TUpFileList::ReplaceFiles(QString& failedMasterFile) const
{
    QList<const TUpFile*> movedAside;
    QList<const TUpFile*> copied;
    QList<int> keptPermissions;
    bool ok = true;
    for (const TUpFile& f : Items) {
        // Read before the rename takes the file away, and one entry is added per item, new files
        // included, so that index i fits in the second pass.
        const QFileInfo master(f.MasterFilePath);
        // The new file keeps the mode of the file it replaces.
        keptPermissions << int(master.exists() ? master.permissions() : QFileInfo(f.UpdateFilePath).permissions());
        if (!master.exists())
            continue;
        if (!QFile::rename(f.MasterFilePath, BakPath(f.MasterFilePath))) {
            failedMasterFile = f.MasterFilePath;
            ok = false;
            break;
        }
        movedAside << &f;
    }
    for (qsizetype i = 0; ok && i < Items.size(); ++i) {
        const TUpFile& f = Items.at(i);
        if (!CopyAtomically(f.UpdateFilePath, f.MasterFilePath, keptPermissions.at(i))) {
            failedMasterFile = f.MasterFilePath;
            ok = false;
            break;
        }
        copied << &f;
    }
    if (ok)
        return true;
    // Also removes files that had no old version, which the next loop does not reach.
    for (const TUpFile* f : copied)
        QFile::remove(f->MasterFilePath);
    // QFile::rename does not overwrite, so the name must be free before the old file goes back.
    for (const TUpFile* f : movedAside) {
        QFile::remove(f->MasterFilePath);
        QFile::rename(BakPath(f->MasterFilePath), f->MasterFilePath);
    }
    return false;
}

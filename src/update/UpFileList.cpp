/*
 * Pairs each new file with the file it replaces and swaps them as one journaled step that is
 * undone as a whole when a part fails. ReplaceFiles first stages the new files and keeps the old
 * ones, and only then lets the journal say that replacing has begun. Up to that point a failure
 * needs nothing but clearing away; after it the old files have to be put back.
 */
#include "UpFileList.h"

#include "platform/Files.h"
#include "platform/Platform.h"
#include "update/UpdateJournal.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TUpFileList TUpFileList::Collect(const QString& masterDir, const QString& masterExeName, const QString& updateDir)
{
    TUpFileList list;
    list.UpdateDir = updateDir;
    // Added without a look at the disk, so that MissingUpdateFile can report it when it is absent.
    list.Add(masterDir + masterExeName, updateDir + QStringLiteral("_Main") + wx::platform::executableSuffix());
    const QStringList names =
        QDir(updateDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // "_data.txt_" becomes "data.txt". The size test keeps out "__", whose master path would
        // be the folder itself.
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
    // The removals above are not checked one by one; what is still there decides. exists() is
    // false for a link whose target is gone, hence the second test.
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
        // A file already gone counts as deleted, and one failure does not stop the rest.
        if (QFileInfo::exists(f.UpdateFilePath) && !QFile::remove(f.UpdateFilePath))
            all = false;
    }
    return all;
}

QString TUpFileList::JournalPath() const
{
    // A list without UpdateDir takes the folder of its first update file.
    if (!UpdateDir.isEmpty() || Items.isEmpty())
        return TUpdateJournal::PathIn(UpdateDir);
    return TUpdateJournal::PathIn(QFileInfo(Items.first().UpdateFilePath).absolutePath() + QLatin1Char('/'));
}

bool TUpFileList::stage(const QString& source, const QString& target, int permissions)
{
    const QString staged = TUpdateJournal::StagedPath(target);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // Clears what an earlier run may have left. The mode is set after the bytes are written, since
    // a read-only mode could block the writing.
    QFile::remove(staged);
    // A full disk shows as a failed write.
    return wx::platform::copyFileBytes(source, staged).failure == wx::platform::FileCopy::Failure::None &&
           QFile::setPermissions(staged, QFileDevice::Permissions(permissions)) &&
           wx::platform::syncFile(staged) == 0;
}

bool TUpFileList::keep(const QString& masterFilePath)
{
    const QString kept = TUpdateJournal::KeptPath(masterFilePath);
    QFile::remove(kept);
    // A link needs no second copy of the bytes; where none can be made, the file is copied and
    // synced.
    if (wx::platform::linkFile(masterFilePath, kept) == 0)
        return true;
    return wx::platform::copyFileBytes(masterFilePath, kept).failure == wx::platform::FileCopy::Failure::None &&
           wx::platform::syncFile(kept) == 0;
}

bool TUpFileList::ReplaceFiles(QString& failedMasterFile) const
{
    if (Items.isEmpty())
        return true;
    const QString journal = JournalPath();
    QList<TUpdateJournal::TEntry> entries;
    for (const TUpFile& f : Items) {
        const QFileInfo master(f.MasterFilePath);
        TUpdateJournal::TEntry e;
        e.MasterFilePath = f.MasterFilePath;
        e.HadOld = master.exists();
        // The new file keeps the mode of the file it replaces.
        e.Permissions = int(e.HadOld ? master.permissions() : QFileInfo(f.UpdateFilePath).permissions());
        e.Sha256 = TUpdateSignature::FileSha256(f.UpdateFilePath);
        // An empty digest means the new file could not be read. Nothing has been written yet, so
        // there is nothing to discard.
        if (e.Sha256.isEmpty()) {
            failedMasterFile = f.MasterFilePath;
            return false;
        }
        entries << e;
    }
    // Until the journal says "replacing" no old file has changed: a failure
    // only takes away what was added.
    const auto discard = [&](const QString& file) {
        failedMasterFile = file;
        // The journal goes last: if this is interrupted, it still names the files to clear away.
        TUpdateJournal::Discard(entries);
        TUpdateJournal::Remove(journal);
        return false;
    };
    // Written before the first staged file, so that an interrupted run leaves a record of what it
    // was adding.
    if (!TUpdateJournal::Write(journal, TUpdateJournal::State::Staging, entries))
        return discard(Items.first().MasterFilePath);
    for (qsizetype i = 0; i < Items.size(); ++i) {
        const TUpFile& f = Items.at(i);
        TUpdateJournal::Step(QStringLiteral("stage ") + QFileInfo(f.MasterFilePath).fileName());
        if (!stage(f.UpdateFilePath, f.MasterFilePath, entries.at(i).Permissions))
            return discard(f.MasterFilePath);
    }
    for (const TUpdateJournal::TEntry& e : entries) {
        // A file new to the folder has no old version to keep.
        if (!e.HadOld)
            continue;
        TUpdateJournal::Step(QStringLiteral("keep ") + QFileInfo(e.MasterFilePath).fileName());
        if (!keep(e.MasterFilePath))
            return discard(e.MasterFilePath);
    }
    // The names of the staged and kept files should reach the disk before the journal relies on
    // them.
    TUpdateJournal::SyncFolders(entries);
    TUpdateJournal::Step(QStringLiteral("commit"));
    if (!TUpdateJournal::Write(journal, TUpdateJournal::State::Replacing, entries))
        return discard(Items.first().MasterFilePath);
    if (!TUpdateJournal::Replace(entries, &failedMasterFile)) {
        // Some files may already be new here, so discarding is not enough. The change of direction
        // is recorded before the first old file is put back.
        TUpdateJournal::Write(journal, TUpdateJournal::State::RollingBack, entries);
        TUpdateJournal::RollBack(entries);
        TUpdateJournal::Remove(journal);
        return false;
    }
    TUpdateJournal::Step(QStringLiteral("finish"));
    // The journal goes before the kept files. The other way round, an interruption would leave a
    // journal that says replacing while the old files are gone.
    TUpdateJournal::Remove(journal);
    TUpdateJournal::ForgetKept(entries);
    return true;
}

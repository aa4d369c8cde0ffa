#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The note a replacement of the program files keeps in the update folder, so
// that a replacement cut short (the updater killed, a logout, a power cut)
// is finished or undone at the next start instead of leaving half of one
// version beside half of the other.
//
// A replacement goes through these states, each written to the disk before
// the next step starts:
//   Staging      every new file is copied beside its old one as
//                "<name>.wxnew" and synced, every old one gets a second name
//                "<name>_bak" (a hard link); no old file has changed yet.
//   Replacing    each "<name>.wxnew" is renamed over "<name>" in one step.
//   RollingBack  each "<name>_bak" is renamed back over "<name>".
// The journal goes once every file is where it belongs. Recover() undoes a
// journal left in Staging or RollingBack, and finishes one left in Replacing
// when every new file is there with its digest (undoes it otherwise).
class TUpdateJournal
{
public:
    enum class State { Staging, Replacing, RollingBack };

    // One file of the replacement.
    struct TEntry
    {
        QString MasterFilePath;
        // The SHA-256 of the new file's bytes (32 bytes).
        QByteArray Sha256;
        // Whether the program folder had the file before.
        bool HadOld = false;
        // The permissions the new file gets (QFileDevice::Permissions).
        int Permissions = 0;
    };

    enum class Outcome {
        NoJournal,  // nothing was left unfinished
        Completed,  // the new files are all in place
        RolledBack, // the old files are all back
        Unreadable  // a journal nobody can read; it stays for a person to look at
    };

    static QString PathIn(const QString& updateDir) { return updateDir + QStringLiteral("replace.journal"); }
    static QString StagedPath(const QString& masterFilePath) { return masterFilePath + QStringLiteral(".wxnew"); }
    static QString KeptPath(const QString& masterFilePath) { return masterFilePath + QStringLiteral("_bak"); }

    // Writes the journal through a temporary file, synced and renamed into
    // place, and syncs the folder: after it returns true the state survives
    // a power cut.
    static bool Write(const QString& path, State state, const QList<TEntry>& entries);
    static bool Read(const QString& path, State& state, QList<TEntry>& entries);
    // Removes the journal for good (the folder synced).
    static bool Remove(const QString& path);

    // Finishes or undoes what the journal at path describes, then removes
    // it. Never run while another process replaces the files (the update
    // folder's lock keeps them apart).
    static Outcome Recover(const QString& path);

    // Each step of a replacement and of a recovery is announced here before
    // it is taken (the process tests stop the updater there to kill it).
    static inline std::function<void(const QString& step)> AtStep;
    static void Step(const QString& step)
    {
        if (AtStep)
            AtStep(step);
    }

    // Renames every "<name>.wxnew" over its name; false at the first that
    // does not go (named in failedMasterFile when given).
    static bool Replace(const QList<TEntry>& entries, QString* failedMasterFile = nullptr);
    // Brings every old file back, removes the new files that had none and
    // every staged file.
    static void RollBack(const QList<TEntry>& entries);
    // Removes the staged files and the second names of the old files, for a
    // replacement that had not changed any old file yet.
    static void Discard(const QList<TEntry>& entries);
    // Removes the second names of the old files.
    static void ForgetKept(const QList<TEntry>& entries);
    // Syncs the folders of the given files' names.
    static void SyncFolders(const QList<TEntry>& entries);

private:
    static bool newFilesAreThere(const QList<TEntry>& entries);
};

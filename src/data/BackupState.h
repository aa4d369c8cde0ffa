#pragma once

#include <QSqlDatabase>
#include <QString>

// The engine's backup state of a local database file.
//
// A backup freezes the file (ALTER DATABASE BEGIN BACKUP): from then on every
// change goes to "<file>.delta" until END BACKUP merges it back. A process
// killed between the two leaves the file frozen; every later change then
// lives only in the delta, a plain copy of the file misses them, and the
// next freeze would start a new, empty delta over the old one. So the state
// is put right at every open, before anything is read or written.
class TBackupState
{
public:
    enum State { Unknown = -1, Normal = 0, Stalled = 1, Merge = 2 };

    static State Read(const QSqlDatabase& connection);
    static QString DeltaPathFor(const QString& fdbPath);

    // Ends a freeze that nobody ends any more (merging the delta into the
    // file), then removes an empty delta left by a failed backup, and moves a
    // delta the engine no longer uses (the file is not frozen) aside under
    // KeptDeltaPathFor's name, so that no later freeze starts over it. Only
    // for a file this process holds alone: another process's running backup
    // would be ended. False with the reason when the freeze could not be
    // ended (the database must not be used then).
    static bool RepairAtOpen(const QSqlDatabase& connection, const QString& fdbPath, QString* error = nullptr);

    // Empty when no delta lies beside the file; otherwise why a backup or a
    // restore must not run now (the delta holds changes that are not in the
    // file, or belongs to a freeze that is not theirs).
    static QString DeltaProblem(const QString& fdbPath);

    static QString KeptDeltaPathFor(const QString& fdbPath);
};

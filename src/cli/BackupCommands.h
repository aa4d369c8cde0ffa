#pragma once

#include <QStringList>

// backup: a checked copy of the database, as a closing makes, into the
// forced backup folder (or the folder given with --to); prints its path.
// restore FILE: the backup becomes the database; the replaced one is kept
// beside it and its path printed.
class TBackupCommands
{
public:
    static int RunBackup(const QStringList& args);
    static int RunRestore(const QStringList& args);
};

#pragma once

#include <QList>
#include <QString>

// One file the updater replaces: the program-folder file and its new version
// in the update folder.
struct TUpFile
{
    QString MasterFilePath;
    QString UpdateFilePath;
};

// The files of one replacement, in order, and the steps that replace them.
// The replacement is all or nothing: each old file is moved aside to
// "<name>_bak", each new one is copied to a temporary name in the program
// folder and renamed over the old name (so no one ever sees half a file),
// keeping the executable bit of the file it replaces; when any step fails
// every copied file is removed and every moved file is moved back.
class TUpFileList
{
public:
    QList<TUpFile> Items;

    // The pairs an update folder asks for: the master executable and
    // "_Main" first, then every "_name_" entry of the update folder as
    // "name" of the program folder. Both folders end with a separator.
    static TUpFileList Collect(const QString& masterDir, const QString& masterExeName, const QString& updateDir);

    void Add(const QString& masterFilePath, const QString& updateFilePath)
    {
        Items.append({masterFilePath, updateFilePath});
    }

    // The update file of the first pair whose update file is missing; empty
    // when all are there.
    QString MissingUpdateFile() const;
    // Deletes each master + "_bak" and master + ".bak"; gives the first
    // master + "_bak" that is still there (a file in use), or empty.
    QString Delete_BakFiles() const;
    // Deletes every update file; one that cannot go (the running updater)
    // stays. True when all went.
    bool Delete_UpFiles() const;
    // Moves aside, copies, and on failure rolls back. On failure
    // failedMasterFile names the file whose step failed.
    bool ReplaceFiles(QString& failedMasterFile) const;

    static QString BakPath(const QString& masterFilePath) { return masterFilePath + QStringLiteral("_bak"); }
    // Copies source over target through a temporary file in the target's
    // folder and one rename; the target gets the given permissions.
    static bool CopyAtomically(const QString& source, const QString& target, int permissions);
};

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
// The replacement is all or nothing, also when the process is killed half-way
// (TUpdateJournal): every new file is first copied beside its old one and
// synced, every old one keeps a second name "<name>_bak"; only then is each
// new file renamed over its old name (so no one ever sees half a file),
// keeping the executable bit of the file it replaces. When any step fails
// every old file is back and no new one is left.
class TUpFileList
{
public:
    QList<TUpFile> Items;
    // The update folder, where the journal is kept (with a trailing
    // separator); empty: the folder of the first update file.
    QString UpdateDir;

    QString JournalPath() const;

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
    // Stages, keeps, replaces, and on failure rolls back. On failure
    // failedMasterFile names the file whose step failed.
    bool ReplaceFiles(QString& failedMasterFile) const;

    static QString BakPath(const QString& masterFilePath) { return masterFilePath + QStringLiteral("_bak"); }

private:
    // Copies source to the staged name beside target, with the given
    // permissions, synced to the disk.
    static bool stage(const QString& source, const QString& target, int permissions);
    // Gives the old file its second name (a copy where the file system has
    // no hard links), synced.
    static bool keep(const QString& masterFilePath);
};

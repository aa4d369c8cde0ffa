#pragma once

#include <QString>
#include <QTemporaryDir>

// A file that a library writes by its name, staged under a temporary name
// beside its target: in a hidden temporary folder in the target's folder,
// on the same file system, which also takes the library's own temporary
// files (so that they never fill another disk, and go with the folder).
// The file is put in place only by Commit(), which syncs it to disk and
// renames it over the target in one step; otherwise the folder is removed
// with everything in it and an old target stays as it was.
class TStagedFile
{
public:
    explicit TStagedFile(const QString& target);
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    // False when no folder could be made beside the target.
    bool IsValid() const { return m_dir.isValid(); }
    QString ErrorString() const { return m_dir.errorString(); }
    // The folder for the library's temporary files, and the name to write.
    QString Folder() const { return m_dir.path(); }
    QString Path() const;

    // Syncs the staged file to disk and renames it over the target, which
    // keeps an old target's permissions (a new one is rw-r--r--). False
    // with *reason when it cannot: the target is then as it was.
    bool Commit(QString* reason);

private:
    QString m_target;
    QTemporaryDir m_dir;
};

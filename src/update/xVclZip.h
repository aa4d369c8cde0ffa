#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Password-protected zip archives of the updates, on libzip.
class TxVclZip
{
public:
    // Unpacks every entry into outDir, keeping the folders and overwriting
    // files. Before anything is written every entry is checked: an absolute
    // path, a drive, a ".." step or a symbolic link refuses the whole
    // archive, so nothing can land outside outDir. True when the archive
    // holds at least one entry and every entry was unpacked. The file mode
    // stored by a Unix packer (the executable bit) is kept.
    static bool UnZipAllFilesToDir(const QString& zipFilePath, const QString& outDir, const QString& password);

    // Why an entry name is refused; empty for a safe one.
    static QString UnsafeEntryReason(const QString& entryName);

    // For the maker's tool: a new archive of (entry name, file) pairs, each
    // entry encrypted with the password and keeping the file's mode.
    static bool ZipFiles(const QString& zipFilePath, const QList<QPair<QString, QString>>& entries,
                         const QString& password);
};

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Password-protected zip archives of the updates, on libzip.
// How much an update archive may unpack to. An update holds the program and
// a few files of it; a few kilobytes of an archive can stand for gigabytes,
// which would fill the disk.
struct TUnpackLimits
{
    static constexpr qint64 MaxUnpackedBytes = 512LL * 1024 * 1024;
    static constexpr qint64 MaxEntries = 1000;

    qint64 maxTotalBytes = MaxUnpackedBytes;
    qint64 maxEntries = MaxEntries;
};

class TxVclZip
{
public:
    // Unpacks every entry into outDir, keeping the folders and overwriting
    // files. Before anything is written every entry is checked: an absolute
    // path, a drive, a ".." step or a symbolic link refuses the whole
    // archive, so nothing can land outside outDir; so do more entries than
    // the limit or sizes announced beyond it. While inflating, the bytes are
    // counted: an entry growing past its announced size, or all of them past
    // the limit, stops the unpacking there (what was written stays for the
    // caller to remove). True when the archive holds at least one entry and
    // every entry was unpacked. The file mode stored by a Unix packer (the
    // executable bit) is kept. For an archive refused for its size or its
    // number of entries, refusal tells why (in words for the user).
    static bool UnZipAllFilesToDir(const QString& zipFilePath, const QString& outDir, const QString& password,
                                   QString* refusal = nullptr, const TUnpackLimits& limits = {});

    // Why an entry name is refused; empty for a safe one.
    static QString UnsafeEntryReason(const QString& entryName);

    // For the maker's tool: a new archive of (entry name, file) pairs, each
    // entry encrypted with the password and keeping the file's mode.
    static bool ZipFiles(const QString& zipFilePath, const QList<QPair<QString, QString>>& entries,
                         const QString& password);
};

#pragma once

#include <QString>

class QSaveFile;

// Replaces a file through QSaveFile only when every byte reached the new
// file. Qt 6.4's QSaveFile::commit() renames the temporary file over the old
// one even when a buffered write failed (a full disk), leaving a short or
// empty file where the old one was. Here the rest of the buffer is flushed
// and the temporary file's size compared with what was meant to be written
// first; on any failure the writing is cancelled and the old file stays.
class TSaveFileCommit
{
public:
    // True when the file now holds exactly expectedSize bytes; otherwise
    // false with the reason in *reason (the old file untouched).
    static bool Commit(QSaveFile& file, qint64 expectedSize, QString* reason = nullptr);
};

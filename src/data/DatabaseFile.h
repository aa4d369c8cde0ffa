#pragma once

#include <QString>

// The database file on disk: made from the template carried as a resource the
// first time a program folder is used, and the environment the embedded
// Firebird engine needs before it first starts.
class TDatabaseFile
{
public:
    // Writes the template resource out as fdbPath when no such file exists.
    // The bytes go to a temporary file in the same folder that is renamed
    // only when complete, so a failure never leaves a half-written database.
    // True when the file exists afterwards; otherwise false with a message
    // for the user in *error.
    static bool CreateFromTemplateIfMissing(const QString& fdbPath,
                                            const QString& templateResName = QStringLiteral("MINI_EMPTY_FDB"),
                                            QString* error = nullptr);

    // A new database is first written and completed under this name (one per
    // process), then given its real name by PublishPending(): a start killed
    // half-way never leaves a database that looks finished but is not.
    static QString PendingPathFor(const QString& fdbPath);
    // Gives the pending file the real name unless another process has made
    // the database in the meantime (then the pending file is dropped and the
    // other one is used). False with *error when neither file is there.
    static bool PublishPending(const QString& pendingPath, const QString& fdbPath, QString* error = nullptr);
    // A backup being restored is copied and checked under this name (one per
    // process) before it replaces the database.
    static QString RestoringPathFor(const QString& fdbPath);
    // Removes pending and restoring files left by processes that no longer
    // run.
    static void RemoveAbandonedTemporaries(const QString& fdbPath);

    // Gives the engine a lock folder when FIREBIRD_LOCK is not set: the
    // folder of the database file (TFirebirdLockFolder) when the file is
    // given and exists, else the user's own base folder. Clears dead holders
    // of the folder. Must run before the client library is first used: the
    // engine reads the variable once. Returns the folder in effect; when a
    // dead holder could not be cleared, *blocked says so and names the
    // processes that still use the folder.
    // The engine opens the database and its lock files without close-on-exec,
    // so every program started later (a browser opened from the window, an
    // updater) would inherit them and keep the database locked after this
    // process ends. Marks every open descriptor above the standard three
    // close-on-exec; called after each attach.
    static void CloseDescriptorsOnExec();

    static QString PrepareFirebirdEnvironment(const QString& fdbPath = {}, QString* blocked = nullptr);
};

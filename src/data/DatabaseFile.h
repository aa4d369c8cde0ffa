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

    // Gives the engine a lock folder of the current user when FIREBIRD_LOCK
    // is not set: the engine's default is one machine-wide folder, and the
    // first user to create it owns it, locking every other user of the
    // computer out. Must run before the client library is first used.
    static void PrepareFirebirdEnvironment();
    // The folder PrepareFirebirdEnvironment uses: $XDG_RUNTIME_DIR/firebird,
    // or a folder named after the user in the temporary folder.
    static QString DefaultLockFolder();
};

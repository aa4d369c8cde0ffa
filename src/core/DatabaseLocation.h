#pragma once

#include "data/FirebirdConnectionParams.h"

#include <QString>

#include <optional>

// Where the program's database is: the embedded file in the program folder,
// or a Firebird server shared by several desks. Read from Options.ini's
// "Database" section; the command line's "--server" replaces the server for
// one run.
class TDatabaseLocation
{
public:
    // Empty: the embedded file. Otherwise "host/port:path" or "host:path".
    QString Server;
    QString User;
    // Empty: the program's default database password.
    QString Password;

    bool IsServer() const { return !Server.trimmed().isEmpty(); }

    // The server's parts; none for a text that names no server ("host" and
    // "path" both needed; a port, when given, 1 to 65535).
    struct ServerParts
    {
        QString host;
        int port = 3050;
        QString path;
    };
    static std::optional<ServerParts> ParseServer(const QString& text);
    // Why the text cannot be used as a server, in the user's words; empty
    // when it can.
    static QString ServerProblem(const QString& text);

    // The connection parameters for the server (UTF8, the login above).
    // Only for IsServer() with a text ParseServer() accepts.
    TFirebirdConnectionParams ServerParams() const;
    // "host/port:path" as the status bar and messages show it.
    QString DisplayText() const;

    // The location of this run: Options.ini of the program folder, the
    // server replaced by SetServerOverride().
    static TDatabaseLocation Current();
    // "--server" of the command line; empty removes the override.
    static void SetServerOverride(const QString& server);
    // Why backup and restore are not done by a desk of a server.
    static QString ServerBackupNotice(const QString& server);
    // Opens a connection of its own to the server and reads the database's
    // tables: true when it works; otherwise false with the reason in *error.
    // The process's database is not touched.
    static bool TestServer(const TDatabaseLocation& location, QString* error);
    // Stores the location in Options.ini of the program folder (and in the
    // window's options when they are loaded, so that closing the window does
    // not write the old one back). False when the file could not be written.
    static bool Save(const TDatabaseLocation& location);
};

/*
 * Works out which Firebird server the program uses and how to log in to it. Current() reads the
 * settings file and lets a process-wide override replace the server. The server text is then split
 * by ParseServer(), on which the checking, the display text and the connection parameters all
 * rest. An override must be set before Current() is called to have an effect on its result, and
 * Save() never looks at it.
 */
#include "DatabaseLocation.h"

#include "core/App.h"
#include "core/AppGlobals.h"
#include "data/AnyDB.h"
#include "settings/IniFile.h"
#include "settings/Options.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// No value means that no override was given. A value holding an empty text still counts as one,
// and Current() then ignores the server of the settings file.
std::optional<QString>& serverOverride()
{
    static std::optional<QString> server;
    return server;
}

} // namespace

std::optional<TDatabaseLocation::ServerParts> TDatabaseLocation::ParseServer(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    // Only the first colon divides, so a path may hold further ones: "srv/3051:C:\data\a.fdb"
    // gives host "srv", port 3051 and path "C:\data\a.fdb". A colon at the start leaves no host,
    // one at the end no path.
    if (colon <= 0 || colon + 1 >= trimmed.size())
        return std::nullopt;
    ServerParts parts;
    QString host = trimmed.left(colon);
    parts.path = trimmed.mid(colon + 1).trimmed();
    // Firebird's own form: the port after a slash ("host/3051:path").
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        bool ok = false;
        // A slash without a number ("srv/:path") is refused too; the default port applies only
        // when there is no slash.
        parts.port = host.mid(slash + 1).toInt(&ok);
        if (!ok || parts.port < 1 || parts.port > 65535)
            return std::nullopt;
        host = host.left(slash);
    }
    parts.host = host.trimmed();
    // A one-letter "host" is a Windows drive ("C:\\data.fdb"), not a server.
    if (parts.host.isEmpty() || parts.path.isEmpty() || parts.host.size() == 1 || parts.host.contains(QLatin1Char(' ')))
        return std::nullopt;
    return parts;
}

QString TDatabaseLocation::ServerProblem(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("没有填写数据库服务器");
    if (!ParseServer(text))
        return QStringLiteral("数据库服务器的写法应为“主机/端口:路径”或“主机:路径”，例如 "
                              "192.168.1.10/3050:wxexpress：%1")
            .arg(text.trimmed());
    return {};
}

TFirebirdConnectionParams TDatabaseLocation::ServerParams() const
{
    // A server text that does not parse leaves the parameters as they were constructed.
    TFirebirdConnectionParams params;
    const std::optional<ServerParts> parts = ParseServer(Server);
    const QString user = User.trimmed().isEmpty() ? TOptions_Database::DefaultUser : User.trimmed();
    // The password is not trimmed, unlike the user, because blanks may belong to it.
    const QString password = Password.isEmpty() ? TFirebirdConnectionParams::DefaultPassword() : Password;
    if (parts)
        params.FromRemote(parts->host, parts->port, parts->path, user, password, QStringLiteral("UTF8"));
    return params;
}

QString TDatabaseLocation::DisplayText() const
{
    const std::optional<ServerParts> parts = ParseServer(Server);
    if (!parts)
        return Server.trimmed();
    // The port is written out even when the text had none: "srv:wxexpress" is shown as
    // "srv/3050:wxexpress".
    return QStringLiteral("%1/%2:%3").arg(parts->host).arg(parts->port).arg(parts->path);
}

TDatabaseLocation TDatabaseLocation::Current()
{
    TOptions_Database options;
    TIniFile ini(TApp::OptionsIniFilePath());
    options.AccessIni(ini, rwRead);
    TDatabaseLocation location;
    location.Server = serverOverride().value_or(options.Server);
    location.User = options.User;
    location.Password = options.Password;
    return location;
}

void TDatabaseLocation::SetServerOverride(const QString& server)
{
    if (server.isEmpty())
        serverOverride().reset();
    else
        serverOverride() = server.trimmed();
}

QString TDatabaseLocation::ServerBackupNotice(const QString& server)
{
    return QStringLiteral("数据库在服务器上（%1），请在服务器上用 gbak 备份和恢复").arg(server);
}

bool TDatabaseLocation::TestServer(const TDatabaseLocation& location, QString* error)
{
    if (const QString problem = ServerProblem(location.Server); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    TAnyDB_QtSql_Firebird probe;
    probe.SetConnectionParams(location.ServerParams());
    if (!probe.OpenConnection()) {
        if (error)
            *error = probe.LastConnectionErrorText();
        return false;
    }
    // The login reached the database: reading a system table shows that
    // the user may use it.
    QSqlQuery query(probe.Connection());
    const bool readable = query.exec(QStringLiteral("select count(*) from RDB$RELATIONS")) && query.next();
    if (!readable && error)
        *error = query.lastError().text();
    // The statement is ended before its connection closes under it; the error text has been copied
    // by then.
    query.finish();
    probe.CloseConnection();
    return readable;
}

bool TDatabaseLocation::Save(const TDatabaseLocation& location)
{
    TOptions_Database options;
    options.Server = location.Server.trimmed();
    options.User = location.User.trimmed().isEmpty() ? TOptions_Database::DefaultUser : location.User.trimmed();
    // An empty password stays empty in the file, so ServerParams() goes on choosing the default
    // one, whereas an empty user is stored as the default name.
    options.Password = location.Password;
    if (TAppGlobals::Options && TAppGlobals::Options->Database)
        *TAppGlobals::Options->Database = options;
    TIniFile ini(TApp::OptionsIniFilePath());
    options.AccessIni(ini, rwWrite);
    return !ini.WriteFailed();
}

/*
 * Fills the connection parameters for a local database file or for a server. The short local forms
 * fix the character set and hand an empty user and password to FromLocal, which puts defaults in
 * their place, while FromRemote takes its arguments without defaults. Both routes set every field,
 * so an object can be refilled without Clear.
 */
#include "FirebirdConnectionParams.h"

namespace {

QString& defaultPassword()
{
    static QString password = QStringLiteral("quillfern");
    return password;
}

} // namespace

QString TFirebirdConnectionParams::DefaultPassword()
{
    return defaultPassword();
}

// Assigning a new object brings back the member initialisers, so the port returns to 3050, not 0.
void TFirebirdConnectionParams::Clear()
{
    *this = TFirebirdConnectionParams();
}

void TFirebirdConnectionParams::FromLocal(const QString& fdbFilePath, const QString& charSet, const QString& userName,
                                          const QString& password)
{
    ServerIP.clear();
    ServerPort = 3050;
    AliasName = fdbFilePath;
    UserName = userName.isEmpty() ? QStringLiteral("SYSDBA") : userName;
    Password = password.isEmpty() ? DefaultPassword() : password;
    lc_ctype = charSet.toUpper();
}

void TFirebirdConnectionParams::FromLocal_NONE(const QString& fdbFilePath)
{
    FromLocal(fdbFilePath, QStringLiteral("NONE"), {}, {});
}

void TFirebirdConnectionParams::FromLocal_UTF8(const QString& fdbFilePath)
{
    FromLocal(fdbFilePath, QStringLiteral("UTF8"), {}, {});
}

void TFirebirdConnectionParams::FromRemote(const QString& serverIP, int serverPort, const QString& aliasName,
                                           const QString& userName, const QString& password, const QString& charSet)
{
    ServerIP = serverIP;
    ServerPort = serverPort;
    AliasName = aliasName;
    UserName = userName;
    Password = password;
    lc_ctype = charSet.toUpper();
}

#pragma once

#include <QString>

// Where and how the Firebird database is reached. Without ServerIP the file
// is opened by the embedded engine.
struct TFirebirdConnectionParams
{
    QString ServerIP;
    int ServerPort = 3050;
    QString AliasName;
    QString UserName;
    QString Password;
    QString lc_ctype;

    // The password the program has always used; the embedded engine ignores it.
    static QString DefaultPassword();

    void Clear();
    void FromLocal(const QString& fdbFilePath, const QString& charSet, const QString& userName,
                   const QString& password);
    void FromLocal_NONE(const QString& fdbFilePath);
    void FromLocal_UTF8(const QString& fdbFilePath);
    void FromRemote(const QString& serverIP, int serverPort, const QString& aliasName, const QString& userName,
                    const QString& password, const QString& charSet);
};

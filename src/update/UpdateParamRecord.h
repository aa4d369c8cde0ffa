#pragma once

#include <QByteArray>
#include <QString>

// What one update check needs to know.
struct TUpdateParamRecord
{
    // The information text and the archive on the file store.
    QString RemoteTxtUrl;
    QString RemoteZipUrl;
    // The program's version number ("1.0.8" gives 1.08).
    double CurrentVersion = 0;
    // The archive's password ([Update] ArchivePassword).
    QString ZipPassword;
    // The mini-app's ID name ("005_WxExpress"), which every signature names.
    QString AppIDName;
    // The maker's Ed25519 public key (32 bytes) that signs every update.
    QByteArray PublicKey;
    // The folder the running executable lies in, with a trailing separator:
    // the files an update replaces, and the update folder below it.
    QString MasterDir;
};

#pragma once

#include <QByteArray>
#include <QString>

// The maker signs every update: the information text carries the archive's
// SHA-256 and an Ed25519 signature over the mini-app, the published version
// and that digest. The program holds the maker's public key and runs nothing
// that does not verify, so a file store that is broken into or a connection
// that is tampered with cannot make it run a foreign program.
//
// In the information text:
//   [Signature]
//   SHA256=<64 hex digits of the archive's digest>
//   Ed25519=<the 64-byte signature, base64>
class TUpdateSignature
{
public:
    static inline const QString SectionName = QStringLiteral("Signature");
    static inline const QString KeyDigest = QStringLiteral("SHA256");
    static inline const QString KeySignature = QStringLiteral("Ed25519");

    // The signed part of an information text.
    struct TSignedInfo
    {
        QString AppIDName;
        QString Version;
        QByteArray Sha256;    // 32 bytes
        QByteArray Signature; // 64 bytes
    };

    // The published version ("Version1" when it agrees with "Version2") and
    // the signature lines; false when any of them is missing or malformed.
    static bool Read(const QString& infoText, const QString& appIDName, TSignedInfo& info);
    // The bytes the signature covers.
    static QByteArray SignedMessage(const QString& appIDName, const QString& version, const QByteArray& sha256);
    // True when the signature was made by the owner of publicKey over this
    // mini-app, version and digest.
    static bool Verify(const TSignedInfo& info, const QByteArray& publicKey);
    // The SHA-256 of a file's bytes; empty when the file cannot be read.
    static QByteArray FileSha256(const QString& filePath);

    // For the maker's tool: a new key pair (public 32 bytes, secret 64
    // bytes) and a signature made with the secret key.
    static bool NewKeyPair(QByteArray& publicKey, QByteArray& secretKey);
    static QByteArray Sign(const QByteArray& message, const QByteArray& secretKey);
    // The "[Signature]" lines for an archive.
    static QString SignatureLines(const QByteArray& sha256, const QByteArray& signature);

    // The maker's public key that this build trusts.
    static QByteArray MakerPublicKey();

private:
    static bool initSodium();
};

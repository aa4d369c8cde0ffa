#pragma once

#include <QByteArray>
#include <QString>

// The maker signs every update: the information text carries the archive's
// SHA-256 and an Ed25519 signature over the mini-app, that digest and every
// line of the text before its "[Signature]" section (the versions and the
// rules). The program holds the maker's public key, reads the versions and
// the rules only from the signed lines and runs nothing that does not
// verify, so a file store that is broken into or a connection that is
// tampered with can neither make it run a foreign program nor turn an "ask"
// into a "force".
//
// In the information text, last:
//   [Signature]
//   SHA256=<64 hex digits of the archive's digest>
//   Ed25519=<signature over the mini-app, the version and the digest, base64>
//   Ed25519Text=<signature over the mini-app, the digest and the lines above>
// "Ed25519" is what programs that check only the version and the digest
// read; this program requires "Ed25519Text".
class TUpdateSignature
{
public:
    static inline const QString SectionName = QStringLiteral("Signature");
    static inline const QString KeyDigest = QStringLiteral("SHA256");
    static inline const QString KeySignature = QStringLiteral("Ed25519");
    static inline const QString KeyTextSignature = QStringLiteral("Ed25519Text");

    // The signed part of an information text.
    struct TSignedInfo
    {
        QString AppIDName;
        QString Version;
        QByteArray Sha256;    // 32 bytes
        QByteArray Signature; // 64 bytes
        // The lines before the "[Signature]" section, as received.
        QString SignedText;
        QByteArray TextSignature; // 64 bytes
    };

    // The signed lines, the published version in them ("Version1" when it
    // agrees with "Version2") and the signature lines; false when any of
    // them is missing or malformed.
    static bool Read(const QString& infoText, const QString& appIDName, TSignedInfo& info);
    // The bytes the signature over the version covers.
    static QByteArray SignedMessage(const QString& appIDName, const QString& version, const QByteArray& sha256);
    // The bytes the signature over the text covers (its line ends as LF).
    static QByteArray SignedTextMessage(const QString& appIDName, const QByteArray& sha256, const QString& signedText);
    // True when the signature over the text was made by the owner of
    // publicKey over this mini-app, digest and the signed lines.
    static bool Verify(const TSignedInfo& info, const QByteArray& publicKey);
    // The SHA-256 of a file's bytes; empty when the file cannot be read.
    static QByteArray FileSha256(const QString& filePath);

    // For the maker's tool: a new key pair (public 32 bytes, secret 64
    // bytes) and a signature made with the secret key.
    static bool NewKeyPair(QByteArray& publicKey, QByteArray& secretKey);
    static QByteArray Sign(const QByteArray& message, const QByteArray& secretKey);
    // An information text: body (the "[Version]" and "[Rules]" lines, each
    // ended by CR LF) followed by its "[Signature]" section; empty when the
    // key cannot sign.
    static QString SignedInfoText(const QString& body, const QString& appIDName, const QString& version,
                                  const QByteArray& sha256, const QByteArray& secretKey);

    // The maker's public key that this build trusts.
    static QByteArray MakerPublicKey();

private:
    static bool initSodium();
};

/*
 * Makes and checks Ed25519 signatures over updates with libsodium. The maker's side hashes the
 * archive, signs the message and formats the lines; the reading side takes them apart with Read
 * and passes the result to Verify. Both build the message in SignedMessage, so they agree byte for
 * byte.
 */
#include "UpdateSignature.h"

#include "MyIniUtils.h"
#include "settings/MemIniFile.h"

#include <QFile>

#include <sodium.h>

namespace {

// The maker's public key (base64). The maker replaces it with the public
// half of the key pair that signs the published updates
// ("scripts/make-update.sh keygen").
constexpr const char MakerPublicKeyBase64[] = "Xpk6RJohYvZaeNh56l7NZ3NmV/9DZmmwDWgDI7lKAF4=";

} // namespace

bool TUpdateSignature::initSodium()
{
    // sodium_init gives 1 when the library was ready before, which is fine too. The static runs it
    // once and keeps the result, a failure included.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A true result says that the lines are well formed, no more: Verify tests the signature, and the
// archive's own digest must still be compared with info.Sha256.
bool TUpdateSignature::Read(const QString& infoText, const QString& appIDName, TSignedInfo& info)
{
    double number = 0;
    QString version;
    if (!TMyIniUtils::GetServerVersion(infoText, version, number))
        return false;
    const TMemIniFile ini(infoText);
    const QByteArray digestHex = ini.ReadString(SectionName, KeyDigest).trimmed().toLatin1();
    const QByteArray signature = QByteArray::fromBase64(ini.ReadString(SectionName, KeySignature).trimmed().toLatin1());
    const QByteArray digest = QByteArray::fromHex(digestHex);
    // fromHex skips characters that are no hex digits, so the length of the text is tested too: 64
    // digits with a space among them would otherwise pass.
    if (digestHex.size() != 64 || digest.size() != crypto_hash_sha256_BYTES || signature.size() != crypto_sign_BYTES)
        return false;
    info.AppIDName = appIDName;
    info.Version = version;
    info.Sha256 = digest;
    info.Signature = signature;
    return true;
}

// For version 1.09 the lines are "wxexpress-update", the ID name, "1.09" and 64 lower-case hex
// digits, each ended by a line feed. Changing one byte here invalidates every signature made
// before.
QByteArray TUpdateSignature::SignedMessage(const QString& appIDName, const QString& version, const QByteArray& sha256)
{
    return QStringLiteral("wxexpress-update\n%1\n%2\n%3\n")
        .arg(appIDName, version, QString::fromLatin1(sha256.toHex()))
        .toUtf8();
}

bool TUpdateSignature::Verify(const TSignedInfo& info, const QByteArray& publicKey)
{
    // libsodium reads fixed lengths from the bare pointers, 32 bytes of key and 64 of signature,
    // so shorter arrays must be stopped here.
    if (!initSodium() || publicKey.size() != crypto_sign_PUBLICKEYBYTES || info.Signature.size() != crypto_sign_BYTES ||
        info.Sha256.size() != crypto_hash_sha256_BYTES)
        return false;
    const QByteArray message = SignedMessage(info.AppIDName, info.Version, info.Sha256);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(info.Signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray TUpdateSignature::FileSha256(const QString& filePath)
{
    QFile file(filePath);
    if (!initSodium() || !file.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        // A read error gives an empty result, not the digest of the part read so far. An empty
        // file still has a full 32-byte digest.
        if (got < 0)
            return {};
        if (got == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                  static_cast<unsigned long long>(got));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

bool TUpdateSignature::NewKeyPair(QByteArray& publicKey, QByteArray& secretKey)
{
    if (!initSodium())
        return false;
    // The arrays get their full size first, since libsodium writes straight into them.
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    return crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                               reinterpret_cast<unsigned char*>(secretKey.data())) == 0;
}

QByteArray TUpdateSignature::Sign(const QByteArray& message, const QByteArray& secretKey)
{
    if (!initSodium() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The null pointer stands for the signature's length, which is not needed: it is 64 bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

// Read takes these lines apart again, so names and encodings must match there.
QString TUpdateSignature::SignatureLines(const QByteArray& sha256, const QByteArray& signature)
{
    return QStringLiteral("[%1]\r\n%2=%3\r\n%4=%5\r\n")
        .arg(SectionName, KeyDigest, QString::fromLatin1(sha256.toHex()), KeySignature,
             QString::fromLatin1(signature.toBase64()));
}

QByteArray TUpdateSignature::MakerPublicKey()
{
    return QByteArray::fromBase64(QByteArray(MakerPublicKeyBase64));
}

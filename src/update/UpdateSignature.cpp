/*
 * Reads the signed part of an update's information text, checks it against a public key, and makes
 * such texts for publishing. What lies before the signature section becomes SignedText; the
 * section supplies the digest and the signatures. Read checks only the form, so its result proves
 * nothing until Verify has returned true for the same TSignedInfo. Signing and verifying both
 * build their bytes with SignedTextMessage, and a change there invalidates texts signed before it.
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
    // Runs once per process and keeps its result, so a failure stays a failure. sodium_init gives
    // 1 when the library was already set up, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

namespace {

// Where the "[Signature]" section's header line starts; -1 without one.
qsizetype signatureSectionStart(const QString& text)
{
    // Whole trimmed lines are compared, so a trailing CR does no harm. In "A\r\n[Signature]" the
    // first line ends at 2, the next starts at 3, and 3 is returned: the signed part is "A\r\n",
    // line end included.
    const QString header = QLatin1Char('[') + TUpdateSignature::SectionName + QLatin1Char(']');
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (text.mid(lineStart, lineEnd - lineStart).trimmed().compare(header, Qt::CaseInsensitive) == 0)
            return lineStart;
        lineStart = lineEnd + 1;
    }
    return -1;
}

} // namespace

bool TUpdateSignature::Read(const QString& infoText, const QString& appIDName, TSignedInfo& info)
{
    const qsizetype at = signatureSectionStart(infoText);
    if (at < 0)
        return false;
    // The versions and the rules count only where the signature covers them.
    const QString signedText = infoText.left(at);
    double number = 0;
    QString version;
    if (!TMyIniUtils::GetServerVersion(signedText, version, number))
        return false;
    const TMemIniFile ini(infoText.mid(at));
    const QByteArray digestHex = ini.ReadString(SectionName, KeyDigest).trimmed().toLatin1();
    const QByteArray signature = QByteArray::fromBase64(ini.ReadString(SectionName, KeySignature).trimmed().toLatin1());
    const QByteArray textSignature =
        QByteArray::fromBase64(ini.ReadString(SectionName, KeyTextSignature).trimmed().toLatin1());
    const QByteArray digest = QByteArray::fromHex(digestHex);
    // Both digest lengths are needed because fromHex skips characters that are no hex digits: 64
    // characters with two bad ones give 31 bytes. The Ed25519 value is not tested, as Verify does
    // not use it.
    if (digestHex.size() != 64 || digest.size() != crypto_hash_sha256_BYTES ||
        textSignature.size() != crypto_sign_BYTES)
        return false;
    // Filled only after the checks, so false leaves info untouched.
    info.AppIDName = appIDName;
    info.Version = version;
    info.Sha256 = digest;
    info.Signature = signature;
    info.SignedText = signedText;
    info.TextSignature = textSignature;
    return true;
}

QByteArray TUpdateSignature::SignedMessage(const QString& appIDName, const QString& version, const QByteArray& sha256)
{
    // One arg call inserts all three values, so a "%2" inside a value is not replaced in turn. The
    // first line differs from the one in SignedTextMessage, which keeps a signature over one
    // message from passing for the other.
    return QStringLiteral("wxexpress-update\n%1\n%2\n%3\n")
        .arg(appIDName, version, QString::fromLatin1(sha256.toHex()))
        .toUtf8();
}

QByteArray TUpdateSignature::SignedTextMessage(const QString& appIDName, const QByteArray& sha256,
                                               const QString& signedText)
{
    // A file store that turns CR LF into LF changes nothing that counts.
    const QString lines = QString(signedText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // "a\r\nb" is signed as "a\nb", while a lone CR stays. The digest in front ties the text to
    // one archive.
    return QStringLiteral("wxexpress-update-text\n%1\n%2\n").arg(appIDName, QString::fromLatin1(sha256.toHex())).toUtf8() +
           lines.toUtf8();
}

bool TUpdateSignature::Verify(const TSignedInfo& info, const QByteArray& publicKey)
{
    // libsodium reads the key and the signature through bare pointers without knowing the arrays'
    // sizes, so the lengths must be settled before the call.
    if (!initSodium() || publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        info.TextSignature.size() != crypto_sign_BYTES || info.Sha256.size() != crypto_hash_sha256_BYTES)
        return false;
    // The version needs no place of its own here, since Read takes it from the signed lines.
    const QByteArray message = SignedTextMessage(info.AppIDName, info.Sha256, info.SignedText);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(info.TextSignature.constData()),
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
        // An error in mid-file gives an empty result, never the digest of the part read so far.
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
    // Sized first, because libsodium writes through bare pointers.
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
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

QString TUpdateSignature::SignedInfoText(const QString& body, const QString& appIDName, const QString& version,
                                         const QByteArray& sha256, const QByteArray& secretKey)
{
    const QByteArray signature = Sign(SignedMessage(appIDName, version, sha256), secretKey);
    // body must end with a line end and hold no "[Signature]" line of its own: Read cuts at the
    // first such line, and Verify succeeds only if the part before it is the body signed here.
    const QByteArray textSignature = Sign(SignedTextMessage(appIDName, sha256, body), secretKey);
    if (signature.isEmpty() || textSignature.isEmpty())
        return {};
    return body + QStringLiteral("[%1]\r\n%2=%3\r\n%4=%5\r\n%6=%7\r\n")
                      .arg(SectionName, KeyDigest, QString::fromLatin1(sha256.toHex()), KeySignature,
                           QString::fromLatin1(signature.toBase64()), KeyTextSignature,
                           QString::fromLatin1(textSignature.toBase64()));
}

QByteArray TUpdateSignature::MakerPublicKey()
{
    // A constant that does not decode to 32 bytes would make Verify refuse every update.
    return QByteArray::fromBase64(QByteArray(MakerPublicKeyBase64));
}

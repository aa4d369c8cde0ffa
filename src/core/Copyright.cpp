/*
 * Decodes the maker's record from scrambled constants when a TCopyright is built, and lets Verify
 * compare the result with a stored digest. Scramble turns text into UTF-8, XORs it and encodes it
 * as Base64; Unscramble takes the same steps backwards. Global() builds its one shared record on
 * first use.
 */
#include "Copyright.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUrl>

namespace {

constexpr char kScrambleKey[] = "Quorvel.MakerRecord";

// The record's values, scrambled. Changing any of them without updating
// kRecordDigest makes Verify() fail and the program refuse to start.
constexpr char kBrand[] = "AB8+XXybug==";
constexpr char kAddress[] =
    "t9/IybthMWs0kMCd43ZJVyf/ormmAmEpaOey7pNvIws7csr9GijzKTgyhd22u0dPXR3Km5KrAGITU+/wdPBdat+gr0C8h4w=";
constexpr char kTel[] = "YV9mHifG4M6ETm8HNQ==";
constexpr char kQQ[] = "Y1JkHDvI4seMQQ==";
constexpr char kWebsite[] = "OR4lX3nE+djCASoed7S4wOkYJjJ6ig==";
constexpr char kClientRoot[] = "OR4lX3nE+djWGjRVaLX5w+oSOGp8iPbc40Q=";
constexpr char kFilesRoot[] = "OR4lX3nE+djTHzFVde+mx/APPHl1yrvR";

// First 16 bytes of the SHA-256 of the seven values joined by LF.
constexpr char kRecordDigest[] = "28f6db124c4a9b7ad959e96652fb8cb7";

// Its own inverse, so one function serves both directions. Byte 20, for example, is XORed with key
// byte 1, as the key has 19 characters, and with 620 & 0xFF = 108. Changing the key or the formula
// makes the stored constants unreadable.
QByteArray xorBytes(const QByteArray& in)
{
    const QByteArray key(kScrambleKey);
    QByteArray out(in.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < in.size(); ++i)
        out[i] = static_cast<char>(in.at(i) ^ key.at(i % key.size()) ^ static_cast<char>((i * 31) & 0xFF));
    return out;
}

} // namespace

TCopyright::TCopyright()
    : Quorvel(Unscramble(QLatin1String(kBrand))), CompanyAddress(Unscramble(QLatin1String(kAddress))),
      CompanyTel(Unscramble(QLatin1String(kTel))), CompanyQQ(Unscramble(QLatin1String(kQQ))),
      CompanyWebsite(Unscramble(QLatin1String(kWebsite))), ClientRootUrl(Unscramble(QLatin1String(kClientRoot))),
      FilesRootUrl(Unscramble(QLatin1String(kFilesRoot)))
{
}

QString TCopyright::CompanyWebsiteHost() const
{
    return QUrl(CompanyWebsite).host();
}

bool TCopyright::Verify() const
{
    // The order matters: the digest was taken over the values joined in this sequence.
    const QStringList values{Quorvel,        CompanyAddress, CompanyTel,  CompanyQQ,
                             CompanyWebsite, ClientRootUrl,  FilesRootUrl};
    for (const QString& value : values) {
        if (value.isEmpty())
            return false;
    }
    const QByteArray digest =
        QCryptographicHash::hash(values.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256);
    // The name and e-mail are not part of the digest, so they are checked separately and must be
    // empty. The 16 bytes kept give the 32 hex digits of kRecordDigest.
    return CompanyName.isEmpty() && CompanyEmail.isEmpty() && digest.left(16).toHex() == QByteArray(kRecordDigest);
}

const TCopyright& TCopyright::Global()
{
    static const TCopyright record;
    return record;
}

QString TCopyright::Scramble(const QString& plain)
{
    return QString::fromLatin1(xorBytes(plain.toUtf8()).toBase64());
}

QString TCopyright::Unscramble(const QString& scrambled)
{
    return QString::fromUtf8(xorBytes(QByteArray::fromBase64(scrambled.toLatin1())));
}

QString TCopyright::withSlash(const QString& url)
{
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

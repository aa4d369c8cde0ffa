// The maker's signature over an update: what verifies and what is refused.
#include "update/UpdateSignature.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

namespace {

// signedInfo signs for this name unless told otherwise, and the tests read every text for it, so a
// signature made for another name cannot match.
const QString App = QStringLiteral("005_WxExpress");

// Each object generates its own pair, so two of them stand for two unrelated signers.
struct Keys
{
    QByteArray publicKey;
    QByteArray secretKey;
    // EXPECT is needed here because the fatal ASSERT macros return from the function and cannot be
    // used in a constructor. A failure is recorded, but the test goes on.
    Keys() { EXPECT_TRUE(TUpdateSignature::NewKeyPair(publicKey, secretKey)); }
};

// An information text as the maker's tool writes it, signed for signedVersion
// and signedApp (the text itself names version).
QString signedInfo(const Keys& keys, const QString& version, const QByteArray& digest,
                   const QString& signedVersion = {}, const QString& signedApp = App)
{
    const QString signedBody =
        QStringLiteral("[Version]\r\nVersion1=%1\r\nVersion2=%1\r\n[Rules]\r\n1.08=ask\r\n")
            .arg(signedVersion.isEmpty() ? version : signedVersion);
    const QString text = TUpdateSignature::SignedInfoText(signedBody, signedApp,
                                                          signedVersion.isEmpty() ? version : signedVersion, digest,
                                                          keys.secretKey);
    return signedVersion.isEmpty() ? text : QString(text).replace(signedVersion, version);
}

// Read must come first because it fills info for Verify; when it fails, the && skips Verify.
bool verifies(const QString& text, const QByteArray& publicKey)
{
    TUpdateSignature::TSignedInfo info;
    return TUpdateSignature::Read(text, App, info) && TUpdateSignature::Verify(info, publicKey);
}

TEST(UpdateSignature, TheDigestIsTheArchivesSha256)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    writeBytes(path, "abc");
    // The expected value is the digest of exactly three bytes; even an added line end in the file
    // would change it.
    EXPECT_EQ(TUpdateSignature::FileSha256(path).toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A file that cannot be read gives an empty array, which cannot be confused with a 32-byte
    // digest.
    EXPECT_TRUE(TUpdateSignature::FileSha256(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(UpdateSignature, OnlyTheMakersSignatureOverThisVersionAndDigestVerifies)
{
    const Keys maker;
    const Keys stranger;
    const QByteArray digest = QByteArray::fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const QString good = signedInfo(maker, QStringLiteral("1.09"), digest);
    EXPECT_TRUE(verifies(good, maker.publicKey));

    TUpdateSignature::TSignedInfo info;
    // ASSERT stops the test here, as the fields compared next mean nothing if reading failed.
    ASSERT_TRUE(TUpdateSignature::Read(good, App, info));
    EXPECT_EQ(info.Version, QStringLiteral("1.09"));
    EXPECT_EQ(info.Sha256, digest);

    // Another key, another version, another mini-app, another digest.
    EXPECT_FALSE(verifies(good, stranger.publicKey));
    EXPECT_FALSE(verifies(signedInfo(maker, QStringLiteral("1.09"), digest, QStringLiteral("1.10")), maker.publicKey));
    EXPECT_FALSE(
        verifies(signedInfo(maker, QStringLiteral("1.09"), digest, {}, QStringLiteral("001_Sum")), maker.publicKey));
    QString otherDigest = good;
    // Only the first byte changes, from ba to bb, so the digest keeps its length and form and the
    // signature has to expose the change.
    otherDigest.replace(QStringLiteral("SHA256=ba"), QStringLiteral("SHA256=bb"));
    EXPECT_FALSE(verifies(otherDigest, maker.publicKey));
    // A signature made by a stranger's key.
    EXPECT_FALSE(verifies(signedInfo(stranger, QStringLiteral("1.09"), digest), maker.publicKey));
}

TEST(UpdateSignature, AnInformationTextWithoutAWholeSignatureIsRefused)
{
    const Keys maker;
    const QByteArray digest(32, '\x11');
    const QString good = signedInfo(maker, QStringLiteral("1.09"), digest);
    const qsizetype at = good.indexOf(QStringLiteral("[Signature]"));
    ASSERT_GT(at, 0);
    const QStringList refused{
        good.left(at),                                                                   // no signature at all
        QString(good).replace(QStringLiteral("Ed25519Text="), QStringLiteral("Ed25519Text=AA")), // a longer one
        QString(good).remove(QRegularExpression(QStringLiteral("SHA256=[^\r]*"))),       // no digest
        QString(good).replace(QStringLiteral("Version2=1.09"), QStringLiteral("Version2=1.10")),
    };
    for (const QString& text : refused) {
        TUpdateSignature::TSignedInfo info;
        EXPECT_FALSE(TUpdateSignature::Read(text, App, info) && TUpdateSignature::Verify(info, maker.publicKey))
            << text.toStdString();
    }
}

// Every line before the signature counts: a rule changed, added or moved
// behind the signature is refused or not read.
TEST(UpdateSignature, TheRulesAreSignedWithTheRestOfTheText)
{
    const Keys maker;
    const QByteArray digest(32, '\x22');
    const QString good = signedInfo(maker, QStringLiteral("1.09"), digest);
    EXPECT_TRUE(verifies(good, maker.publicKey));
    // A file store that changed the line ends changed nothing that counts.
    EXPECT_TRUE(verifies(QString(good).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), maker.publicKey));
    const QStringList refused{
        QString(good).replace(QStringLiteral("1.08=ask"), QStringLiteral("1.08=force")),
        QString(good).replace(QStringLiteral("[Rules]\r\n"), QStringLiteral("[Rules]\r\n@[0,2)=force\r\n")),
        // Only the old signature over the version and the digest.
        QString(good).remove(QRegularExpression(QStringLiteral("Ed25519Text=[^\r]*\r\n"))),
    };
    for (const QString& text : refused)
        EXPECT_FALSE(verifies(text, maker.publicKey)) << text.toStdString();

    // Lines after the signature are no part of what was signed.
    TUpdateSignature::TSignedInfo info;
    const QString appended = good + QStringLiteral("[Rules]\r\n1.08=force\r\n");
    ASSERT_TRUE(TUpdateSignature::Read(appended, App, info));
    EXPECT_TRUE(TUpdateSignature::Verify(info, maker.publicKey));
    EXPECT_FALSE(info.SignedText.contains(QStringLiteral("force")));
}

// The signature over the version and the digest stays for the programs that
// read only that one.
TEST(UpdateSignature, TheSignatureOverTheVersionStaysForEarlierPrograms)
{
    const Keys maker;
    const QByteArray digest(32, '\x33');
    TUpdateSignature::TSignedInfo info;
    ASSERT_TRUE(TUpdateSignature::Read(signedInfo(maker, QStringLiteral("1.09"), digest), App, info));
    const QByteArray message = TUpdateSignature::SignedMessage(App, QStringLiteral("1.09"), digest);
    EXPECT_EQ(info.Signature, TUpdateSignature::Sign(message, maker.secretKey));
}

TEST(UpdateSignature, TheProgramTrustsOneWellFormedKey)
{
    // An Ed25519 public key is 32 bytes long; the length is all that is checked here.
    EXPECT_EQ(TUpdateSignature::MakerPublicKey().size(), 32);
}

} // namespace

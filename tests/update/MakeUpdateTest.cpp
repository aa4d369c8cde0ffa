// The maker's tool: a key pair, then a signed update of a build that the
// program accepts with that key.
#include "settings/MemIniFile.h"
#include "update/MyIniUtils.h"
#include "update/UpdateSignature.h"
#include "update/xVclZip.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

namespace {

// Runs the packing script as a child process and reads its results back with the classes that
// handle an update. One test makes a key pair, packs two files, then decodes the information text,
// verifies the signature over the archive's digest and unpacks the archive. The steps depend on
// each other: the key file from keygen signs the pack, and the public key it prints is the one
// that must verify. The other test expects exit code 2 and no output. runScript hands back the
// script's exit code, or -1 when there is none to report.
int runScript(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the system environment, so the script still finds its shell tools through
    // PATH.
    env.insert(QStringLiteral("WXEXPRESS_MAKEUPDATE"), QStringLiteral(WXEXPRESS_MAKEUPDATE));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WXEXPRESS_SOURCE_DIR "/scripts/make-update.sh"), args);
    // A wait of -1 has no time limit, so false here means the script did not run, not that it was
    // slow.
    if (!p.waitForFinished(-1))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    // After a crash exitCode() has no meaning, so -1 keeps it apart from the codes the script
    // returns.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(MakeUpdate, PacksASignedUpdateThatVerifiesWithTheNewKeyOnly)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("maker.key"));
    QByteArray printed;
    ASSERT_EQ(runScript({QStringLiteral("keygen"), key}, &printed), 0);
    // keygen prints the public key as Base64 with a line end, which is trimmed before decoding.
    const QByteArray publicKey = QByteArray::fromBase64(printed.trimmed());
    ASSERT_EQ(publicKey.size(), 32);
    // The key file signs updates, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(key).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    writeBytes(dir.filePath(QStringLiteral("wxexpress")), "new program");
    QFile::setPermissions(dir.filePath(QStringLiteral("wxexpress")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeBytes(dir.filePath(QStringLiteral("data.txt")), "data");
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_EQ(runScript({QStringLiteral("pack"), QStringLiteral("--key"), key, QStringLiteral("--version"),
                         QStringLiteral("1.0.9"), QStringLiteral("--out"), out,
                         dir.filePath(QStringLiteral("wxexpress")), dir.filePath(QStringLiteral("data.txt"))}),
              0);

    const QString info = TMemIniFile::DecodeText(fileBytes(out + QStringLiteral("/005_WxExpress.txt")));
    QString version;
    double number = 0;
    ASSERT_TRUE(TMyIniUtils::GetServerVersion(info, version, number));
    // The same version in two spellings: 1.0.9 on the command line becomes 1.09 in the text.
    EXPECT_EQ(version, QStringLiteral("1.09"));
    EXPECT_EQ(TMyIniUtils::GetActionName(info, 1.08), QStringLiteral("ask"));
    // A program at 1.08 is asked to update, while one already at 1.09 gets no action.
    EXPECT_EQ(TMyIniUtils::GetActionName(info, 1.09), QString());

    TUpdateSignature::TSignedInfo signedInfo;
    ASSERT_TRUE(TUpdateSignature::Read(info, QStringLiteral("005_WxExpress"), signedInfo));
    EXPECT_EQ(signedInfo.Sha256, TUpdateSignature::FileSha256(out + QStringLiteral("/005_WxExpress.zip")));
    EXPECT_TRUE(TUpdateSignature::Verify(signedInfo, publicKey));
    // The built-in key must fail on the same data, which shows that the key passed in decides the
    // result.
    EXPECT_FALSE(TUpdateSignature::Verify(signedInfo, TUpdateSignature::MakerPublicKey()));

    const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
    ASSERT_TRUE(TxVclZip::UnZipAllFilesToDir(out + QStringLiteral("/005_WxExpress.zip"), unpacked,
                                             QStringLiteral("OrchidPlumTea")));
    // The first file is packed as _Main whatever its name, and a later one gets an underscore on
    // both sides: data.txt becomes _data.txt_.
    EXPECT_EQ(fileBytes(unpacked + QStringLiteral("/_Main")), QByteArray("new program"));
    EXPECT_TRUE(QFileInfo(unpacked + QStringLiteral("/_Main")).isExecutable());
    EXPECT_EQ(fileBytes(unpacked + QStringLiteral("/_data.txt_")), QByteArray("data"));
}

TEST(MakeUpdate, RefusesToPackWithoutAKeyOrAnExecutable)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("exe")), "x");
    // The key path is given but no file is there; the second call leaves out the key, the output
    // folder and the program.
    EXPECT_EQ(runScript({QStringLiteral("pack"), QStringLiteral("--key"), dir.filePath(QStringLiteral("none.key")),
                         QStringLiteral("--version"), QStringLiteral("1.0.9"), QStringLiteral("--out"), dir.path(),
                         dir.filePath(QStringLiteral("exe"))}),
              2);
    EXPECT_EQ(runScript({QStringLiteral("pack"), QStringLiteral("--version"), QStringLiteral("1.0.9")}), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("005_WxExpress.txt"))));
}

} // namespace

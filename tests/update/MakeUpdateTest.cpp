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

// Runs the packing script as a maker would and reads its result back with the program's own update
// code. runScript starts the script and hands back its exit code and output, while writeProgram
// puts a small shell script in place of a build. Tests that publish call keygen first, since pack
// signs with the key file it writes. The text and archive that pack leaves in the out folder then
// go through TMyIniUtils, TUpdateSignature and TxVclZip, so script and program must agree on file
// names, version form and signature.
int runScript(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to the inherited environment rather than replacing it, so the script still finds its
    // shell tools through PATH.
    env.insert(QStringLiteral("WXEXPRESS_MAKEUPDATE"), QStringLiteral(WXEXPRESS_MAKEUPDATE));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WXEXPRESS_SOURCE_DIR "/scripts/make-update.sh"), args);
    // No time limit. A script that could not be started also gives false here and so -1, as a
    // crash does below; neither can pass for the script's own 0 or 2.
    if (!p.waitForFinished(-1))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A stand-in for a build of the program: it says its version as the program
// does ("wxexpress --version"); an empty version says nothing.
void writeProgram(const QString& path, const QByteArray& version)
{
    // The version lands between single quotes in the shell text, so it must not hold a quote. With
    // 1.0.9 the file answers "wxexpress 1.0.9"; with an empty version it ends with 0 and prints
    // nothing.
    writeBytes(path, version.isEmpty() ? QByteArray("#!/bin/sh\nexit 0\n")
                                       : "#!/bin/sh\n[ \"$1\" = --version ] && echo 'wxexpress " + version + "'\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(MakeUpdate, PacksASignedUpdateThatVerifiesWithTheNewKeyOnly)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("maker.key"));
    QByteArray printed;
    ASSERT_EQ(runScript({QStringLiteral("keygen"), key}, &printed), 0);
    const QByteArray publicKey = QByteArray::fromBase64(printed.trimmed());
    // keygen prints the public key as Base64 with a line end, hence the trim. The 32 decoded bytes
    // are what Verify takes below.
    ASSERT_EQ(publicKey.size(), 32);
    // The private key must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(key).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    writeProgram(dir.filePath(QStringLiteral("wxexpress")), "1.0.9");
    writeBytes(dir.filePath(QStringLiteral("data.txt")), "data");
    const QString out = dir.filePath(QStringLiteral("out"));
    // The first file after the options is the program and is packed as "_Main"; a further one
    // keeps its name between underscores, so data.txt becomes "_data.txt_".
    ASSERT_EQ(runScript({QStringLiteral("pack"), QStringLiteral("--key"), key, QStringLiteral("--version"),
                         QStringLiteral("1.0.9"), QStringLiteral("--out"), out,
                         dir.filePath(QStringLiteral("wxexpress")), dir.filePath(QStringLiteral("data.txt"))}),
              0);

    const QString info = TMemIniFile::DecodeText(fileBytes(out + QStringLiteral("/005_WxExpress.txt")));
    QString version;
    double number = 0;
    ASSERT_TRUE(TMyIniUtils::GetServerVersion(info, version, number));
    // The first dot stays and the later one is dropped: 1.0.9 is published as 1.09, which can be
    // compared as a number.
    EXPECT_EQ(version, QStringLiteral("1.09"));
    // A running 1.08 is older than 1.09 and is told to ask; a running 1.09 gets no action.
    EXPECT_EQ(TMyIniUtils::GetActionName(info, 1.08), QStringLiteral("ask"));
    EXPECT_EQ(TMyIniUtils::GetActionName(info, 1.09), QString());

    TUpdateSignature::TSignedInfo signedInfo;
    ASSERT_TRUE(TUpdateSignature::Read(info, QStringLiteral("005_WxExpress"), signedInfo));
    // The signed information carries the archive's hash, which ties the signature to this very
    // zip.
    EXPECT_EQ(signedInfo.Sha256, TUpdateSignature::FileSha256(out + QStringLiteral("/005_WxExpress.zip")));
    EXPECT_TRUE(TUpdateSignature::Verify(signedInfo, publicKey));
    // The same information must fail under another key, which shows that the check above depends
    // on the key.
    EXPECT_FALSE(TUpdateSignature::Verify(signedInfo, TUpdateSignature::MakerPublicKey()));

    const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
    ASSERT_TRUE(TxVclZip::UnZipAllFilesToDir(out + QStringLiteral("/005_WxExpress.zip"), unpacked,
                                             QStringLiteral("OrchidPlumTea")));
    EXPECT_EQ(fileBytes(unpacked + QStringLiteral("/_Main")), fileBytes(dir.filePath(QStringLiteral("wxexpress"))));
    // The executable bit has to survive packing and unpacking.
    EXPECT_TRUE(QFileInfo(unpacked + QStringLiteral("/_Main")).isExecutable());
    EXPECT_EQ(fileBytes(unpacked + QStringLiteral("/_data.txt_")), QByteArray("data"));
}

TEST(MakeUpdate, RefusesToPackWithoutAKeyOrAnExecutable)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("exe")), "x");
    // The key path names no file, and "exe" is written without an execute bit.
    EXPECT_EQ(runScript({QStringLiteral("pack"), QStringLiteral("--key"), dir.filePath(QStringLiteral("none.key")),
                         QStringLiteral("--version"), QStringLiteral("1.0.9"), QStringLiteral("--out"), dir.path(),
                         dir.filePath(QStringLiteral("exe"))}),
              2);
    EXPECT_EQ(runScript({QStringLiteral("pack"), QStringLiteral("--version"), QStringLiteral("1.0.9")}), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("005_WxExpress.txt"))));
}

// A version the information text cannot hold, one that is not newer than
// the one published, and an executable of another version are refused with
// a message that says why; nothing is written.
TEST(MakeUpdate, RefusesVersionsThatTheProgramWouldMisread)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("maker.key"));
    ASSERT_EQ(runScript({QStringLiteral("keygen"), key}), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString exe = dir.filePath(QStringLiteral("wxexpress"));
    // Captures by reference, so each call packs whatever writeProgram last put at exe.
    const auto pack = [&](const QString& version, QByteArray* err) {
        return runScript({QStringLiteral("pack"), QStringLiteral("--key"), key, QStringLiteral("--version"), version,
                          QStringLiteral("--out"), out, exe},
                         nullptr, err);
    };
    writeProgram(exe, "1.0.9");
    ASSERT_EQ(pack(QStringLiteral("1.0.9"), nullptr), 0);
    // Kept as the baseline: every refusal below must leave these bytes as they are.
    const QByteArray published = fileBytes(out + QStringLiteral("/005_WxExpress.txt"));

    struct Case
    {
        const char* version;    // --version
        QByteArray exeVersion;  // what the executable says
        const char* said;       // a part of the message
    };
    // 1.0.10 would become 1.010, which as a number is less than 1.09, so an update to it would
    // look like a step back.
    const Case cases[]{
        {"1.0.10", "1.0.10", "only two digits after the first dot"},
        {"1.0.9", "1.0.9", "not newer than the version 1.09 already published"},
        {"1.0.8", "1.0.8", "not newer"},
        {"1.1.0", "1.0.9", "is version 1.0.9, not --version 1.1.0"},
        {"1.1.0", "", "does not tell its version"},
    };
    for (const Case& c : cases) {
        writeProgram(exe, c.exeVersion);
        QByteArray err;
        EXPECT_EQ(pack(QString::fromLatin1(c.version), &err), 2) << c.version;
        // All refusals exit with 2, so only the message shows that the intended check was the one
        // that fired.
        EXPECT_TRUE(err.contains(c.said)) << c.version << ": " << err.toStdString();
        EXPECT_EQ(fileBytes(out + QStringLiteral("/005_WxExpress.txt")), published) << c.version;
    }
    // A newer version with its own build is published.
    writeProgram(exe, "1.1.0");
    EXPECT_EQ(pack(QStringLiteral("1.1.0"), nullptr), 0);
    // 1.1.0 becomes 1.10, which is above 1.09.
    EXPECT_TRUE(fileBytes(out + QStringLiteral("/005_WxExpress.txt")).contains("Version1=1.10"));
}

} // namespace

// The maker's tool that publishes an update (called by scripts/make-update.sh):
//
//   wxexpress-makeupdate keygen KEYFILE
//   wxexpress-makeupdate pack --key KEYFILE --version 1.0.9 --out DIR
//                             [--app 005_WxExpress] [--password P] [--rule KEY=ACTION]... EXE [FILE...]
//
// keygen writes a new key pair to KEYFILE (readable by its owner only) and
// prints the public key, the text of the program's trusted key. pack writes
// DIR/APP.zip (EXE as "_Main", every FILE as "_name_", all encrypted with
// the password) and DIR/APP.txt (versions, rules, the archive's digest and
// the signature).
#include "core/MiniAppConfig.h"
#include "platform/Platform.h"
#include "settings/MemIniFile.h"
#include "update/UpdateSignature.h"
#include "settings/Options.h"
#include "update/xVclZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Returns the exit code 2, so that a caller can report and leave in one statement; main passes the
// code on to the shell.
int fail(const QString& text)
{
    std::fprintf(stderr, "wxexpress-makeupdate: %s\n", qPrintable(text));
    return 2;
}

int keygen(const QString& keyFile)
{
    QByteArray publicKey;
    QByteArray secretKey;
    if (!TUpdateSignature::NewKeyPair(publicKey, secretKey))
        return fail(QStringLiteral("cannot make a key pair"));
    // QSaveFile writes to a temporary file and takes the place of keyFile at commit(), so a failed
    // write leaves an earlier key file as it was. A successful one replaces it.
    QSaveFile file(keyFile);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(keyFile));
    // Comes before the write, so that the mode is narrowed while the file still holds no key.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write("[Key]\nPublicKey=" + publicKey.toBase64() + "\nSecretKey=" + secretKey.toBase64() + "\n");
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1").arg(keyFile));
    std::printf("%s\n", publicKey.toBase64().constData());
    return 0;
}

int pack(const QStringList& args)
{
    QString keyFile;
    QString version;
    QString outDir;
    QString appIDName = QStringLiteral("005_WxExpress");
    QString password = TOptions_Update::DefaultArchivePassword;
    QStringList rules;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // An option that needs a value but stands last fails this test and falls through to the
        // "--" branch, so "pack a.exe --key" ends with "unknown option --key". A value is taken as
        // it stands, even when it begins with "--".
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--key") && hasValue)
            keyFile = args.at(++i);
        else if (a == QLatin1String("--version") && hasValue)
            version = args.at(++i);
        else if (a == QLatin1String("--out") && hasValue)
            outDir = args.at(++i);
        else if (a == QLatin1String("--app") && hasValue)
            appIDName = args.at(++i);
        else if (a == QLatin1String("--password") && hasValue)
            password = args.at(++i);
        else if (a == QLatin1String("--rule") && hasValue)
            rules << args.at(++i);
        else if (a.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("unknown option %1").arg(a));
        else
            files << a;
    }
    if (keyFile.isEmpty() || version.isEmpty() || outDir.isEmpty() || files.isEmpty())
        return fail(QStringLiteral("pack needs --key, --version, --out and the executable"));
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(keyFile));
    // fromBase64 skips characters that are not base64 instead of failing; a missing or damaged key
    // shows later, when Sign finds the wrong length and gives an empty signature.
    const QByteArray secretKey =
        QByteArray::fromBase64(TMemIniFile::FromBytes(key.readAll())
                                   .ReadString(QStringLiteral("Key"), QStringLiteral("SecretKey"))
                                   .toLatin1());
    // "1.0.9" becomes the number 1.09 and then the text "1.09". That text, not the argument, goes
    // into the information text and the signed message; both must hold the same characters,
    // because the reader rebuilds the message from the published text.
    const double number = TMiniAppConfig::VersionToFloat(version);
    if (number <= 0)
        return fail(QStringLiteral("bad version %1").arg(version));
    const QString versionText = QString::number(number, 'f', 2);

    // These names are what TUpFileList::Collect looks for: "docs/help.dat" is stored as
    // "_help.dat_" and installed as "help.dat". The folder part is dropped.
    QList<QPair<QString, QString>> entries;
    entries << qMakePair(QStringLiteral("_Main") + wx::platform::executableSuffix(), files.first());
    for (const QString& file : files.mid(1))
        entries << qMakePair(QLatin1Char('_') + QFileInfo(file).fileName() + QLatin1Char('_'), file);
    // Tested before anything is written, so a mistyped name leaves no output behind.
    for (const auto& entry : entries) {
        if (!QFileInfo(entry.second).isFile())
            return fail(QStringLiteral("no file %1").arg(entry.second));
    }
    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot make %1").arg(outDir));
    const QString zipPath = QDir(outDir).filePath(appIDName + QStringLiteral(".zip"));
    if (!TxVclZip::ZipFiles(zipPath, entries, password))
        return fail(QStringLiteral("cannot write %1").arg(zipPath));
    // Taken from the finished zip on disk, so it covers the encrypted bytes just as they are
    // published. Any later change to the zip makes the digest wrong.
    const QByteArray digest = TUpdateSignature::FileSha256(zipPath);
    const QByteArray signature =
        TUpdateSignature::Sign(TUpdateSignature::SignedMessage(appIDName, versionText, digest), secretKey);
    if (signature.isEmpty())
        return fail(QStringLiteral("%1 holds no secret key").arg(keyFile));
    // The default rule for version 1.09 is "@[0,1.09)=ask": older versions are asked, and 1.09
    // itself is excluded by the ")" and matches nothing.
    if (rules.isEmpty())
        rules << QStringLiteral("@[0,%1)=ask").arg(versionText);

    QString text = QStringLiteral("[Version]\r\nVersion1=%1\r\nVersion2=%1\r\n[Rules]\r\n").arg(versionText);
    // The order of the --rule options is kept, and it matters: GetActionName takes the first rule
    // that applies.
    for (const QString& rule : rules)
        text += rule + QStringLiteral("\r\n");
    text += TUpdateSignature::SignatureLines(digest, signature);
    // Written last, when the zip and its signature are there, and through QSaveFile, so that a
    // failure leaves no half-written text.
    QSaveFile info(QDir(outDir).filePath(appIDName + QStringLiteral(".txt")));
    if (!info.open(QIODevice::WriteOnly) || info.write(text.toUtf8()) < 0 || !info.commit())
        return fail(QStringLiteral("cannot write the information text"));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("keygen"))
        return keygen(args.at(1));
    if (!args.isEmpty() && args.at(0) == QLatin1String("pack"))
        return pack(args.mid(1));
    return fail(QStringLiteral("usage: keygen KEYFILE | pack --key KEYFILE --version V --out DIR EXE [FILE...]"));
}

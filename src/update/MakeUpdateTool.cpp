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
// the signatures over the version and over the whole text). pack refuses a version that the information text cannot
// hold, one that is not newer than the one already published in DIR, and an
// executable whose own version ("EXE --version") is another.
#include "core/MiniAppConfig.h"
#include "platform/Platform.h"
#include "settings/MemIniFile.h"
#include "update/MyIniUtils.h"
#include "update/UpdateSignature.h"
#include "settings/Options.h"
#include "update/xVclZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

// The digits after the first dot of a version: the program reads "1.0.9" as
// 1.09, so only two of them survive in the information text.
qsizetype fractionDigits(const QString& version)
{
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    qsizetype digits = 0;
    for (qsizetype i = dot + 1; dot >= 0 && i < version.size(); ++i)
        digits += version.at(i).isDigit() ? 1 : 0;
    return digits;
}

// The version the executable says it is ("wxexpress 1.0.9" of --version);
// empty when it does not run or says none.
QString ownVersionOf(const QString& executable)
{
    QProcess program;
    program.setProgram(QFileInfo(executable).absoluteFilePath());
    program.setArguments({QStringLiteral("--version")});
    program.start();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    const QStringList words =
        QString::fromUtf8(program.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    if (program.exitCode() != 0 || words.size() != 2 || words.first() != QLatin1String("wxexpress"))
        return {};
    return words.last().trimmed();
}

// Why this version cannot be published from outDir; empty when it can.
QString versionRefusal(const QString& version, double number, const QString& executable, const QString& outDir,
                       const QString& appIDName)
{
    const QString written = QString::number(number, 'f', 2);
    if (fractionDigits(version) > 2)
        return QStringLiteral("--version %1 cannot be published: the information text would say %2, which the "
                              "program reads as an older version (only two digits after the first dot are kept: "
                              "1.0.9 is 1.09)")
            .arg(version, written);
    QFile published(QDir(outDir).filePath(appIDName + QStringLiteral(".txt")));
    if (published.open(QIODevice::ReadOnly)) {
        QString publishedText;
        double publishedNumber = 0;
        if (TMyIniUtils::GetServerVersion(TMemIniFile::DecodeText(published.readAll()), publishedText,
                                          publishedNumber) &&
            number <= publishedNumber)
            return QStringLiteral("--version %1 (%2) is not newer than the version %3 already published in %4: "
                                  "the programs that have it would never be offered this one")
                .arg(version, written, publishedText, published.fileName());
    }
    const QString own = ownVersionOf(executable);
    if (own.isEmpty())
        return QStringLiteral("%1 does not tell its version (\"%1 --version\" must print \"wxexpress VERSION\")")
            .arg(executable);
    if (TMiniAppConfig::VersionToFloat(own) != number)
        return QStringLiteral("%1 is version %2, not --version %3: once installed it would be offered this update "
                              "again at every start")
            .arg(executable, own, version);
    return {};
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
    const QByteArray secretKey =
        QByteArray::fromBase64(TMemIniFile::FromBytes(key.readAll())
                                   .ReadString(QStringLiteral("Key"), QStringLiteral("SecretKey"))
                                   .toLatin1());
    const double number = TMiniAppConfig::VersionToFloat(version);
    if (number <= 0)
        return fail(QStringLiteral("bad version %1").arg(version));
    const QString versionText = QString::number(number, 'f', 2);

    QList<QPair<QString, QString>> entries;
    entries << qMakePair(QStringLiteral("_Main") + wx::platform::executableSuffix(), files.first());
    for (const QString& file : files.mid(1))
        entries << qMakePair(QLatin1Char('_') + QFileInfo(file).fileName() + QLatin1Char('_'), file);
    for (const auto& entry : entries) {
        if (!QFileInfo(entry.second).isFile())
            return fail(QStringLiteral("no file %1").arg(entry.second));
    }
    if (const QString refusal = versionRefusal(version, number, files.first(), outDir, appIDName); !refusal.isEmpty())
        return fail(refusal);
    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot make %1").arg(outDir));
    const QString zipPath = QDir(outDir).filePath(appIDName + QStringLiteral(".zip"));
    if (!TxVclZip::ZipFiles(zipPath, entries, password))
        return fail(QStringLiteral("cannot write %1").arg(zipPath));
    const QByteArray digest = TUpdateSignature::FileSha256(zipPath);
    if (rules.isEmpty())
        rules << QStringLiteral("@[0,%1)=ask").arg(versionText);
    QString body = QStringLiteral("[Version]\r\nVersion1=%1\r\nVersion2=%1\r\n[Rules]\r\n").arg(versionText);
    for (const QString& rule : rules)
        body += rule + QStringLiteral("\r\n");
    const QString text = TUpdateSignature::SignedInfoText(body, appIDName, versionText, digest, secretKey);
    if (text.isEmpty())
        return fail(QStringLiteral("%1 holds no secret key").arg(keyFile));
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

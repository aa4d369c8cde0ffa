/*
 * Runs the built program as a child process with difficult command lines and judges it by exit
 * code, standard output and the error line. The tests hand shell words to runShellWords, so the
 * shell's printf can make bytes that a QString could not carry. Refusals go through expectOneLine,
 * which fixes the shape of an error. CommandValues adds a temporary program folder for commands
 * that read or write files. Its last two tests first plant something there, a changed database row
 * or a special file, and then check how the commands cope with it.
 */
#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// What reaches the program from the command line before any command runs:
// the bytes of the arguments, the first word, and what the error line echoes.
namespace {

using Result = TProgramResult;

// Runs the program with arguments given as shell words, so that they may hold
// any bytes (printf '\377'): QProcess only passes text.
Result runShellWords(const QString& words, const TProgramRunner& runner = TProgramRunner())
{
    return runner.RunShellWords(words);
}

// The ASSERT leaves only this helper, so the caller still makes its own checks after a hang. One
// newline in all, and that one at the end, means exactly one complete line.
void expectOneLine(const Result& r)
{
    ASSERT_TRUE(r.finished) << "the program did not end by itself";
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith('\n'));
}

} // namespace

TEST(CommandInput, ArgumentThatIsNotUtf8ExitsTwo)
{
    // The delimiter w is needed because the words themselves hold a bracket followed by a quote,
    // which would end a plain raw string at the first printf. Backslashes stay as typed, and the
    // shell's printf turns \377 into the byte 0xFF.
    const char* cases[] = {
        // a byte that never occurs in UTF-8, in the receiver
        R"w(compose --company 1 --waybill SF1 --receiver "$(printf 'A\377B')")w",
        // a sequence cut short, in the waybill
        R"w(compose --company 1 --waybill "$(printf 'SF1\303')")w",
        // an over-long form of "/" and an encoded surrogate
        R"w(compose --company 1 --waybill SF1 --receiver "$(printf '\300\257')")w",
        R"w(compose --company 1 --waybill SF1 --receiver "$(printf '\355\240\200')")w",
        // Latin-1 text in the command's place, and in the window's --home
        R"w("$(printf 'compos\351')" --company 1)w",
        R"w(--home "$(printf '/tmp/caf\351')")w",
    };
    for (const char* words : cases) {
        SCOPED_TRACE(words);
        const Result r = runShellWords(QString::fromUtf8(words));
        expectOneLine(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("UTF-8").toUtf8())) << r.err.toStdString();
        // These bytes are U+FFFD, so finding them would show that the argument was decoded with
        // loss before it was echoed.
        EXPECT_FALSE(r.err.contains("\xEF\xBF\xBD")) << "no replacement character";
    }
    // Valid UTF-8 beyond ASCII passes.
    const Result ok = runShellWords(R"w(compose --company 1 --waybill SF1 --receiver "$(printf '\347\216\213')")w");
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("王").toUtf8()));
}

TEST(CommandInput, ErrorLinesEscapeControlCharacters)
{
    struct Case
    {
        const char* words;
        const char* echoed;
    };
    // The echo names code points, not bytes: \302\233 is the two-byte UTF-8 form of U+009B and
    // must come back as the single escape \x9b.
    const Case cases[] = {
        {R"w(compose --company "$(printf '\033[31m9')" --waybill SF1)w", R"w(\x1b[31m9)w"},
        {R"w(compose --company 1 --waybill SF1 "--$(printf '\033]0;title\007')")w", R"w(--\x1b]0;title\x07)w"},
        {R"w(compose --company 1 --waybill SF1 --date "$(printf '2024\t05\177')")w", R"w(2024\x0905\x7f)w"},
        {R"w(compose --company "$(printf '\302\233')2J" --waybill SF1)w", R"w(\x9b2J)w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const Result r = runShellWords(QString::fromUtf8(c.words));
        expectOneLine(r);
        // The final newline is cut off because it is a control byte itself. Without the unsigned
        // cast, the bytes of Chinese text would be negative where char is signed and fail the
        // range check.
        for (const char byte : r.err.chopped(1)) {
            const auto u = static_cast<unsigned char>(byte);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte " << int(u) << " in " << r.err.toStdString();
        }
        // The loop above cannot see U+009B, since both its bytes, C2 and 9B, lie above 0x7F. A
        // terminal may take it as the start of a control sequence, like ESC [.
        EXPECT_FALSE(r.err.contains("\xC2\x9B")) << "no C1 control either";
        EXPECT_TRUE(r.err.contains(c.echoed)) << r.err.toStdString();
    }
}

TEST(CommandInput, UnknownCommandExitsTwoNamingIt)
{
    TProgramRunner noDisplay;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.Unset(name);
    // A near miss must not count as a command: the words cover swapped letters, another case and a
    // known name with something appended.
    for (const char* command : {"lsit", "Compose", "help", "compose2"}) {
        SCOPED_TRACE(command);
        const Result r = runShellWords(QStringLiteral("%1 --period all").arg(QLatin1String(command)), noDisplay);
        expectOneLine(r);
        EXPECT_TRUE(r.err.contains(command)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("未知的命令").toUtf8())) << r.err.toStdString();
    }
}

namespace {

class CommandValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTempDatabase::PrepareEnvironment();
        ASSERT_TRUE(dir.isValid());
    }
    QString home() const { return dir.path(); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CommandValues, ValuesTheWindowWouldRefuseExitTwoAndStoreNothing)
{
    struct Case
    {
        const char* words; // %1: the program folder
        const char* said;
    };
    const Case cases[] = {
        {R"w(add --home %1 --company 1 --waybill "$(printf 'SF123\033[31m4567890123')")w", R"w(\x1b)w"},
        {R"w(add --home %1 --company 1 --waybill "$(printf 'SF12345\t67890123')")w", R"w(\x09)w"},
        {R"w(compose --company 1 --waybill "$(printf 'SF1234567890123\001')")w", R"w(\x01)w"},
        {R"w(add --home %1 --company 1 --waybill SF1234567890123 --at '-2024-05-06 10:00:00')w", "-2024"},
        {R"w(add --home %1 --company 1 --waybill SF1234567890123 --at '10000-01-01 10:00:00')w", "10000"},
        {R"w(list --home %1 --from -0001-01-01 --to 2024-01-01)w", "-0001"},
        {R"w(add --home %1 --company 1 --waybill SF1234567890123 --wait nan)w", "nan"},
        {R"w(list --home %1 --wait -inf)w", "-inf"},
        {R"w(add --home '' --company 1 --waybill SF1234567890123)w", "--home"},
        {R"w(add --home= --company 1 --waybill SF1234567890123)w", "--home"},
        {R"w(list --server '' --home %1)w", "--server"},
        {R"w(--home '')w", "--home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Some of the words hold no %1, and arg then returns them unchanged. The folder goes in
        // unquoted, so its path must not contain blanks.
        const Result r = runShellWords(QString::fromUtf8(c.words).arg(home()));
        expectOneLine(r);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_TRUE(QDir(home()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << "nothing made in the program folder";
    }
    // Blanks and line ends around a scanned number are no part of it.
    const Result blanks = runShellWords(
        QStringLiteral(R"w(add --home %1 --company 1 --waybill "$(printf ' SF1234567890123\t\r')")w").arg(home()));
    // Command substitution strips only trailing newlines, so the tab and the carriage return do
    // reach the program. The same tab inside the number is refused above.
    EXPECT_EQ(blanks.exitCode, 0) << blanks.err.toStdString();
}

TEST_F(CommandValues, AnErrorLineEchoesAtMostAThousandCharacters)
{
    // The shell builds one argument of 100,000 nines, which still fits the 128 KB that Linux
    // allows a single argument.
    const Result r =
        runShellWords(QStringLiteral(R"w(compose --company "$(head -c 100000 /dev/zero | tr '\0' 9)" --waybill SF1)w"));
    expectOneLine(r);
    const QString line = QString::fromUtf8(r.err);
    EXPECT_LE(line.size(), 1100) << "the 100,000 digits are cut";
    EXPECT_TRUE(line.contains(QStringLiteral("个字符"))) << "and the cut is said";
}

TEST_F(CommandValues, StoredControlCharactersReachATerminalEscapedAndAFileAsTheyAre)
{
    // Written by an older version or another program: the commands refuse
    // such a receiver themselves.
    const QByteArray receiver = "王五\x1b]0;title\x07\x1b[2J某路8号";
    TProgramRunner runner;
    const Result added = runner.Run({"add", "--home", home(), "--company", "1", "--waybill", "SF1234567890123"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "stored-controls");
        db.setDatabaseName(QDir(home()).filePath("mini005.fdb"));
        db.setUserName("SYSDBA");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery update(db);
        ASSERT_TRUE(update.prepare("update T_005_WXEXPRESS_TRACK set ReceiverAddress = :r where TrackID = 1"));
        update.bindValue(":r", QString::fromUtf8(receiver));
        ASSERT_TRUE(update.exec()) << update.lastError().text().toStdString();
        // The query must be finished, and it and db must go out of scope, before removeDatabase;
        // otherwise Qt warns that the connection is still in use. Closing also lets go of the
        // database before the program opens it again.
        update.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("stored-controls");

    // Through a pipe (a script, a file) every byte stays.
    for (const char* command : {"show", "list"}) {
        SCOPED_TRACE(command);
        const QStringList args =
            QString::fromLatin1(command) == "show" ? QStringList{"show", "1"} : QStringList{"list", "--period", "all"};
        const Result piped = runner.Run(args + QStringList{"--home", home()});
        ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
        // The two leading characters take three bytes each, so mid(6, 9) starts at the ESC and
        // ends after "title": 1 + 3 + 5 bytes.
        EXPECT_TRUE(piped.out.contains(receiver.mid(6, 9))) << "the escape sequence as stored";

        // On a terminal no control byte but tab and line ends arrives.
        TProgramRunner terminal;
        // script runs its command on a pseudo-terminal, so the program sees a terminal where
        // QProcess alone would give it a pipe. With -e, script returns the exit code of the
        // command, which the check below relies on.
        terminal.SetProgram(QStringLiteral("/usr/bin/script"));
        QStringList words{QStringLiteral(WXEXPRESS_BINARY)};
        // script hands the command to a shell as one string, so each argument is quoted. This
        // holds only while no argument contains a single quote.
        for (const QString& arg : args + QStringList{"--home", home()})
            words << "'" + arg + "'";
        const Result shown = terminal.Run({"-qec", words.join(' '), "/dev/null"});
        ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString() << shown.out.toStdString();
        for (const char byte : shown.out) {
            const auto u = static_cast<unsigned char>(byte);
            EXPECT_TRUE(u >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n')
                << "control byte " << int(u) << " in " << shown.out.toStdString();
        }
        EXPECT_TRUE(shown.out.contains(R"(王五\x1b]0;title\x07\x1b[2J某路8号)")) << shown.out.toStdString();
    }
}

TEST_F(CommandValues, AnOptionsFileThatIsNoOrdinaryFileHoldsNoCommand)
{
    // A pipe in its place would wait for a writer for ever, a link to
    // /dev/zero grow until memory ran out: the command runs on defaults and
    // leaves the file as it is.
    const QString options = QDir(home()).filePath("Options.ini");
    for (const char* kind : {"pipe", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        // On the second pass this removes the pipe of the first, or the link could not be made.
        // The database stays, so the same waybill is added twice and must be accepted again.
        QFile::remove(options);
        if (QByteArray(kind) == "pipe")
            ASSERT_EQ(::mkfifo(QFile::encodeName(options).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", options));
        TProgramRunner runner;
        const Result r = runner.Run({"add", "--home", home(), "--company", "1", "--waybill", "SF1234567890123"},
                                    QDeadlineTimer(60000));
        ASSERT_TRUE(r.finished) << "the command ended by itself";
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // isFile follows links, and /dev/zero is a device, so it is false for both kinds. It would
        // turn true if the command had put an ordinary file in their place.
        EXPECT_EQ(QFileInfo(options).isSymLink(), QByteArray(kind) != "pipe");
        EXPECT_FALSE(QFileInfo(options).isFile());
    }
}

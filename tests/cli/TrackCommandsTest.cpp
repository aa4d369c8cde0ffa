/*
 * Runs the sending commands of the program as child processes and judges them by exit code,
 * output, error text and the files they leave behind. The runs of one test share the fixture's
 * temporary folder unless another home is given, so a later run sees the rows that earlier ones
 * stored. The exit codes told apart are 0 for success, 1 for a failed write, 2 for bad input and
 * 75 for a database in use. The tests towards the end take away disk space and check that
 * acknowledged sendings and older export files survive a refused write.
 */
#include "data/TableExport.h"
#include "data/XlsxReader.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Result = TProgramResult;

// Runs the program on a program folder of its own; the engine's lock folder is
// the one this test process uses, so both see each other's open databases.
class TrackCommands : public ::testing::Test
{
protected:
    // Runs ahead of the test body, so that the child programs and the connections a test opens
    // itself both find the environment prepared.
    void SetUp() override { TTempDatabase::PrepareEnvironment(); }

    // fileSizeLimit: no file of the program may grow beyond it (a full disk
    // where no file system can be mounted).
    Result run(const QStringList& args, const QString& home = {}, qint64 fileSizeLimit = -1)
    {
        // A runner per call keeps a file-size limit from carrying over into the next run of the
        // same test.
        TProgramRunner runner;
        runner.SetFileSizeLimit(fileSizeLimit);
        // The home folder goes last, behind the command's own arguments, and into a copy of the
        // list, so callers can reuse theirs. An empty home stands for the fixture's folder.
        return runner.Run(QStringList(args) << "--home" << (home.isEmpty() ? dir.path() : home));
    }

    // Checks the exit code with EXPECT, since a function that returns a value cannot use ASSERT;
    // after a failed run the test goes on with whatever was printed. The header counts as a line,
    // so n sendings give n + 1 lines.
    QList<QByteArray> listLines(const QStringList& extra = {"--period", "all"}, const QString& home = {})
    {
        const Result r = run(QStringList{"list"} + extra, home);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QList<QByteArray> lines = r.out.split('\n');
        // The output ends in a line feed, so the split leaves an empty last piece: "h\r\na\r\n"
        // gives "h\r", "a\r" and "", of which two count. The carriage returns stay on the lines,
        // and the patterns of the tests expect them.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Created afresh with the fixture object of each test, so every test starts without a database
    // and with IDs from 1.
    QTemporaryDir dir;
};

} // namespace

TEST_F(TrackCommands, AddTwiceThenListToday)
{
    // The receiver holds a line break, which would tear the tab-separated row of the list apart;
    // it has to come back as the full-width comma in 王五，某路8号.
    const Result first =
        run({"add", "--company", "1", "--waybill", "SF1234567890123", "--receiver", QStringLiteral("王五\r\n某路8号")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The new ID alone goes to the output. The full-disk test relies on this when it turns the
    // output into a number.
    EXPECT_EQ(first.out, "1\n");
    // Blanks inside and around the number go and full-width digits become plain ones, so " DP ９９ "
    // is listed as DP99.
    const Result second = run({"add", "--company", "2", "--waybill", QStringLiteral(" DP ９９ ")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, "2\n");
    EXPECT_TRUE(QFile::exists(dir.filePath("mini005.fdb")));

    const QList<QByteArray> lines = listLines({"--period", "today"});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("TrackID\t寄件时间\t收件人地址\t快递公司\t快递单号\t运费\t备注\r").toUtf8());
    // The sending time with its time of day: "2026-12-14 09:30(今天)".
    const QString today = QDate::currentDate().toString("yyyy-MM-dd") + QStringLiteral(" \\d\\d:\\d\\d\\(今天\\)");
    // Freight and remark were not given, so two tabs with nothing between them follow the waybill
    // number, and then the carriage return that is left from splitting at line feeds.
    const QRegularExpression firstLine(
        QStringLiteral("^1\t%1\t王五，某路8号\t顺丰快递\tSF1234567890123\t\t\r$").arg(today));
    const QRegularExpression secondLine(QStringLiteral("^2\t%1\t\t德邦快递\tDP99\t\t\r$").arg(today));
    EXPECT_TRUE(firstLine.match(QString::fromUtf8(lines.at(1))).hasMatch()) << lines.at(1).toStdString();
    EXPECT_TRUE(secondLine.match(QString::fromUtf8(lines.at(2))).hasMatch()) << lines.at(2).toStdString();
}

TEST_F(TrackCommands, PeriodsAndShow)
{
    // The three times lie around a day's end: SF2 is stored one second before midnight and SF3
    // exactly on it, so a range that cuts the last day short or runs one second over gives a
    // different count.
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF1", "--at", "2024-05-06 09:30:00"}).exitCode, 0);
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF2", "--at", "2024-05-08 23:59:59"}).exitCode, 0);
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF3", "--at", "2024-05-09 00:00:00"}).exitCode, 0);
    // SF1 and SF2 plus the header make three lines. SF2 at 23:59:59 is in only if the --to day
    // counts up to its end.
    EXPECT_EQ(listLines({"--from", "2024-05-06", "--to", "2024-05-08"}).size(), 3) << "both days included";
    // A range of one day is valid and finds SF3, which sits on its very first second.
    EXPECT_EQ(listLines({"--from", "2024-05-09", "--to", "2024-05-09"}).size(), 2);
    EXPECT_EQ(listLines().size(), 4);
    // The sendings are all from 2024, which leaves the header alone: an empty period is a success,
    // not an error.
    EXPECT_EQ(listLines({"--period", "today"}).size(), 1);
    // The list prints minutes even as CSV, unlike the exported file, which has the seconds too.
    // Row 1 is the first sending, as the header is at 0.
    const QList<QByteArray> csv = [&] {
        const Result r = run({"list", "--period", "all", "--csv"});
        return r.out.split('\n');
    }();
    EXPECT_TRUE(csv.at(1).startsWith("1,2024-05-06 09:30,"));

    // ID 2 is SF2, sent on 2024-05-08 at 23:59:59; the filled-in text ends with the date only.
    const Result shown = run({"show", "2"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.startsWith(QStringLiteral("\r\n【Quorvel - 顺丰微信填单】\r\n").toUtf8()));
    EXPECT_TRUE(shown.out.endsWith(QStringLiteral("寄件日期：2024-05-08\r\n\r\n").toUtf8()));
}

TEST_F(TrackCommands, ExportCsvAndText)
{
    // Comma and quotes in one receiver test the CSV quoting: 甲, "乙" has to be written as "甲,
    // ""乙""", with the field in quotes and its own quotes doubled. No time is given, so this
    // sending counts as today's.
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF1", "--receiver", QStringLiteral("甲, \"乙\"")}).exitCode,
              0);
    // An all-digit number a spreadsheet would turn into 1.23457E+11.
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "012345678901", "--receiver", QStringLiteral("乙"), "--at",
                   "2024-05-06 09:30:00"})
                  .exitCode,
              0);
    // The file name's ending picks the format: .csv and .txt here, .xlsx in the workbook test,
    // while .pdf is refused among the bad inputs.
    const QString csvPath = dir.filePath("out.csv");
    const QString txtPath = dir.filePath(QStringLiteral("导出.txt"));
    ASSERT_EQ(run({"export", "--out", csvPath, "--period", "all"}).exitCode, 0);
    ASSERT_EQ(run({"export", "--out", txtPath, "--period", "today"}).exitCode, 0);
    QFile csv(csvPath), txt(txtPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csv.readAll();
    EXPECT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF")) << "a byte-order mark for spreadsheet programs";
    // The three bytes of the byte-order mark are skipped before the header is compared.
    EXPECT_TRUE(
        csvBytes.mid(3).startsWith(QStringLiteral("寄件时间,收件人地址,快递公司,快递单号,运费,备注\r\n").toUtf8()));
    EXPECT_TRUE(csvBytes.contains(QStringLiteral(",\"甲, \"\"乙\"\"\",顺丰快递,SF1,,\r\n").toUtf8()));
    // The plain date-time, not the list's "(今天)" form; the number stays text.
    EXPECT_TRUE(csvBytes.contains(
        QStringLiteral("\r\n2024-05-06 09:30:00,乙,顺丰快递,\"=\"\"012345678901\"\"\",,\r\n").toUtf8()))
        << csvBytes.constData();
    // SF1 was sent today, so a value taken over from the list would bring a "(今天)" into the file.
    // No other text in these rows has a parenthesis.
    EXPECT_FALSE(csvBytes.contains("(")) << csvBytes.constData();
    // The text file starts with the header itself, without a byte-order mark.
    const QByteArray txtBytes = txt.readAll();
    EXPECT_TRUE(
        txtBytes.startsWith(QStringLiteral("寄件时间\t收件人地址\t快递公司\t快递单号\t运费\t备注\r\n").toUtf8()));
    // The header and SF1: the sending of 2024 is outside the period "today".
    EXPECT_EQ(txtBytes.count('\n'), 2);
}

TEST_F(TrackCommands, ExportedWorkbookHoldsTheSendingTimeAsADateTimeCell)
{
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF1", "--receiver", QStringLiteral("甲"), "--at",
                   "2024-05-06 09:30:00"})
                  .exitCode,
              0);
    const QString xlsx = dir.filePath("out.xlsx");
    ASSERT_EQ(run({"export", "--out", xlsx, "--period", "all"}).exitCode, 0);
    // A workbook is a zip archive, and -p writes the sheet's XML to the output without unpacking
    // anything to disk. If the tool cannot be started, waitForFinished returns false and the test
    // stops there.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // 2024-05-06 is day 45418 of the spreadsheet calendar; 09:30 is 0.395833.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"A2\" s=\"\\d+\"><v>45418\\.39583"))))
        << sheet.toStdString();
    // The workbook has a column of its own for the time of day, 9.5 / 24 = 0.39583, which moves
    // the later ones one place on: receiver in C, company in D, waybill number in E and freight in
    // F.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B2\" s=\"\\d+\"><v>0\\.39583"))));
    // The header is looked for in the sheet's XML, so the texts have to be stored in the sheet and
    // not in the archive's shared strings.
    EXPECT_TRUE(sheet.contains(QStringLiteral("时刻")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"E2\""))) << "the waybill number";
    EXPECT_FALSE(sheet.contains(QStringLiteral("<c r=\"F2\""))) << "no freight given: no cell, not a 0";
}

TEST_F(TrackCommands, BadInputStoresNothing)
{
    // A database with one sending, so that the reading commands reach their
    // own checks.
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF0"}).exitCode, 0);
    // Each entry breaks one rule: a waybill number of 31 characters or a receiver of 201, an
    // unknown company, a time without its time of day, day 0 of the spreadsheet calendar, a blank
    // number, a freight that is negative, has three decimals or is no number, half a range or a
    // reversed one, an ID that is no number, does not exist or is left out, an unknown file
    // ending, and no output file.
    const QList<QStringList> cases = {
        {"add", "--company", "1", "--waybill", QString(31, 'A')},
        {"add", "--company", "1", "--waybill", "SF1", "--receiver", QString(201, QChar(0x738B))},
        {"add", "--company", "3", "--waybill", "SF1"},
        {"add", "--company", "1", "--waybill", "SF1", "--at", "2024-05-06"},
        {"add", "--company", "1", "--waybill", "SF1", "--at", "1899-12-30 00:00:00"},
        {"add", "--company", "1", "--waybill", " "},
        {"add", "--company", "1", "--waybill", "SF1", "--freight", "-1"},
        {"add", "--company", "1", "--waybill", "SF1", "--freight", "1.234"},
        {"add", "--company", "1", "--waybill", "SF1", "--freight", QStringLiteral("十元")},
        {"list", "--period", "lastyear"},
        {"list", "--from", "2024-05-06"},
        {"list", "--from", "2024-05-06", "--to", "2024-05-01"},
        {"show", "x"},
        {"show", "5"},
        {"show"},
        {"export", "--out", "x.pdf"},
        {"export", "--period", "all"},
    };
    for (const QStringList& args : cases) {
        // The trace names the failing case; it is cut at 80 characters because the overlong texts
        // would flood the message.
        SCOPED_TRACE(args.join(' ').left(80).toStdString());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        // Output and errors stay apart: whoever reads an ID or a list from the output gets nothing
        // at all from a refused command.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    EXPECT_EQ(listLines().size(), 2) << "the header and the first sending: nothing else was stored";
    // Counterpart of the first two cases: 30 and 200 characters are the longest accepted, one more
    // of either is refused.
    EXPECT_EQ(run({"add", "--company", "1", "--waybill", QString(29, 'A') + 'B', "--receiver", QString(200, QChar(0x738B))})
                  .exitCode,
              0)
        << "the column lengths themselves fit";
}

TEST_F(TrackCommands, AddTakesTheFreightByTheFillInDialogsRules)
{
    // What is typed and what the list shows: two decimals are filled up, the full-width sign and
    // digit are understood, and an empty text means no freight, which stays empty rather than
    // 0.00.
    const QList<std::pair<QString, QByteArray>> cases = {
        {"12.5", "12.50"},
        {QStringLiteral("￥８"), "8.00"},
        {" 0.05 ", "0.05"},
        {"", ""},
    };
    for (const auto& [typed, listed] : cases) {
        SCOPED_TRACE(typed.toStdString());
        const Result added = run({"add", "--company", "2", "--waybill", "DP1", "--freight", typed});
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
        // The rows pile up in one database, so the sending just added is read from the last line.
        // Splitting at commas works because no value here has one, and the carriage return hangs
        // on the remark behind the freight.
        const QList<QByteArray> lines = listLines({"--period", "today", "--csv"});
        // TrackID, 寄件时间, 收件人地址, 快递公司, 快递单号, 运费, 备注
        EXPECT_EQ(lines.last().split(',').value(5), listed) << lines.last().toStdString();
    }
}

TEST_F(TrackCommands, UnknownCompanyNamesTheCompanies)
{
    // Both commands take a company number and have to refuse an unknown one alike, listing the
    // valid numbers so that the user can correct the call.
    for (const char* command : {"add", "compose"}) {
        SCOPED_TRACE(command);
        const Result r = run({command, "--company", "9", "--waybill", "SF1"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("未知的快递公司编号：9").toUtf8())) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("1 顺丰快递, 2 德邦快递").toUtf8())) << r.err.toStdString();
    }
}

// A typo in --home must not make an empty database that a report or a
// backup then reads as if it were the shop's: only add (and import and the
// window) make one.
TEST_F(TrackCommands, ReadingCommandsOnAFolderWithoutADatabaseExitTwoNamingTheFile)
{
    // The folder itself is missing too; nothing here creates it before the commands run.
    const QString home = dir.filePath("typo");
    const QString fdb = QDir(home).filePath("mini005.fdb");
    // The output paths lead to the fixture's existing folder, so the missing database is the one
    // reason left for a command to fail.
    const QList<QStringList> cases = {
        {"list", "--period", "all"},
        {"show", "1"},
        {"export", "--out", dir.filePath("out.csv")},
        {"stats", "--period", "all"},
        {"handover", "--company", "1", "--out", dir.filePath("out.pdf")},
        {"backup", "--to", dir.path()},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = run(args, home);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("数据库文件不存在").toUtf8())) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(fdb.toUtf8())) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(fdb));
        // The wildcard at the end also catches files whose name goes on behind .fdb. A folder that
        // does not exist gives an empty list.
        const QStringList made = QDir(home).entryList({"*.fdb*"}, QDir::Files);
        EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
    }
    // The export, the handover and the backup were to write here: no empty result file may be
    // left, nor a database made in this folder instead.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.csv", "*.pdf", "*.fdb*"}, QDir::Files).isEmpty());

    // The same missing folder is fine for add, which creates both the folder and the database.
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF1"}, home).exitCode, 0);
    EXPECT_TRUE(QFile::exists(fdb));
    EXPECT_EQ(listLines({"--period", "all"}, home).size(), 2);
}

TEST_F(TrackCommands, FolderWithChineseCharacters)
{
    // The path has to survive the command line, the file system and the database connection, with
    // its blank as well as its Chinese characters.
    const QString home = dir.filePath(QStringLiteral("寄件 记录"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(run({"add", "--company", "2", "--waybill", "DP1"}, home).exitCode, 0);
    const Result r = run({"list", "--period", "all"}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DP1"));
}

TEST_F(TrackCommands, DatabaseHeldByAnotherProcessIsAClearError)
{
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF1"}).exitCode, 0);
    {
        // The handle lives in a block of its own: Qt warns that a connection is still in use when
        // it is removed while a QSqlDatabase object for it exists.
        QSqlDatabase held = QSqlDatabase::addDatabase("QIBASE", "held");
        held.setDatabaseName(dir.filePath("mini005.fdb"));
        held.setUserName("SYSDBA");
        held.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        ASSERT_TRUE(held.open());
        // A short wait keeps the test quick; the database is held for the whole run, so waiting
        // longer would not help.
        const Result r = run({"list", "--period", "all", "--wait", "0.2"});
        EXPECT_EQ(r.exitCode, 75) << "busy, not bad input";
        EXPECT_EQ(r.err.count('\n'), 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("数据库正被使用").toUtf8())) << r.err.toStdString();
        held.close();
    }
    QSqlDatabase::removeDatabase("held");
    EXPECT_EQ(run({"list", "--period", "all"}).exitCode, 0) << "usable again once released";
}

namespace {

// The IDs of a folder's tracks as `list` gives them.
QList<int> listedIDs(const QList<QByteArray>& lines)
{
    QList<int> ids;
    // Starts at 1 to leave out the header. The ID is the text in front of the first tab, so
    // "12\t2024-05-06 ..." gives 12.
    for (qsizetype i = 1; i < lines.size(); ++i)
        ids << lines.at(i).left(lines.at(i).indexOf('\t')).toInt();
    return ids;
}

} // namespace

TEST_F(TrackCommands, AddOnAFullDiskFailsAndEveryAcknowledgedTrackStays)
{
    TFullDisk disk;
    // Two ways to run out of room: a small file system that is filled up or, where none can be
    // mounted, a limit on the file size in an ordinary folder.
    const QString home = disk.IsMounted() ? disk.FilePath("home") : dir.filePath("limited");
    ASSERT_TRUE(QDir().mkpath(home));
    // Varied characters: a repeated one would be compressed to nothing.
    QString receiver;
    // 397 and 20000 have no common factor, so the 190 characters are all different; they lie
    // between U+4E00 and U+9C1F. 190 also stays below the 200 that a receiver may have.
    for (int i = 0; i < 190; ++i)
        receiver += QChar(0x4E00 + (i * 397) % 20000);
    const QStringList add{"add", "--company", "1", "--waybill", "SF1234567890123", "--receiver", receiver};
    // This add needs free space, since it creates the database. Its ID is the first acknowledged
    // one.
    const Result first = run(add, home);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    QList<int> acknowledged{first.out.trimmed().toInt()};

    // From here the database file cannot grow: the tmpfs is filled up, or
    // the file may not grow beyond its present size. The free pages the
    // engine keeps inside the file are then used up with rows of the test's
    // own, so that the next adds need a page the disk cannot give.
    const QString fdb = QDir(home).filePath("mini005.fdb");
    qint64 limit = -1;
    if (disk.IsMounted()) {
        ASSERT_TRUE(disk.Fill()) << "free: " << disk.FreeBytes();
    } else {
        limit = QFileInfo(fdb).size();
    }
    {
        // Declared ahead of the connection and so destroyed after it. It is filled only in the
        // fallback; with a mounted disk it stays empty.
        std::optional<TFileSizeLimit> inProcessLimit;
        if (limit >= 0)
            inProcessLimit.emplace(limit);
        QSqlDatabase filler = QSqlDatabase::addDatabase("QIBASE", "filler");
        filler.setDatabaseName(fdb);
        filler.setUserName("SYSDBA");
        filler.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        ASSERT_TRUE(filler.open()) << filler.lastError().text().toStdString();
        bool full = false;
        // Each block uses ten IDs of its own, block 3 for example 10030 to 10039, so an insert
        // does not fail on an ID used twice. The 1000 blocks are a stop in case the disk never
        // fills.
        for (int block = 0; block < 1000 && !full; ++block) {
            QSqlQuery insert(filler);
            full = !insert.exec(QStringLiteral("execute block as declare i integer = 0; begin "
                                               "while (i < 10) do begin "
                                               "insert into t_005_WxExpress_Track(TrackID, CompanyID, WayBillNo, "
                                               "ReceiverAddress, CreationDateTime) values(%1 + :i, 1, 'SF1', '%2', "
                                               "current_timestamp); "
                                               "i = i + 1; end end")
                                    .arg(10000 + block * 10)
                                    .arg(receiver));
        }
        EXPECT_TRUE(full) << "the database never filled the disk";
        // The connection has to be closed before the program runs again: a database held by this
        // process would be reported as busy and not as a full disk.
        filler.close();
    }
    QSqlDatabase::removeDatabase("filler");

    Result refused;
    // A few adds may still fit into pages that have room, so success is allowed and its ID noted.
    // The loop ends with the first exit code above 0, or after 40 adds, and then the next check
    // fails.
    for (int i = 0; i < 40 && refused.exitCode <= 0; ++i) {
        const Result r = run(add, home, limit);
        if (r.exitCode == 0)
            acknowledged << r.out.trimmed().toInt();
        else
            refused = r;
    }
    ASSERT_GT(refused.exitCode, 0) << "every add was acknowledged; tracks: " << acknowledged.size();
    EXPECT_TRUE(refused.out.isEmpty()) << "no ID for a track that was not stored: " << refused.out.toStdString();
    EXPECT_EQ(refused.err.count('\n'), 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("保存寄件记录失败").toUtf8())) << refused.err.toStdString();

    // Room again: the mounted disk gives its space back, and in the fallback the runs from here on
    // get no limit.
    disk.Free();
    const QList<int> listed = listedIDs(listLines({"--period", "all"}, home));
    // Looks for single IDs instead of comparing the lists, as the test's own filler rows are
    // listed as well.
    for (int id : acknowledged)
        EXPECT_TRUE(listed.contains(id)) << "acknowledged track " << id << " is missing";
    const Result next = run(add, home);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    const int nextID = next.out.trimmed().toInt();
    EXPECT_FALSE(listed.contains(nextID)) << "an acknowledged ID is never given again";
    // The new track comes last and is the only change: no refused add turns up later.
    EXPECT_EQ(listedIDs(listLines({"--period", "all"}, home)), listed + QList<int>{nextID});
}

TEST_F(TrackCommands, ExportToAFullDiskFailsAndKeepsTheOldFile)
{
    // The database stays in the fixture's folder, so only the target of the export is full and
    // reading the sendings still works.
    TFullDisk disk(1);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here; the exports' own test covers the file-size limit";
    ASSERT_EQ(run({"add", "--company", "1", "--waybill", "SF1", "--receiver", QString(150, QChar(0x738B))}).exitCode,
              0);
    const QStringList names{"old.xlsx", "old.csv", "old.txt", "old.htm", "old.rtf"};
    // The old files are written while there is room, one per format, since every format has to
    // leave its target alone when it fails.
    for (const QString& name : names) {
        QFile old(disk.FilePath(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(disk.Fill());
    for (const QString& name : names + QStringList{"new.xlsx", "new.csv", "new.txt", "new.htm", "new.rtf"}) {
        SCOPED_TRACE(name.toStdString());
        // The first five names replace an existing file, the other five create a new one. Both
        // have to fail with the same exit code.
        const Result r = run({"export", "--out", disk.FilePath(name), "--period", "all"});
        EXPECT_EQ(r.exitCode, 1) << "a failed write, not bad input";
        // (The xlsx library adds a diagnostic line of its own.)
        EXPECT_EQ(r.err.count("wxexpress: "), 1) << r.err.toStdString();
        QFile file(disk.FilePath(name));
        if (name.startsWith("old")) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "old") << "the old file stays as it was";
        } else {
            EXPECT_FALSE(file.exists()) << "no partial file is left";
        }
    }
    // Hidden files are included, so a temporary file with a leading dot would show. filler.bin is
    // what fills the disk.
    QStringList left = QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"filler.bin", "old.csv", "old.htm", "old.rtf", "old.txt", "old.xlsx"}))
        << "no temporary file stays behind";
}

// With a few MB free, the workbook library runs out of room while it
// assembles the workbook at its close, which it does not always report.
TEST_F(TrackCommands, WorkbookExportOnANearlyFullDiskIsWholeOrFailsAndKeepsTheOldFile)
{
    // A disk mounted just to find out whether it can be; the temporary object is gone before the
    // test makes its own.
    if (!TFullDisk().IsMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (tests run as root in CI)";
    const int sendingCount = 5000;
    // The sendings come in through the program's own import, as a user's do.
    QByteArray csv = QStringLiteral("寄件时间,收件人地址,快递公司,快递单号,运费,备注\r\n").toUtf8();
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0));
    // The sendings are a second apart, so no two share a time, and number i gets SF followed by
    // 1000000000 + i, from SF1000000001 to SF1000005000.
    for (int i = 1; i <= sendingCount; ++i)
        csv += QStringLiteral("%1,广东省深圳市南山区%2号 王五,顺丰快递,SF%3,12.5,\r\n")
                   .arg(first.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   .arg(i)
                   .arg(1000000000 + i)
                   .toUtf8();
    writeBytes(dir.filePath("sendings.csv"), csv);
    const Result imported = run({"import", dir.filePath("sendings.csv")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();

    const qint64 kb = 1024;
    int written = 0;
    int failed = 0;
    // From no room for the library's temporary files, through room enough
    // for them but not for the copies it makes when closing, to plenty.
    for (const qint64 freeSpace : {64 * kb, 2000 * kb, 2500 * kb, 28000 * kb}) {
        SCOPED_TRACE("free: " + std::to_string(freeSpace));
        // A new disk for each size, so that what one export leaves behind cannot change the free
        // space of the next.
        TFullDisk disk(32);
        ASSERT_TRUE(disk.IsMounted());
        const QString path = disk.FilePath("old.xlsx");
        QString error;
        // The old file is a real workbook this time, written before the disk is filled. Its bytes
        // are kept to show later that not one has changed.
        ASSERT_TRUE(TTableExport::Write(TExportTable{{QStringLiteral("快递单号")}, {{"SF0"}}}, path,
                                        TTableExport::Format::Excel, &error))
            << error.toStdString();
        const QByteArray old = fileBytes(path);
        ASSERT_TRUE(disk.Fill(freeSpace)) << "free: " << disk.FreeBytes();

        const Result r = run({"export", "--out", path, "--period", "all"});
        if (r.exitCode == 0) {
            ++written;
            std::vector<TXlsxReader::Row> rows;
            // Exit code 0 is not believed by itself: the file has to open, have 5000 rows and the
            // header, and end with SF1000005000. A workbook cut short but reported as written
            // fails here.
            ASSERT_TRUE(TXlsxReader::ReadFirstSheet(path, rows, &error)) << error.toStdString();
            ASSERT_EQ(rows.size(), static_cast<size_t>(sendingCount) + 1);
            EXPECT_EQ(rows.back().value(4).toString(), QStringLiteral("SF%1").arg(1000000000 + sendingCount));
        } else {
            ++failed;
            EXPECT_EQ(r.exitCode, 1) << "a failed write, not bad input";
            const QString err = QString::fromUtf8(r.err);
            EXPECT_EQ(err.count("wxexpress: "), 1) << r.err.toStdString();
            // The message has to name the disk as the cause, not merely say that the export
            // failed.
            EXPECT_TRUE(err.contains(QStringLiteral("磁盘"))) << r.err.toStdString();
            EXPECT_EQ(fileBytes(path), old) << "the old workbook stays as it was";
        }
        // Folders are listed here as well as files, as the library may put its temporary files
        // into a folder.
        QStringList left =
            QDir(disk.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        EXPECT_EQ(left, (QStringList{"filler.bin", "old.xlsx"})) << "no temporary file or folder stays behind";
    }
    // Either outcome is accepted inside the loop, so without these two counts the test would also
    // pass if every size failed, or if none did.
    EXPECT_GT(written, 0) << "the largest free space holds the workbook";
    EXPECT_GT(failed, 0) << "the smallest does not";
}

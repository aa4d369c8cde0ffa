#include "data/DatabaseSnapshot.h"
#include "data/FirebirdLockFolder.h"
#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using Result = TProgramResult;

// The program run on a program folder of its own, with a home folder of its
// own (the default forced backup folder) and its own runtime folder.
class BackupCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTempDatabase::PrepareEnvironment();
        ASSERT_TRUE(QDir().mkpath(homeDir()));
        ASSERT_TRUE(QDir().mkpath(programDir()));
        runner.Set("HOME", homeDir());
        runner.Set("QT_QPA_PLATFORM", "offscreen");
    }

    QString homeDir() const { return dir.filePath("home"); }
    QString programDir() const { return dir.filePath("program"); }
    QString fdbPath() const { return QDir(programDir()).filePath("mini005.fdb"); }

    TStartedProgram start(const QStringList& args, const TProgramRunner& with) const
    {
        return with.Start(QStringList(args) << "--home" << programDir());
    }
    TStartedProgram start(const QStringList& args) const { return start(args, runner); }
    Result run(const QStringList& args) const { return start(args).Finish(); }
    // Started with one of the program's test seams switched on.
    TStartedProgram startWithSeam(const QStringList& args, const char* seam) const
    {
        TProgramRunner withSeam = runner;
        withSeam.Set(seam, "1");
        return start(args, withSeam);
    }
    // The command unable to grow any file beyond the limit (a full disk).
    Result runLimited(const QStringList& args, qint64 fileSizeLimit) const
    {
        TProgramRunner limited = runner;
        limited.SetFileSizeLimit(fileSizeLimit);
        return start(args, limited).Finish();
    }
    void add(const QString& waybill)
    {
        const Result r = run({"add", "--company", "1", "--waybill", waybill});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QStringList waybills()
    {
        const Result r = run({"list", "--period", "all"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList numbers;
        for (const QByteArray& line : r.out.split('\n').mid(1)) {
            const QList<QByteArray> cells = line.split('\t');
            if (cells.size() > 4)
                numbers << QString::fromUtf8(cells.at(4));
        }
        numbers.sort();
        return numbers;
    }
    static QString printedPath(const Result& r) { return QString::fromUtf8(r.out).trimmed(); }
    static void expectCleanDatabase(const QString& path)
    {
        const QString gfix = QStandardPaths::findExecutable("gfix");
        if (gfix.isEmpty())
            return;
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(gfix, {"-v", "-full", "-user", "SYSDBA", path});
        ASSERT_TRUE(check.waitForFinished(120000));
        EXPECT_EQ(check.exitCode(), 0);
        EXPECT_EQ(check.readAll().trimmed(), QByteArray()) << path.toStdString();
    }

    QTemporaryDir dir;
    TProgramRunner runner;
};

} // namespace

TEST_F(BackupCommands, BackupWritesACheckedCopyUnderTheForcedFolderAndPrintsItsPath)
{
    add("SF1001");
    add("SF1002");
    const Result r = run({"backup"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString path = printedPath(r);
    const QString root = QDir(homeDir()).filePath(QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/"));
    EXPECT_TRUE(path.startsWith(root)) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(" 手动备份.bak"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).dir().entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    expectCleanDatabase(path);

    QTemporaryDir other;
    const Result to = run({"backup", "--to", other.path()});
    ASSERT_EQ(to.exitCode, 0) << to.err.toStdString();
    EXPECT_TRUE(printedPath(to).startsWith(QDir(other.path()).filePath(QStringLiteral("我的数据库备份/"))));
    EXPECT_TRUE(QFileInfo(printedPath(to)).isFile());

    // A folder that cannot be made (its parent is a file) fails with one line.
    QFile plain(QDir(other.path()).filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const Result bad = run({"backup", "--to", plain.fileName() + "/drive"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.count('\n'), 1) << bad.err.toStdString();
}

// Two program folders backing up into one folder in the same second, again
// and again: each run makes a complete copy of its own folder's database
// under a name of its own.
TEST_F(BackupCommands, TwoFoldersBackingUpInTheSameSecondMakeTwoCompleteCopies)
{
    const QString otherProgram = dir.filePath("program-2");
    ASSERT_TRUE(QDir().mkpath(otherProgram));
    const QString shared = dir.filePath("usb");
    ASSERT_TRUE(QDir().mkpath(shared));
    add("SF3001");
    for (const char* waybill : {"SF3002", "SF3003"}) {
        const Result r = runner.Run({"add", "--company", "1", "--waybill", waybill, "--home", otherProgram});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    TProgramRunner sameSecond = runner;
    sameSecond.Set("WXEXPRESS_TEST_NOW", "2024-05-06T18:30:15");

    QMap<QString, qint64> copies; // path printed, tracks its folder holds
    for (int round = 0; round < 4; ++round) {
        TStartedProgram first = start({"backup", "--to", shared}, sameSecond);
        TStartedProgram second = sameSecond.Start({"backup", "--to", shared, "--home", otherProgram});
        const Result a = first.Finish();
        const Result b = second.Finish();
        ASSERT_EQ(a.exitCode, 0) << "round " << round << ": " << a.err.toStdString();
        ASSERT_EQ(b.exitCode, 0) << "round " << round << ": " << b.err.toStdString();
        copies.insert(printedPath(a), 1);
        copies.insert(printedPath(b), 2);
    }
    ASSERT_EQ(copies.size(), 8) << "two runs were given one name";
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        EXPECT_TRUE(QFileInfo(it.key()).fileName().startsWith(QStringLiteral("18时30分15秒 手动备份")))
            << it.key().toStdString();
        QString error;
        const auto counts = TDatabaseSnapshot::OpenAndCountRows(it.key(), &error);
        ASSERT_TRUE(counts) << it.key().toStdString() << ": " << error.toStdString();
        EXPECT_EQ(counts->value("T_005_WXEXPRESS_TRACK"), it.value()) << it.key().toStdString();
    }
    const QDir day = QFileInfo(copies.firstKey()).dir();
    EXPECT_EQ(day.entryList(QDir::Files | QDir::Hidden).size(), 8) << "a temporary file was left";
}

TEST_F(BackupCommands, RestoreBringsDeletedTracksBackAndKeepsTheReplacedDatabase)
{
    add("SF2001");
    add("SF2002");
    add("SF2003");
    const Result backup = run({"backup"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "delete-tracks");
        db.setDatabaseName(fdbPath());
        db.setUserName("SYSDBA");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery del(db);
        ASSERT_TRUE(del.exec("delete from T_005_WXEXPRESS_TRACK where WAYBILLNO <> 'SF2001'"));
        del.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("delete-tracks");
    ASSERT_EQ(waybills(), QStringList({"SF2001"}));

    const Result restore = run({"restore", printedPath(backup)});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    EXPECT_EQ(waybills(), QStringList({"SF2001", "SF2002", "SF2003"}));

    const QString kept = printedPath(restore);
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("mini005.fdb.before-restore-")) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(kept).isFile());
    EXPECT_TRUE(QFileInfo(printedPath(backup)).isFile()) << "the backup itself stays";
    QStringList leftovers = QDir(programDir()).entryList({"*.restoring-*", "*.part"}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty());
}

TEST_F(BackupCommands, ARestoreThatCannotBeWrittenLeavesTheDatabaseAsItWas)
{
    add("SF5001");
    const Result backup = run({"backup"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    add("SF5002");
    const QByteArray before = [this] {
        QFile f(fdbPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    // Room for the engine's lock tables (1 MB), not for a database (3 MB).
    const Result r = runLimited({"restore", printedPath(backup)}, 2 * 1024 * 1024);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString() << "|" << r.out.toStdString();
    EXPECT_EQ(waybills(), QStringList({"SF5001", "SF5002"}));
    EXPECT_TRUE(QDir(programDir()).entryList({"*.restoring-*", "*.before-restore-*"}, QDir::Files).isEmpty());
}

TEST_F(BackupCommands, RestoreRefusesWhatIsNoTrackDatabase)
{
    add("SF3001");
    QFile text(dir.filePath("not-a-database.bak"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(100000, 'x'));
    text.close();
    // A real Firebird database, but without the track table.
    TTempDatabase empty;
    ASSERT_TRUE(empty.IsReady());

    const struct
    {
        const char* what;
        QString file;
    } cases[] = {
        {"text", text.fileName()},
        {"empty database", empty.FdbPath()},
        {"missing file", dir.filePath("missing.bak")},
    };
    for (const auto& c : cases) {
        const Result r = run({"restore", c.file});
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << c.what;
        EXPECT_EQ(waybills(), QStringList({"SF3001"})) << c.what;
    }
    EXPECT_TRUE(QDir(programDir()).entryList({"*.before-restore-*", "*.restoring-*"}, QDir::Files).isEmpty());
}

TEST_F(BackupCommands, RestoreIsRefusedWhileTheWindowRunsAndClosingTheWindowBacksUp)
{
    add("SF4001");
    const Result backup = run({"backup"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();

    // The database is held from early in the window's start; a SIGTERM before
    // the start is complete ends it without a closing backup, as it should:
    // the window is ready first.
    TStartedProgram window = start({});
    ASSERT_TRUE(window.WaitForReady()) << window.Err().toStdString();

    const Result refused = run({"restore", printedPath(backup), "--wait", "0"});
    EXPECT_EQ(refused.exitCode, 75);
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QStringLiteral("窗口"))) << refused.err.toStdString();
    EXPECT_TRUE(QDir(programDir()).entryList({"*.before-restore-*"}, QDir::Files).isEmpty());

    // Closing the window (a SIGTERM closes it as the user does) leaves a
    // closing backup in the forced folder, a clean database.
    window.Signal(SIGTERM);
    const Result closed = window.Finish();
    ASSERT_TRUE(closed.finished) << closed.err.toStdString();
    QStringList closing;
    QDirIterator it(homeDir(), {QStringLiteral("* 退出时备份.bak")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        closing << it.next();
    ASSERT_EQ(closing.size(), 1);
    EXPECT_TRUE(closing.first().contains(QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日/"))));
    expectCleanDatabase(closing.first());
}

// A backup killed while the file is frozen (a logout, a power cut) used to
// leave every later sending only in the delta: a plain copy of the file
// missed them, and the next backup after a restore deleted them.
TEST_F(BackupCommands, ABackupKilledWhileTheFileIsFrozenLeavesNothingFrozen)
{
    add("SF6001");
    TStartedProgram backup = startWithSeam({"backup"}, "WXEXPRESS_TEST_STOP_WHILE_FROZEN");
    ASSERT_TRUE(backup.WaitFor(TStartedProgram::Channel::Err, "frozen\n")) << backup.Err().toStdString();
    ASSERT_TRUE(QFileInfo::exists(fdbPath() + ".delta")) << "stopped inside the freeze";
    backup.Kill();

    add("SF6002");
    EXPECT_FALSE(QFileInfo::exists(fdbPath() + ".delta")) << "the next open ended the freeze";
    // A plain copy of the file, as when the folder is moved, has both.
    QTemporaryDir moved;
    const QString copy = QDir(moved.path()).filePath("mini005.fdb");
    ASSERT_TRUE(QFile::copy(fdbPath(), copy));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "plain-copy");
        db.setDatabaseName(copy);
        db.setUserName("SYSDBA");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery count(db);
        ASSERT_TRUE(count.exec("select count(*) from T_005_WXEXPRESS_TRACK") && count.next());
        EXPECT_EQ(count.value(0).toInt(), 2);
        count.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("plain-copy");

    // Backups work again, and what one holds comes back whole.
    const Result again = run({"backup"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    const Result restored = run({"restore", printedPath(again)});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(waybills(), QStringList({"SF6001", "SF6002"}));
    EXPECT_TRUE(QDir(programDir()).entryList({"*.delta*"}, QDir::Files).isEmpty());
}

// An add between restore's check and its rename used to open the old file,
// print its ID, and leave the sending only in the kept file. The restore
// now holds the database until the rename: the add waits and lands in the
// restored database.
TEST_F(BackupCommands, ARestoreHoldsTheDatabaseFromItsCheckToItsRename)
{
    add("SF7001");
    const Result backup = run({"backup"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    add("SF7002");

    TStartedProgram restore = startWithSeam({"restore", printedPath(backup)}, "WXEXPRESS_TEST_STOP_BEFORE_RENAME");
    ASSERT_TRUE(restore.WaitFor(TStartedProgram::Channel::Err, "renaming\n")) << restore.Err().toStdString();
    const Result probe = run({"add", "--company", "1", "--waybill", "SF7003", "--wait", "0"});
    EXPECT_EQ(probe.exitCode, 75) << "the old file is held: " << probe.out.toStdString();
    // The add waits once its engine has tried the held file: it then uses
    // the engine's lock folder (this test process's, which the programs
    // inherit).
    TStartedProgram waiting = start({"add", "--company", "1", "--waybill", "SF7004", "--wait", "60"});
    const QString lockFolder = qEnvironmentVariable("FIREBIRD_LOCK");
    EXPECT_TRUE(waiting.WaitUntil([&] {
        for (const TFirebirdLockFolder::Process& user : TFirebirdLockFolder::ProcessesUsing(lockFolder)) {
            if (user.Pid == waiting.Pid())
                return true;
        }
        return false;
    })) << waiting.Err().toStdString();
    EXPECT_TRUE(waiting.IsRunning());

    restore.Signal(SIGCONT);
    const Result restored = restore.Finish();
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    const Result added = waiting.Finish();
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(waybills(), QStringList({"SF7001", "SF7004"})) << "SF7002 lies in the kept file";
}

// A database the engine cannot open is a failure of the file (exit 1), not
// of the words typed (2), for every command that opens it.
TEST_F(BackupCommands, ADamagedDatabaseFailsEveryCommandWithExitOne)
{
    QFile fdb(fdbPath());
    ASSERT_TRUE(fdb.open(QIODevice::WriteOnly));
    fdb.write(QByteArray(65536, 'x'));
    fdb.close();
    for (const QStringList& args : {QStringList{"list"}, QStringList{"add", "--company", "1", "--waybill", "SF8001"},
                                    QStringList{"backup"}, QStringList{"show", "1"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

// A database of another layout used to be restored, and every command then
// failed on a column it did not have. It is refused with one line naming
// what it lacks, and the database stays as it was. A backup of an older
// version, without the column and the tables added since, is restored and
// completed.
TEST_F(BackupCommands, RestoreRefusesAnotherLayoutAndCompletesAnOlderOne)
{
    add("SF9001");
    const char* const olderTracks =
        "create table t_005_WxExpress_Track (TrackID \"_INTEGER\" not null primary key, CompanyID \"_INTEGER\","
        " WayBillNo \"_VARCHAR_30\", ReceiverAddress \"_VARCHAR_200\", Freight \"_NUM_15_2\","
        " CreationDateTime \"_TIMESTAMP\", Remark \"_VARCHAR_500\")";
    // A database made from the template with the statements run in it.
    std::vector<std::unique_ptr<TTempDatabase>> candidates;
    const auto candidate = [&](const QStringList& statements) {
        candidates.push_back(std::make_unique<TTempDatabase>());
        TTempDatabase& made = *candidates.back();
        EXPECT_TRUE(made.IsReady()) << made.ErrorText().toStdString();
        {
            QSqlDatabase db = made.Open("layout");
            EXPECT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
            for (const QString& statement : statements) {
                QSqlQuery query(db);
                EXPECT_TRUE(query.exec(statement))
                    << statement.toStdString() << ": " << query.lastError().text().toStdString();
            }
        }
        made.Close("layout");
        return made.FdbPath();
    };
    const struct
    {
        const char* what;
        QString file;
        QString refusal;
    } refused[] = {
        {"a track table without waybill numbers",
         candidate({"create table t_005_WxExpress_Track (TrackID integer not null, CompanyID integer,"
                    " ReceiverAddress varchar(200), Freight numeric(15,2), CreationDateTime timestamp,"
                    " Remark varchar(500))",
                    "insert into t_005_WxExpress_Track (TrackID, CompanyID) values (1, 1)"}),
         QStringLiteral("寄件记录表（T_005_WXEXPRESS_TRACK）缺少列 WAYBILLNO")},
        {"a receiver queue without receivers",
         candidate({olderTracks, "create table T_005_WxExpress_ReceiverQueue (QueueID integer not null)"}),
         QStringLiteral("待寄收件人表（T_005_WXEXPRESS_RECEIVERQUEUE）缺少列 RECEIVERADDRESS、REMARK、ADDEDAT")},
    };
    for (const auto& c : refused) {
        const Result r = run({"restore", c.file});
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.refusal)) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << c.what;
        EXPECT_EQ(waybills(), QStringList({"SF9001"})) << c.what;
        EXPECT_TRUE(QDir(programDir()).entryList({"*.before-restore-*", "*.restoring-*"}, QDir::Files).isEmpty())
            << c.what;
    }

    const QString older = candidate({olderTracks, "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo,"
                                                  " CreationDateTime) values (1, 1, 'SF9100', current_timestamp)"});
    const Result restored = run({"restore", older});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(waybills(), QStringList({"SF9100"}));
    add("SF9101");
    QFile queue(dir.filePath("queue.csv"));
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    queue.write(QStringLiteral("收件人\r\n王五\r\n").toUtf8());
    queue.close();
    const Result imported = run({"import", queue.fileName()});
    EXPECT_EQ(imported.exitCode, 0) << "the queue's table was made: " << imported.err.toStdString();
    EXPECT_EQ(waybills(), QStringList({"SF9100", "SF9101"}));
}

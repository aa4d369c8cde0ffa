/*
 * Checks the program's work with a shared Firebird server: reading the location setting, several
 * desks writing at once, lists following other desks, and sendings kept on the own machine while
 * the server is away. Two plain tests need no server and put back the process-wide home folder and
 * override themselves; the others get a fresh server and home folder from the fixture. A sending
 * goes from the fill-in dialog to the server or, when that is gone, into the file of kept
 * sendings; the list's watch notices the server's return and the write-back moves the file's
 * entries into the table. The tests therefore look at both ends, rows and file. Where a whole
 * process matters, the real program runs with its own folder and is ended by a signal.
 */
#include "ServerModeFixture.h"
#include "support/FileBytes.h"
#include "support/KeptSendingsFile.h"
#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"
#include "support/TestServer.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "shell/DlgDatabaseLocation.h"
#include "core/MiniAppConfigList.h"
#include "data/AnyDB.h"
#include "data/ServerErrors.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptWriteBack.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackChangeWatch.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "settings/TextUtils.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Where a server string points, or that it names none.
TEST(DatabaseLocation, ServerStringsAreReadAsFirebirdWritesThem)
{
    // One text and what must be read from it. With valid false there are no parts to compare, so
    // host, port and path are not looked at and path may hold a remark instead.
    struct Case
    {
        const char* text;
        bool valid;
        const char* host;
        int port;
        const char* path;
    };
    // The accepted rows fix three rules: a missing port becomes 3050, blanks around the text are
    // dropped, and only the first colon ends the host part, so "D:\data\wx.fdb" keeps its own
    // colon. The refused rows cover an empty host, an empty path, a single drive letter as host,
    // and ports that are zero, no number, or above 65535, such as 70000.
    const Case cases[] = {
        {"192.168.1.10/3051:/srv/firebird/wxexpress.fdb", true, "192.168.1.10", 3051, "/srv/firebird/wxexpress.fdb"},
        {"server:wxexpress", true, "server", 3050, "wxexpress"},
        {" desk-1/3050:D:\\data\\wx.fdb ", true, "desk-1", 3050, "D:\\data\\wx.fdb"},
        {"", false, "", 0, ""},
        {"wxexpress.fdb", false, "", 0, ""},
        {"C:\\data\\wx.fdb", false, "", 0, "a drive letter is no host"},
        {"host/0:path", false, "", 0, ""},
        {"host/70000:path", false, "", 0, ""},
        {"host/x:path", false, "", 0, ""},
        {"host:", false, "", 0, ""},
        {":path", false, "", 0, ""},
    };
    // Both functions must give the same verdict on each text: a parsed value goes with an empty
    // problem text, no value with a problem text.
    for (const Case& c : cases) {
        const auto parts = TDatabaseLocation::ParseServer(QString::fromUtf8(c.text));
        EXPECT_EQ(parts.has_value(), c.valid) << c.text;
        EXPECT_EQ(TDatabaseLocation::ServerProblem(QString::fromUtf8(c.text)).isEmpty(), c.valid) << c.text;
        // The expectations above do not end the round when they fail, so this keeps an empty
        // optional from being read after a mismatch.
        if (!parts || !c.valid)
            continue;
        EXPECT_EQ(parts->host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(parts->port, c.port) << c.text;
        EXPECT_EQ(parts->path, QString::fromUtf8(c.path)) << c.text;
    }
}

TEST(DatabaseLocation, TheServerComesFromOptionsIniAndTheCommandLineOverridesIt)
{
    // The settings are read from and written to the home folder, so a temporary one keeps this
    // test off the real settings. Setting it affects the whole process, hence the reset at the
    // end.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TApp::SetHomeDir(home.path());
    EXPECT_FALSE(TDatabaseLocation::Current().IsServer()) << "no setting: the embedded file";

    // The port is 3051 and the user PACKER, both different from the defaults 3050 and SYSDBA, so a
    // value lost between saving and reading shows up as a difference.
    TDatabaseLocation saved;
    saved.Server = QStringLiteral("desk-server/3051:wxexpress");
    saved.User = QStringLiteral("PACKER");
    saved.Password = QStringLiteral("secret");
    ASSERT_TRUE(TDatabaseLocation::Save(saved));
    // Asked for afresh instead of using the saved object, so the values must have come through the
    // stored settings.
    const TDatabaseLocation read = TDatabaseLocation::Current();
    EXPECT_EQ(read.Server, saved.Server);
    EXPECT_EQ(read.ServerParams().ServerIP, QStringLiteral("desk-server"));
    EXPECT_EQ(read.ServerParams().ServerPort, 3051);
    EXPECT_EQ(read.ServerParams().UserName, QStringLiteral("PACKER"));
    EXPECT_EQ(read.ServerParams().Password, QStringLiteral("secret"));

    // The override wins although desk-server is still stored. Setting it back to empty removes it;
    // without that the checks below would go on seeing other/3052.
    TDatabaseLocation::SetServerOverride(QStringLiteral("other/3052:x.fdb"));
    EXPECT_EQ(TDatabaseLocation::Current().DisplayText(), QStringLiteral("other/3052:x.fdb"));
    TDatabaseLocation::SetServerOverride({});

    // Saving empty values is the way back to the embedded file: the server stored before must not
    // survive in the settings.
    saved.Server.clear();
    saved.User.clear();
    saved.Password.clear();
    ASSERT_TRUE(TDatabaseLocation::Save(saved));
    EXPECT_FALSE(TDatabaseLocation::Current().IsServer());
    EXPECT_EQ(TDatabaseLocation::Current().ServerParams().UserName, QString()) << "no server, no parameters";
    // Only the server is filled in here. User and password are still empty, so what ServerParams
    // gives for them are its defaults, which it leaves out while there is no server.
    TDatabaseLocation local = TDatabaseLocation::Current();
    local.Server = QStringLiteral("host:path");
    EXPECT_EQ(local.ServerParams().UserName, QStringLiteral("SYSDBA")) << "the default user";
    EXPECT_EQ(local.ServerParams().Password, TFirebirdConnectionParams::DefaultPassword());
    TApp::SetHomeDir({});
}

TEST_F(ServerMode, FourDesksAddingAtOnceGetDistinctIDsAndNoneIsRefused)
{
    // One `add` is a whole process (start, attach, commit with the server's
    // synchronous write): 250 per desk keep the suite's time; the full
    // 4 x 1,000 runs with WXEXPRESS_SERVER_ADDS=1000 and in
    // bench/server-concurrent-add.sh.
    const int perDesk = qEnvironmentVariableIntValue("WXEXPRESS_SERVER_ADDS") > 0
                            ? qEnvironmentVariableIntValue("WXEXPRESS_SERVER_ADDS")
                            : 250;
    {
        // The schema first, as the first desk's start does.
        TAppDatabase database;
        open(database);
    }
    // Declared before the processes and so destroyed after them: the desk folders outlast the
    // processes that work in them.
    QTemporaryDir desks;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int desk = 0; desk < 4; ++desk) {
        const QString deskHome = desks.filePath(QString::number(desk));
        QDir().mkpath(deskHome);
        QDir().mkpath(deskHome + QStringLiteral("/lock"));
        // Each desk runs `add` once per sending, one after the other, all
        // four desks at the same time.
        auto process = std::make_unique<QProcess>();
        // Each desk gets a Firebird lock folder of its own, as separate machines would have; the
        // rest of the environment is the test's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), deskHome + QStringLiteral("/lock"));
        process->setProcessEnvironment(env);
        // $0, $1 and $2 are the arguments following the script: the program, the connection string
        // and the desk's folder. The loop leaves with code 1 at the first `add` that fails, so a
        // single refusal shows in the exit code checked below.
        const QString loop = QStringLiteral(
            "for i in $(seq 1 %1); do \"$0\" add --company 1 --waybill SF%2$(printf %%08d $i) --server \"$1\" "
            "--home \"$2\" || exit 1; done");
        process->start(QStringLiteral("bash"), {QStringLiteral("-c"), loop.arg(perDesk).arg(desk + 1),
                                                QStringLiteral(WXEXPRESS_BINARY), server.ConnectionString(), deskHome});
        processes.push_back(std::move(process));
    }
    // The set drops repeated IDs while printed counts each line. With 250 per desk both must reach
    // 1000; one ID given twice would leave printed at 1000 and the set at 999.
    QSet<int> ids;
    int printed = 0;
    for (auto& process : processes) {
        // Waiting for the desks in turn does not serialise them, since all four were started
        // before. There is no time limit, because WXEXPRESS_SERVER_ADDS can make the run as long
        // as wanted.
        ASSERT_TRUE(process->waitForFinished(-1));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        for (const QString& line :
             QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            // toInt gives 0 for a line that is not a number, so stray output ends up as the ID 0,
            // which is looked for below.
            ids.insert(line.trimmed().toInt());
            ++printed;
        }
    }
    EXPECT_EQ(printed, 4 * perDesk) << "every add printed its ID";
    EXPECT_EQ(ids.size(), 4 * perDesk) << "no ID given twice";
    EXPECT_FALSE(ids.contains(0));

    TAppDatabase database;
    open(database);
    // The rows are counted on the server as well: a printed ID alone does not prove that its
    // sending was committed.
    EXPECT_EQ(database.DB().GetRecordCount_ByTableName(T005WxExpressTrack::TableName(), -1), 4 * perDesk);
}

TEST_F(ServerMode, TheListOfOneDeskShowsTheSendingOfAnother)
{
    TAppDatabase database;
    open(database);
    TFrameWxExpressTrackGrid grid;
    grid.LoadRecords_All();
    ASSERT_EQ(grid.RecordCount(), 0);
    auto* watch = grid.findChild<T005WxExpressTrackChangeWatch*>();
    ASSERT_NE(watch, nullptr);
    // Checked before the other desk adds anything: without a subscription the reload below could
    // only come from a look, and the event path would go untested.
    EXPECT_TRUE(watch->IsSubscribed()) << "the server's events reach the driver";

    // Through the event: the list reloads by itself.
    const int first = addFromOtherDesk(QStringLiteral("SF1000000000001"));
    ASSERT_GT(first, 0);
    // At most 200 waits of 50 ms, ten seconds, which is less than the 30 s timer. qWait runs the
    // event loop, without which the notification could not reach the list.
    for (int i = 0; i < 200 && grid.RecordCount() < 1; ++i)
        QTest::qWait(50);
    ASSERT_EQ(grid.RecordCount(), 1);
    EXPECT_EQ(grid.CurrentTrackID(), first) << "a desk at the newest row follows to the new one";

    // Through a look (the focus coming back, the 30 s timer) on a desk that
    // gets no events.
    T005WxExpressTrackChangeWatch other(&database.DB());
    // This second watch starts with the first sending already in the table. Seen and the wait
    // settle that state before the spy is attached, so the spy counts only changes found by the
    // looks that follow.
    other.Seen();
    waitForLook(other);
    QSignalSpy changed(&other, &T005WxExpressTrackChangeWatch::Changed);
    EXPECT_TRUE(look(other));
    EXPECT_EQ(changed.count(), 0) << "nothing new, nothing to reload";
    const int second = addFromOtherDesk(QStringLiteral("SF1000000000002"));
    EXPECT_GT(second, first);
    // The `add` has ended, and with it its commit, before the look starts. One new sending must
    // lead to exactly one Changed.
    EXPECT_TRUE(look(other));
    EXPECT_EQ(changed.count(), 1);
}

// Desks sharing a server are upgraded one by one: the search keys of the
// older version stay on the server for the desks that still store theirs
// there (in the program's own file they give way to the new ones).
TEST_F(ServerMode, AnOlderVersionsSearchKeysStayOnTheServer)
{
    TAppDatabase database;
    open(database);
    QSqlDatabase db = database.DB().Connection();
    // Builds by hand what an older version would have left beside the current schema: its key
    // table, its sequence, and a trigger that removes a sending's keys when the sending is
    // deleted.
    for (const char* sql : {"CREATE TABLE T_005_WxExpress_TrackKey (KeyHash BIGINT NOT NULL, TrackID INTEGER NOT NULL)",
                            "CREATE SEQUENCE G_005_TRACKKEY_V2_UPTO",
                            "CREATE TRIGGER TR_005_TRACK_DELETE_KEYS FOR t_005_WxExpress_Track AFTER DELETE POSITION 0 "
                            "AS BEGIN DELETE FROM T_005_WxExpress_TrackKey WHERE TrackID = OLD.TrackID; END"}) {
        ASSERT_TRUE(T005WxExpressTrackSchema::RunStep(db, QString::fromLatin1(sql), nullptr)) << sql;
    }
    // Extra objects of the older version must not make the schema count as incomplete, or each
    // start of a newer desk would try to alter a database that other desks are using.
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db));
    QString error;
    // False alone does not tell "nothing done" from "failed"; the empty error text checked next
    // makes the difference.
    EXPECT_FALSE(T005WxExpressTrackSchema::Complete(db, &error)) << "nothing to do on a server";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The name is in capitals because Firebird stores names written without quotes in upper case,
    // and the system table is searched for the stored form.
    EXPECT_TRUE(T005WxExpressTrackSchema::HasObject(
        db, {"T_005_WXEXPRESS_TRACKKEY", "RDB$RELATIONS", "RDB$RELATION_NAME", ""}));
    // An older desk's sending and its keys, and a delete through both triggers.
    const int id = addFromOtherDesk(QStringLiteral("SF1000000000009"));
    ASSERT_GT(id, 0);
    QSqlQuery old(db);
    ASSERT_TRUE(old.exec(QStringLiteral("insert into T_005_WxExpress_TrackKey values (42, %1)").arg(id)))
        << old.lastError().text().toStdString();
    ASSERT_TRUE(old.exec(QStringLiteral("delete from t_005_WxExpress_Track where TrackID = %1").arg(id)))
        << old.lastError().text().toStdString();
}

TEST_F(ServerMode, ASendingTypedWhileTheServerIsDownIsKeptAndWrittenWhenItIsBack)
{
    TAppDatabase database;
    open(database);
    TFrameWxExpressTrackGrid grid;
    grid.LoadRecords_All();
    auto* watch = grid.findChild<T005WxExpressTrackChangeWatch*>();
    ASSERT_NE(watch, nullptr);
    const T005WxExpressPendingTracks pending;
    // Makes sure the queue lies in this test's folder before anything is typed, so that no real
    // file of kept sendings is touched.
    ASSERT_EQ(QFileInfo(pending.FilePath()).absolutePath(), QDir(home.path()).absolutePath());

    ASSERT_TRUE(server.Stop());
    auto first = fillIn(QStringLiteral("SF2000000000001"));
    // The answer has to be ready before the click: the box comes up inside the click's handler,
    // with nobody there to press its button.
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    first->btnOK->click();
    EXPECT_FALSE(first->isVisible()) << "the sending is kept: the dialog closes";
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("数据库服务器"));
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("暂存在本机")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), wx::toCrLf(first->MemoWxCode->toPlainText()))
        << "the message is on the clipboard all the same";
    EXPECT_EQ(pending.Count(), 1);

    // The second sending while the server is still away: no second box.
    auto second = fillIn(QStringLiteral("SF2000000000002"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    // Leaves a known text as the last one shown. The answer set just before is used up by this
    // box, and the one set after it is for a loss box that must not come; if one came, it would
    // replace "marker".
    TProcedure::MsgBox(nullptr, "marker", {}, 0);
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    second->btnOK->click();
    EXPECT_EQ(TProcedure::LastText(), QStringLiteral("marker")) << "the loss is told once";
    TProcedure::MsgBox(nullptr, "-", "-", 0); // takes the unused answer
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(pending.Count(), 2);

    // A look while the server is away marks the connection lost.
    QSignalSpy state(watch, &T005WxExpressTrackChangeWatch::ConnectionChanged);
    // The look must fail here, so that the watch itself learns of the loss. Its next successful
    // look is then a reconnection, and that is what sets off the write-back.
    EXPECT_FALSE(look(*watch));
    EXPECT_FALSE(watch->IsConnected());

    // Back: the next look reconnects and the kept sendings are written in
    // the background.
    ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
    EXPECT_TRUE(look(*watch));
    EXPECT_TRUE(watch->IsConnected());
    // Stops the test when no signal came, since last() on an empty list is undefined. The final
    // signal must say connected, whatever came before it.
    ASSERT_GE(state.count(), 1);
    EXPECT_EQ(state.last().at(0).toBool(), true);
    // The look's end is not the write-back's end: the rows are written in the background, so
    // counting before this wait could still find entries in the file.
    waitForWriteBack(grid);
    EXPECT_EQ(pending.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(pending.FilePath())) << "an empty queue leaves no file";
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_Last_ByWaybillNo(QStringLiteral("SF2000000000001")));
    EXPECT_EQ(stored.ReceiverAddress, QStringLiteral("王五 13800000000"));
    ASSERT_TRUE(stored.Load_Last_ByWaybillNo(QStringLiteral("SF2000000000002")));
    EXPECT_EQ(grid.RecordCount(), 2) << "the list shows them";
}

// The server stops (SIGTERM) before the first sending of the session: the
// fill-in keeps the sending whichever way it meets the loss, on the
// window's own connection (closed at a start without the server, or by a
// reconnection that failed: the statement at the key's sequence gets no
// word from Qt) or on the list's server worker, and the reason is the
// engine's or says that the connection is closed, never empty. Once the
// server is back the list writes it once.
TEST_F(ServerMode, ASendingTypedAfterTheServerStoppedIsKeptAtItsFirstSendingAndWrittenOnce)
{
    // The three states in which the first sending can meet the loss: the window's connection never
    // opened, closed by a reconnection that failed, or the loss met by the list's worker.
    enum class Way { StartWithoutServer, FailedReconnection, ListWorker };
    // Each round has its own waybill number, because the rows of earlier rounds stay in the same
    // database and the final count goes by number.
    const struct
    {
        const char* name;
        Way way;
        const char* number;
    } cases[] = {
        {"a start without the server, before the list", Way::StartWithoutServer, "SF2100000000001"},
        {"a reconnection that failed, before the list", Way::FailedReconnection, "SF2100000000002"},
        {"the list's worker, before any sending", Way::ListWorker, "SF2100000000003"},
    };
    {
        // The schema, as an earlier start made it.
        TAppDatabase database;
        // Needed before the first round, which opens without a server and so cannot create the
        // tables.
        open(database);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::fromLatin1(c.number);
        // The loss is told once until the connection counts as back. Resetting that for each round
        // makes its box appear again, which the checks on caption and text rely on.
        T005WxExpressPendingTracks::ConnectionBack();
        TAppDatabase database;
        std::unique_ptr<TFrameWxExpressTrackGrid> grid;
        if (c.way == Way::StartWithoutServer) {
            ASSERT_TRUE(server.Stop());
            // The flag is static and so outlives this database object. It is set only around the
            // opening, so that the other rounds open with the server.
            TAppDatabase::SetWithoutServer(true);
            ASSERT_EQ(database.OpenDatabase(), TAppDatabase::OpenResult::Ok);
            TAppDatabase::SetWithoutServer(false);
        } else {
            open(database);
            if (c.way == Way::ListWorker) {
                grid = std::make_unique<TFrameWxExpressTrackGrid>();
                // watchedList returns after the first look has ended, so the server stops with the
                // worker idle and the sending itself is the first to meet the loss.
                ASSERT_NE(watchedList(*grid), nullptr);
            }
            ASSERT_TRUE(server.Stop());
            if (c.way == Way::FailedReconnection) {
                // The attempt has to fail: that is what leaves the window's connection closed, the
                // state this round is about.
                EXPECT_FALSE(TAnyDB::Global()->ReopenConnection());
            }
        }
        // Emptied so that the reason read further down comes from this sending and not from the
        // failed reconnection or an earlier round.
        TAnyDB::Global()->LastExceptionMessage.clear();

        auto dialog = fillIn(number);
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        dialog->btnOK->click();
        EXPECT_FALSE(dialog->isVisible()) << "kept: the dialog closes";
        EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("数据库服务器")) << TProcedure::LastText().toStdString();
        EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("暂存在本机")))
            << TProcedure::LastText().toStdString();
        const QList<T005WxExpressPendingTracks::Entry> kept = T005WxExpressPendingTracks().Read();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept.first().Track.WayBillNo, number);
        // On the list worker's way the failure happens on another connection, so the message of
        // the window's own connection proves nothing there.
        if (c.way != Way::ListWorker) {
            // The reason the window's connection gave.
            const QString reason = TAnyDB::Global()->LastExceptionMessage;
            EXPECT_TRUE(reason.startsWith(QStringLiteral("无法从序列"))) << reason.toStdString();
            // Takes all that follows the first full-width colon. A message made of the
            // introduction alone, with no reason behind it, fails here.
            EXPECT_FALSE(reason.section(QStringLiteral("："), 1).trimmed().isEmpty()) << reason.toStdString();
            EXPECT_TRUE(reason.contains(TServerErrors::NotConnectedText)) << reason.toStdString();
            if (c.way == Way::FailedReconnection) {
                EXPECT_TRUE(TServerErrors::MeansServerIsGone(reason)) << "the engine's text: " << reason.toStdString();
            }
        }

        // Also leaves the server running for the next round, whose opening needs it.
        ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
        // In the first two rounds the list is made only now, so no worker of a list could have
        // taken part in keeping the sending.
        if (!grid) {
            grid = std::make_unique<TFrameWxExpressTrackGrid>();
            grid->LoadRecords_All();
        }
        auto* watch = grid->findChild<T005WxExpressTrackChangeWatch*>();
        ASSERT_NE(watch, nullptr);
        for (int i = 0; i < 100 && !watch->IsConnected(); ++i)
            look(*watch);
        ASSERT_TRUE(watch->IsConnected());
        // Waits up to two minutes for the file to empty and only then for the writer to stop, as
        // the last entry can leave the file before the run is over.
        for (int i = 0; i < 2400 && T005WxExpressPendingTracks().Count() > 0; ++i)
            QTest::qWait(50);
        waitForWriteBack(*grid);
        EXPECT_EQ(T005WxExpressPendingTracks().Count(), 0);
        EXPECT_FALSE(QFileInfo::exists(T005WxExpressPendingTracks().FilePath()));
        // Once, also after another round.
        auto* writeBack = grid->findChild<T005WxExpressKeptWriteBack*>();
        ASSERT_NE(writeBack, nullptr);
        // A further run with nothing left must add nothing: the count by number below has to stay
        // at 1.
        writeBack->Start();
        waitForWriteBack(*grid);
        EXPECT_EQ(TAnyDB::Global()->DoSelect_ScalarInt(QStringLiteral("select count(*) from %1 where WayBillNo = '%2'")
                                                           .arg(T005WxExpressTrack::TableName(), number)),
                  1);
        dialog.reset();
        grid.reset();
    }
}

TEST_F(ServerMode, KeptSendingsOfAnEarlierRunAreWrittenAtTheNextStart)
{
    // Appended to the file directly, before any database is open, which is the state an earlier
    // run leaves behind.
    T005WxExpressTrack track;
    track.CompanyID = 2;
    track.WayBillNo = QStringLiteral("DPK300000000001");
    track.ReceiverAddress = QStringLiteral("赵六");
    track.CreationDateTime = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    ASSERT_TRUE(T005WxExpressPendingTracks().Append(track));

    TAppDatabase database;
    open(database);
    TFrameWxExpressTrackGrid grid;
    // Loading the list is enough to start the write-back: no loss and no reconnection come first.
    grid.LoadRecords_All();
    waitForWriteBack(grid);
    EXPECT_EQ(T005WxExpressPendingTracks().Count(), 0);
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_Last_ByWaybillNo(track.WayBillNo));
    EXPECT_EQ(stored.CompanyID, 2);
    EXPECT_EQ(stored.CreationDateTime, track.CreationDateTime) << "the time it was typed, not the time written";
    EXPECT_EQ(grid.RecordCount(), 1) << "the list shows it";
}

TEST_F(ServerMode, AnUnreadableFileOfKeptSendingsIsMovedAsideToldOfAndNeverOverwritten)
{
    const T005WxExpressPendingTracks pending;
    // Reads the folder anew at each call, so the same lambda shows one file after the first
    // spoiling and two after the second.
    const auto setAside = [&] {
        return QDir(home.path()).entryList({QStringLiteral("PendingTracks.unreadable-*.json")}, QDir::Files);
    };
    // At the start: the write-back moves it aside and the window says where.
    const QByteArray spoiled("[{\"WayBillNo\": \"SF2000000000009\", \"CreationDa");
    writeBytes(pending.FilePath(), spoiled);
    TAppDatabase database;
    open(database);
    // Set before the list loads, because the box about the unreadable file comes up by itself
    // during the write-back.
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    TFrameWxExpressTrackGrid grid;
    grid.LoadRecords_All();
    waitForWriteBack(grid);
    // Gives events still queued at the end of the write-back a turn, so the box has been shown
    // before its text is checked.
    QTest::qWait(0);
    ASSERT_EQ(setAside().size(), 1);
    EXPECT_EQ(fileBytes(home.filePath(setAside().first())), spoiled);
    EXPECT_EQ(TProcedure::LastCaption(), T005WxExpressPendingTracks::Caption);
    EXPECT_TRUE(TProcedure::LastText().contains(setAside().first())) << TProcedure::LastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(pending.FilePath()));

    // Spoiled again while the window runs, and the server goes away: the
    // sending kept now goes into a file of its own, and one box tells of
    // the loss and of the file moved aside.
    writeBytes(pending.FilePath(), "garbage");
    T005WxExpressPendingTracks::ConnectionBack();
    ASSERT_TRUE(server.Stop());
    auto dialog = fillIn(QStringLiteral("SF2000000000010"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    dialog->btnOK->click();
    EXPECT_FALSE(dialog->isVisible()) << "the sending is kept";
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("暂存在本机")));
    ASSERT_EQ(setAside().size(), 2);
    bool told = false;
    // The order of the two names is not relied on: the file is found by its content, and the box
    // must name that one, not the file moved aside at the start.
    for (const QString& name : setAside()) {
        if (fileBytes(home.filePath(name)) == "garbage")
            told = TProcedure::LastText().contains(name);
    }
    EXPECT_TRUE(told) << TProcedure::LastText().toStdString();
    const QList<T005WxExpressPendingTracks::Entry> kept = pending.Read();
    // Only the new sending: nothing of the garbage was taken over, and nothing was lost by moving
    // the file aside.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().Track.WayBillNo, QStringLiteral("SF2000000000010"));
}

// Whole windows killed while they write kept sendings back, a little after
// a batch left the file, again and again: in the end each kept sending is
// stored once.
TEST_F(ServerMode, WindowsKilledDuringTheWriteBackStoreEachKeptSendingOnce)
{
    {
        // The schema first, as an earlier start did.
        TAppDatabase database;
        open(database);
    }
    constexpr int kKept = 1500;
    QTemporaryDir desk;
    ASSERT_TRUE(desk.isValid());
    const QString file = desk.filePath(T005WxExpressPendingTracks::FileName);
    writeBytes(file, keptSendingsWithoutKeys(kKept, QStringLiteral("SF6")));
    // A missing file counts as size 0, since the file disappears once its last entry is written.
    const auto sizeOf = [&] { return QFileInfo(file).exists() ? QFileInfo(file).size() : 0; };

    int killedDuringTheWriteBack = 0;
    // At most five kills, fewer if the file is gone earlier; what is left goes to the last start
    // below.
    for (int round = 0; round < 5 && sizeOf() > 0; ++round) {
        const qint64 before = sizeOf();
        TStartedProgram window = startProgram({}, desk.path());
        QElapsedTimer clock;
        clock.start();
        // Waits for the file to be smaller than at the start of the round, the sign that a batch
        // has left it; a mere change is not enough. It also ends after three minutes or when the
        // window dies.
        while (sizeOf() >= before && clock.elapsed() < 180000 && window.IsRunning())
            QThread::msleep(2);
        const bool written = sizeOf() < before;
        // Within the next batch: before its commit, during it or just after.
        QThread::msleep(QRandomGenerator::global()->bounded(40));
        window.Kill();
        // A round counts only if a batch had been written and some were still left. A kill before
        // the first batch or after the last says nothing about an interrupted write-back.
        if (written && sizeOf() > 0)
            ++killedDuringTheWriteBack;
    }
    EXPECT_GE(killedDuringTheWriteBack, 1);

    // A last start writes what is left.
    TStartedProgram window = startProgram({}, desk.path());
    EXPECT_TRUE(window.WaitUntil([&] { return sizeOf() == 0; }))
        << "the file goes when every kept sending is written: " << window.Err().toStdString();
    window.Signal(SIGTERM);
    window.Finish();

    TAppDatabase database;
    open(database);
    TAnyDB& db = database.DB();
    const QString table = T005WxExpressTrack::TableName();
    // The three counts go together. One sending stored twice and another lost would still give
    // 1500 rows, but only 1499 different numbers. Count distinct skips nulls, so the last one also
    // proves that each row has a key of its own.
    EXPECT_EQ(db.DoSelect_ScalarInt(QStringLiteral("select count(*) from %1").arg(table)), kKept);
    EXPECT_EQ(db.DoSelect_ScalarInt(QStringLiteral("select count(distinct WayBillNo) from %1").arg(table)), kKept);
    EXPECT_EQ(db.DoSelect_ScalarInt(QStringLiteral("select count(distinct KeptKey) from %1").arg(table)), kKept);
}

// A window asked to end (SIGTERM) while it writes back a file of many kept
// sendings ends by its normal path, within moments: the write-back stops
// after the batch under way, the file then holds exactly the sendings not
// stored, and a later start stores the rest, each once.
TEST_F(ServerMode, AWindowAskedToEndDuringALongWriteBackStopsBetweenBatches)
{
    {
        // The schema first, as an earlier start did.
        TAppDatabase database;
        open(database);
    }
    // Large enough for the write-back to be still at work when the signal arrives; if it were over
    // by then, the check for fewer stored than kept would fail.
    constexpr int kKept = 30000;
    QTemporaryDir desk;
    ASSERT_TRUE(desk.isValid());
    const QString file = desk.filePath(T005WxExpressPendingTracks::FileName);
    writeBytes(file, keptSendingsWithoutKeys(kKept, QStringLiteral("SF9")));
    // Counts the entries instead of comparing sizes, to be added to the row count. A missing file
    // gives 0.
    const auto keptOnDisk = [&] { return QJsonDocument::fromJson(fileBytes(file)).array().size(); };
    const qint64 before = QFileInfo(file).size();

    TStartedProgram window = startProgram({}, desk.path());
    // Signalling only after the file has shrunk means that the window is past its start-up and at
    // least one batch is stored.
    ASSERT_TRUE(window.WaitUntil([&] { return QFileInfo(file).size() < before; }))
        << "the write-back began: " << window.Err().toStdString();
    window.Signal(SIGTERM);
    const TProgramResult ended = window.Finish();
    EXPECT_TRUE(ended.finished);
    EXPECT_EQ(ended.exitCode, 0) << "the normal end, not the emergency exit: " << ended.err.toStdString();

    TAppDatabase database;
    open(database);
    TAnyDB& db = database.DB();
    const QString table = T005WxExpressTrack::TableName();
    const int stored = db.DoSelect_ScalarInt(QStringLiteral("select count(*) from %1").arg(table));
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kKept) << "it stopped between batches instead of writing all";
    // Nothing lost and nothing in both places: with 4000 rows stored, for example, exactly 26000
    // entries must be left in the file.
    EXPECT_EQ(stored + keptOnDisk(), kKept) << "each sending in the table or in the file";

    // The next start goes on from there.
    TStartedProgram again = startProgram({}, desk.path());
    // Nearly the whole file may still be waiting, so this wait has its own limit of 600000 ms, ten
    // minutes.
    EXPECT_TRUE(again.WaitUntil([&] { return !QFileInfo::exists(file); }, QDeadlineTimer(600000)))
        << again.Err().toStdString();
    again.Signal(SIGTERM);
    again.Finish();
    EXPECT_EQ(db.DoSelect_ScalarInt(QStringLiteral("select count(*) from %1").arg(table)), kKept);
    EXPECT_EQ(db.DoSelect_ScalarInt(QStringLiteral("select count(distinct WayBillNo) from %1").arg(table)), kKept);
}

TEST_F(ServerMode, TheLocationDialogStoresAServerOnlyOnceItAnswers)
{
    // An empty location stands for the embedded file, so the dialog must open on that choice with
    // the server field disabled.
    TDlgDatabaseLocation dialog(nullptr, TDatabaseLocation{});
    dialog.show();
    EXPECT_TRUE(dialog.rbLocalFile->isChecked());
    EXPECT_FALSE(dialog.edtServer->isEnabled());
    dialog.rbServer->setChecked(true);
    // Well formed, so the check of the text lets it pass and only the attempt to connect can
    // refuse it.
    dialog.edtServer->setText(QStringLiteral("127.0.0.1/1:nowhere.fdb"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible()) << "a server that does not answer is not stored";
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("连接失败"));

    // The same dialog goes on after the failure: a refused server must leave it usable for another
    // try.
    dialog.edtServer->setText(server.ConnectionString());
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Location().Server, server.ConnectionString());
    // No user was typed, yet the location handed back names one: the default is filled in.
    EXPECT_EQ(dialog.Location().User, QStringLiteral("SYSDBA"));
}

} // namespace

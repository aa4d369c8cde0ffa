#include "ServerModeFixture.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressServerSave.h"
#include "miniapps/wxexpress/logic/005WxExpressServerWorker.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "shell/FrameStatusBar.h"
#include "shell/ServerStartCheck.h"
#include "ui/Procedure.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {

// A server stopped with SIGSTOP (as a hung server or a dropped network
// looks) while the window runs: the window's thread goes on, and what the
// user typed meanwhile reaches the server once, after it answers again.
class ServerStall : public ServerMode
{
protected:
    // A timer on the window's thread: the longest time it went without
    // firing says whether anything held the thread.
    class Heartbeat
    {
    public:
        Heartbeat()
        {
            m_timer.setInterval(20);
            QObject::connect(&m_timer, &QTimer::timeout,
                             [this] { m_longest = std::max(m_longest, m_since.restart()); });
            m_since.start();
            m_timer.start();
        }
        qint64 LongestGapMs() const { return std::max(m_longest, m_since.elapsed()); }

    private:
        QTimer m_timer;
        QElapsedTimer m_since;
        qint64 m_longest = 0;
    };

    // Rows of the sending with this number on the server.
    static int rowsOf(const QString& number)
    {
        return TAnyDB::Global()->DoSelect_ScalarInt(QStringLiteral("select count(*) from %1 where WayBillNo = '%2'")
                                                        .arg(T005WxExpressTrack::TableName(), number));
    }

    // Waits until the kept sendings are written (or the generous bound).
    static void waitUntilNothingIsKept(const TFrameWxExpressTrackGrid& grid)
    {
        for (int i = 0; i < 2400 && T005WxExpressPendingTracks().Count() > 0; ++i)
            QTest::qWait(50);
        waitForWriteBack(grid);
        EXPECT_EQ(T005WxExpressPendingTracks().Count(), 0);
    }

    static void waitUntilConnected(const T005WxExpressTrackChangeWatch& watch, bool connected)
    {
        for (int i = 0; i < 2400 && watch.IsConnected() != connected; ++i)
            QTest::qWait(50);
        ASSERT_EQ(watch.IsConnected(), connected);
    }

    // The window's thread never waits for the server longer than this: far
    // above a timer's interval and a busy machine's delays, below the look's
    // deadline (and a stalled server's time is unbounded).
    static constexpr qint64 kLongestGapMs = 5000;
};

TEST_F(ServerStall, ALookAtAStoppedServerLeavesTheWindowRunningAndASendingTypedThenIsKeptAndStoredOnce)
{
    TAppDatabase database;
    open(database);
    TFrameStatusBar bar;
    TFrameWxExpressTrackGrid grid;
    auto* watch = watchedList(grid);
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->IsConnected());

    ASSERT_TRUE(server.Pause()) << server.ErrorText().toStdString();
    {
        Heartbeat heartbeat;
        watch->LookNow();
        ASSERT_TRUE(watch->IsLooking());
        waitUntilConnected(*watch, false);
        EXPECT_TRUE(watch->IsLooking()) << "the look still waits for the server, on its own thread";
        EXPECT_LT(heartbeat.LongestGapMs(), kLongestGapMs) << "the window's thread was held";
    }
    EXPECT_TRUE(bar.MiddleText().contains(QStringLiteral("连接中断"))) << bar.MiddleText().toStdString();

    // Known lost: the fill-in keeps the sending without asking the server.
    const int waitingBefore = watch->Worker()->Waiting();
    auto dialog = fillIn(QStringLiteral("SF7000000000001"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    dialog->btnOK->click();
    EXPECT_FALSE(dialog->isVisible()) << "the sending is kept: the dialog closes";
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("暂存在本机"))) << TProcedure::LastText().toStdString();
    EXPECT_EQ(watch->Worker()->Waiting(), waitingBefore) << "nothing more was handed to the stalled server";
    EXPECT_EQ(T005WxExpressPendingTracks().Count(), 1);
    EXPECT_TRUE(bar.MiddleText().contains(QStringLiteral("暂存 1 条"))) << bar.MiddleText().toStdString();

    // Going on: the look under way answers, the kept sending is written.
    ASSERT_TRUE(server.Resume()) << server.ErrorText().toStdString();
    waitUntilConnected(*watch, true);
    waitUntilNothingIsKept(grid);
    EXPECT_EQ(rowsOf(QStringLiteral("SF7000000000001")), 1);
    EXPECT_TRUE(bar.MiddleText().contains(QStringLiteral("已连接"))) << bar.MiddleText().toStdString();
}

// The server stops while a sending is being inserted: the window waits a
// few seconds at most, keeps the sending, and in the end one row holds it,
// whether the late insert lands (the server goes on) or fails and the
// write-back stores it (the server dies and is started again).
TEST_F(ServerStall, AnInsertThatStallsIsKeptAfterAShortWaitAndStoredOnce)
{
    struct Case
    {
        const char* number;
        bool restart;
    };
    const Case cases[] = {{"SF7100000000001", false}, {"SF7100000000002", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::fromLatin1(c.number);
        TAppDatabase database;
        open(database);
        TFrameWxExpressTrackGrid grid;
        auto* watch = watchedList(grid);
        ASSERT_NE(watch, nullptr);
        ASSERT_TRUE(watch->IsConnected());
        T005WxExpressPendingTracks::ConnectionBack();

        // Typed while the server answered; OK after it stopped.
        auto dialog = fillIn(number);
        ASSERT_TRUE(server.Pause()) << server.ErrorText().toStdString();
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        {
            Heartbeat heartbeat;
            QElapsedTimer clock;
            clock.start();
            dialog->btnOK->click();
            EXPECT_LT(clock.elapsed(), T005WxExpressServerSave::DeadlineMs + 10000)
                << "the window waited for the stalled insert";
            EXPECT_LT(heartbeat.LongestGapMs(), kLongestGapMs) << "the window's thread was held";
        }
        EXPECT_FALSE(dialog->isVisible()) << "the sending is kept: the dialog closes";
        EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("数据库服务器"));
        EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("暂存在本机")));
        EXPECT_EQ(T005WxExpressPendingTracks().Count(), 1);
        EXPECT_FALSE(watch->IsConnected()) << "an insert that did not answer counts as a lost connection";

        if (c.restart) {
            ASSERT_TRUE(server.Kill()) << server.ErrorText().toStdString();
            ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
        } else {
            ASSERT_TRUE(server.Resume()) << server.ErrorText().toStdString();
        }
        // The next looks find the server again.
        for (int i = 0; i < 100 && !watch->IsConnected(); ++i)
            look(*watch);
        ASSERT_TRUE(watch->IsConnected());
        waitUntilNothingIsKept(grid);
        EXPECT_EQ(rowsOf(number), 1);
        EXPECT_EQ(TAnyDB::Global()->DoSelect_ScalarInt(
                      QStringLiteral("select count(*) from %1 where WayBillNo = '%2' and KeptKey is not null")
                          .arg(T005WxExpressTrack::TableName(), number)),
                  1)
            << "stored under the key it was kept with";
    }
}

// The window closes while the write-back of kept sendings waits for a
// stopped server: the window does not wait for it, the thread ends by itself
// once the server answers, and each kept sending is stored once.
TEST_F(ServerStall, AWriteBackHeldByAStoppedServerLetsTheWindowCloseAndLosesNothing)
{
    TAppDatabase database;
    open(database);
    constexpr int kKept = 200;
    T005WxExpressPendingTracks kept;
    for (int i = 0; i < kKept; ++i) {
        T005WxExpressTrack track;
        track.CompanyID = 1;
        track.WayBillNo = QStringLiteral("SF73%1").arg(i, 11, 10, QLatin1Char('0'));
        track.ReceiverAddress = QStringLiteral("王五 13800000000");
        track.CreationDateTime = QDateTime::currentDateTime();
        ASSERT_TRUE(kept.Append(track));
    }
    const auto* window = dynamic_cast<const TAnyDB_QtSql_Firebird*>(TAnyDB::Global());
    ASSERT_NE(window, nullptr);
    const TFirebirdConnectionParams params = window->ConnectionParams();

    ASSERT_TRUE(server.Pause()) << server.ErrorText().toStdString();
    {
        auto writeBack = std::make_unique<T005WxExpressKeptWriteBack>(params);
        writeBack->Start();
        QTest::qWait(300);
        ASSERT_TRUE(writeBack->IsRunning()) << "held by the stopped server";
        QElapsedTimer clock;
        clock.start();
        writeBack.reset();
        EXPECT_LT(clock.elapsed(), kLongestGapMs) << "the window waited for the stopped server";
    }
    ASSERT_TRUE(server.Resume()) << server.ErrorText().toStdString();

    // Rounds of the next window beside the one left behind (which stops
    // after its batch): a round that meets its rows says so and leaves them
    // kept; together they store each sending once.
    T005WxExpressKeptWriteBack again(params);
    for (int round = 0; round < 20 && kept.Count() > 0; ++round) {
        QSignalSpy finished(&again, &T005WxExpressKeptWriteBack::Finished);
        again.Start();
        ASSERT_TRUE(finished.wait(120000));
        if (kept.Count() > 0)
            QTest::qWait(500);
    }
    const auto stored = [] {
        return TAnyDB::Global()->DoSelect_ScalarInt(
            QStringLiteral("select count(*) from %1 where WayBillNo starting with 'SF73'")
                .arg(T005WxExpressTrack::TableName()));
    };
    EXPECT_EQ(kept.Count(), 0);
    EXPECT_EQ(stored(), kKept);
    EXPECT_EQ(TAnyDB::Global()->DoSelect_ScalarInt(
                  QStringLiteral("select count(distinct WayBillNo) from %1 where WayBillNo starting with 'SF73'")
                      .arg(T005WxExpressTrack::TableName())),
              kKept);
}

// A start whose server stalls or refuses says so and lets the user choose:
// quit, or work on kept sendings until the server answers.
TEST_F(ServerStall, AStartThatCannotReachTheServerAsksAndCanGoOnWithoutIt)
{
    {
        // The schema as an older program made it: without the kept
        // sendings' key, which the write-back at the end needs.
        TAppDatabase database;
        open(database);
        QSqlQuery older(database.DB().Connection());
        for (const char* statement : {"drop index IX_005_TRACK_KEPTKEY", "alter table T_005_WxExpress_Track drop KeptKey"})
            ASSERT_TRUE(older.exec(QString::fromLatin1(statement))) << older.lastError().text().toStdString();
    }
    const TDatabaseLocation location = TDatabaseLocation::Current();
    struct Case
    {
        const char* name;
        bool stall;
        const char* reason;
    };
    const Case cases[] = {{"stalled", true, "没有应答"}, {"refused", false, "数据库连接失败"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.stall ? server.Pause() : server.Stop()) << server.ErrorText().toStdString();
        TProcedure::SetNextAnswer(TProcedure::IDNO);
        EXPECT_EQ(TServerStartCheck::Run(location, 2000), TServerStartCheck::Answer::Quit);
        EXPECT_EQ(TProcedure::LastCaption(), TServerStartCheck::Caption);
        EXPECT_TRUE(TProcedure::LastText().contains(location.DisplayText()));
        EXPECT_TRUE(TProcedure::LastText().contains(QString::fromUtf8(c.reason)))
            << TProcedure::LastText().toStdString();
        ASSERT_TRUE(c.stall ? server.Resume() : server.Start()) << server.ErrorText().toStdString();
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        TProcedure::MsgBox(nullptr, "marker", {}, 0);
        TProcedure::SetNextAnswer(TProcedure::IDNO);
        EXPECT_EQ(TServerStartCheck::Run(location, 60000), TServerStartCheck::Answer::Reached);
        EXPECT_EQ(TProcedure::LastText(), QStringLiteral("marker")) << "a server that answers asks nothing";
        TProcedure::MsgBox(nullptr, "-", "-", 0); // takes the unused answer
    }

    // Going on without the server: the window opens, a sending is kept, and
    // it is written once the server answers.
    ASSERT_TRUE(server.Pause()) << server.ErrorText().toStdString();
    TProcedure::SetNextAnswer(TProcedure::IDYES);
    ASSERT_EQ(TServerStartCheck::Run(location, 2000), TServerStartCheck::Answer::WorkWithoutServer);
    TAppDatabase database;
    ASSERT_EQ(database.OpenDatabase(), TAppDatabase::OpenResult::Ok);
    EXPECT_FALSE(database.DB().IsConnected());
    TFrameWxExpressTrackGrid grid;
    grid.LoadRecords_All();
    auto* watch = grid.findChild<T005WxExpressTrackChangeWatch*>();
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->IsConnected());
    auto dialog = fillIn(QStringLiteral("SF7200000000001"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    dialog->btnOK->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(T005WxExpressPendingTracks().Count(), 1);

    ASSERT_TRUE(server.Resume()) << server.ErrorText().toStdString();
    waitUntilConnected(*watch, true);
    EXPECT_TRUE(database.DB().IsConnected()) << "the window's connection is made once the server answers";
    // The start's schema step, owed since the start, ran then.
    waitUntilNothingIsKept(grid);
    EXPECT_EQ(rowsOf(QStringLiteral("SF7200000000001")), 1);
    for (int i = 0; i < 200 && grid.RecordCount() < 1; ++i)
        QTest::qWait(50);
    EXPECT_EQ(grid.RecordCount(), 1) << "the list shows it";
}

} // namespace

#pragma once

#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"
#include "support/TestServer.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "core/MiniAppConfigList.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptWriteBack.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackChangeWatch.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "ui/ModalDialog.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A private server, a program folder pointing at it, and the program run as
// another desk would run it.
class ServerMode : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TTempDatabase::PrepareEnvironment();
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
        TWxExpressModule::Initialise();
    }

    void SetUp() override
    {
        if (!TTestServer::IsInstalled())
            GTEST_SKIP() << "firebird3.0-server is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
        TApp::SetHomeDir(home.path());
        TDatabaseLocation::SetServerOverride(server.ConnectionString());
        TxModalDialog::ClearAnswers();
        // Each test's first loss is told of again.
        T005WxExpressPendingTracks::ConnectionBack();
    }

    void TearDown() override
    {
        TAppDatabase::SetWithoutServer(false);
        TxModalDialog::ClearAnswers();
        TDatabaseLocation::SetServerOverride({});
        TApp::SetHomeDir({});
    }

    // Opens the server's database as the window does.
    void open(TAppDatabase& database)
    {
        ASSERT_EQ(database.OpenDatabase(), TAppDatabase::OpenResult::Ok) << database.ErrorText().toStdString();
        ASSERT_TRUE(database.IsServer());
    }

    // The fill-in dialog of a new sending, ready for OK.
    static std::unique_ptr<TDlgWxExpressTrack> fillIn(const QString& number)
    {
        auto dialog = std::make_unique<TDlgWxExpressTrack>(nullptr);
        dialog->Init_ForAdd(1);
        dialog->show();
        dialog->cboWaybillNo->setEditText(number);
        dialog->MemoReceiverAddress->setPlainText(QStringLiteral("王五 13800000000"));
        return dialog;
    }

    // Lets the window's write-back of kept sendings run to its end.
    static void waitForWriteBack(const TFrameWxExpressTrackGrid& grid)
    {
        auto* writeBack = grid.findChild<T005WxExpressKeptWriteBack*>();
        ASSERT_NE(writeBack, nullptr);
        for (int i = 0; i < 1200 && writeBack->IsRunning(); ++i)
            QTest::qWait(50);
        ASSERT_FALSE(writeBack->IsRunning());
    }

    // One look of the watch to its end (after the one under way, if any):
    // whether it succeeded.
    static bool look(T005WxExpressTrackChangeWatch& watch)
    {
        waitForLook(watch);
        QSignalSpy looked(&watch, &T005WxExpressTrackChangeWatch::Looked);
        watch.LookNow();
        if (looked.isEmpty() && !looked.wait(120000))
            return false;
        return looked.last().at(0).toBool();
    }

    // Lets the look under way end.
    static void waitForLook(const T005WxExpressTrackChangeWatch& watch)
    {
        for (int i = 0; i < 2400 && watch.IsLooking(); ++i)
            QTest::qWait(50);
        ASSERT_FALSE(watch.IsLooking());
    }

    // The list of every sending with its watch of other desks, after the
    // watch's first look; none when the list has no watch.
    static T005WxExpressTrackChangeWatch* watchedList(TFrameWxExpressTrackGrid& grid)
    {
        grid.LoadRecords_All();
        auto* watch = grid.findChild<T005WxExpressTrackChangeWatch*>();
        if (watch)
            waitForLook(*watch);
        return watch;
    }

    // The program with its own lock folder and program folder.
    TStartedProgram startProgram(const QStringList& args, const QString& programHome) const
    {
        const QString lock = programHome + QStringLiteral("/lock");
        QDir().mkpath(lock);
        TProgramRunner runner;
        runner.Set(QStringLiteral("FIREBIRD_LOCK"), lock);
        return runner.Start(args + QStringList{QStringLiteral("--server"), server.ConnectionString(),
                                               QStringLiteral("--home"), programHome});
    }

    // `add` of one sending from another desk; its new ID.
    int addFromOtherDesk(const QString& waybill) const
    {
        QTemporaryDir desk;
        const TProgramResult r = startProgram({QStringLiteral("add"), QStringLiteral("--company"), QStringLiteral("1"),
                                               QStringLiteral("--waybill"), waybill},
                                              desk.path())
                                     .Finish();
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed().toInt();
    }

    TTestServer server;
    QTemporaryDir home;
};

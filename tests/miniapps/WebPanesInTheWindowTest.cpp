/*
 * Runs the whole main form against a local HTTP server and reads back the text its two web panes
 * display. Each test writes Options.ini into a temporary home folder before it constructs the
 * form; the root address in it is the server's own in one test and the word none in the other.
 * Pages arrive while the event loop runs, so the tests poll with timeouts where a pane may still
 * change.
 */
#include "core/App.h"
#include "shell/FrameTopWeb.h"
#include "shell/MainForm.h"
#include "core/MiniAppConfigList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressWindows.h"
#include "support/LocalHttpServer.h"
#include "settings/Clock.h"
#include "support/TempDatabase.h"
#include "ui/WebPane.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The desktop window on a program folder of its own whose Options.ini points
// the web panes at the stand-in service.
class WebPanesInTheWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TTempDatabase::PrepareEnvironment();
        TWxExpressModule::Initialise();
        TWxExpressWindows::Register();
    }
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening());
        server.SetFolder(QStringLiteral(WXEXPRESS_SOURCE_DIR "/scripts/standin"));
        // The home folder is switched before the configuration list is loaded. Options.ini does
        // not exist yet here: the test writes it afterwards, before it builds the form.
        TApp::SetHomeDir(home.path());
        ASSERT_NE(TMiniAppConfigList::LoadGlobalAndSelectCurrent(), nullptr);
    }
    // The temporary folder is deleted with the fixture object, which happens after TearDown, so
    // the application lets go of the path first.
    void TearDown() override { TApp::SetHomeDir({}); }

    void writeOptions(const QByteArray& text)
    {
        QFile file(QDir(home.path()).filePath(QStringLiteral("Options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    TLocalHttpServer server;
    QTemporaryDir home;
};

} // namespace

TEST_F(WebPanesInTheWindow, BothPanesShowTheStandInServicesPages)
{
    writeOptions("[WebService]\r\nClientRootUrl=" + server.Url(QStringLiteral("/")).toEncoded() + "\r\n");
    TMainForm form;
    ASSERT_TRUE(form.IsStartupSuccess);
    TFrameTopWeb* top = form.FrameTopWeb();
    ASSERT_NE(top, nullptr);
    // Checked before show(): the top pane starts on the built-in page, and the polls below run the
    // event loop that lets the server's page replace it.
    EXPECT_TRUE(top->wbTop->IsShowingBuiltIn());
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(top->wbTop->toPlainText().contains(QStringLiteral("试用服务")), 10000);
    TWebPane* help = nullptr;
    // The macro evaluates its condition repeatedly, so the assignment inside it looks the pane up
    // afresh until it exists.
    QTRY_VERIFY_WITH_TIMEOUT((help = form.findChild<TWebPane*>(QStringLiteral("WebBrowser1"))) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(help->toPlainText().contains(QStringLiteral("试用服务的帮助页")), 10000);
    EXPECT_FALSE(help->IsShowingBuiltIn());
    form.close();
}

TEST_F(WebPanesInTheWindow, WithTheServiceTurnedOffBothPanesShowTheBuiltInPages)
{
    writeOptions("[WebService]\r\nClientRootUrl=none\r\n");
    TMainForm form;
    ASSERT_TRUE(form.IsStartupSuccess);
    form.show();
    TWebPane* help = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((help = form.findChild<TWebPane*>(QStringLiteral("WebBrowser1"))) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(help->IsShowingBuiltIn(), 10000);
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("粘贴到微信")));
    // The checks after this one read the top pane once, without polling, so they wait until its
    // frame's timer has stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!form.FrameTopWeb()->Timer1->isActive(), 10000);
    EXPECT_TRUE(form.FrameTopWeb()->wbTop->IsShowingBuiltIn());
    EXPECT_TRUE(form.FrameTopWeb()->wbTop->toPlainText().contains(QStringLiteral("今天已寄件 0 单")));
    // The server was listening all along, so an empty request list means that nothing was asked of
    // it, not that a request failed.
    EXPECT_TRUE(server.Requests().isEmpty());

    // A sending stored and the list loaded again: the banner counts it.
    T005WxExpressTrack track;
    track.CompanyID = 1;
    track.WayBillNo = QStringLiteral("SF1234567890123");
    // The banner counts today's sendings, so the record needs the current time to raise the count
    // from 0 to 1.
    track.CreationDateTime = TClock::Now();
    ASSERT_TRUE(track.DB_Insert());
    auto* grid = form.findChild<TFrameWxExpressTrackGrid*>();
    ASSERT_NE(grid, nullptr);
    // The insert above went through the record alone; the new count is expected after the grid has
    // reloaded.
    grid->LoadRecords_All();
    QTRY_VERIFY_WITH_TIMEOUT(form.FrameTopWeb()->wbTop->toPlainText().contains(QStringLiteral("今天已寄件 1 单")),
                             10000);
    form.close();
}

/*
 * Covers two sides of the help pane: the number of sendings stored for one day, counted in a test
 * database, and the page shown when the web service is turned off. The second test needs no
 * database but sets application-wide state, which the pane's loader reads.
 */
#include "TrackDatabaseFixture.h"
#include "core/AppGlobals.h"
#include "core/MiniAppConfigList.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/windows/WxExpressHelpPane.h"
#include "settings/Options.h"
#include "ui/WebPane.h"

#include <QTest>

namespace {

class HelpPane : public TTrackDatabaseTest
{
};

} // namespace

TEST_F(HelpPane, TheCountOfADaysSendings)
{
    // The day runs from its midnight up to, but not including, the next: 00:00:00 and 23:59:59
    // count, for either company, and the next midnight does not.
    const QDate day(2024, 5, 6);
    storeTrack(1, QStringLiteral("SF1000000000001"), QStringLiteral("甲"), QDateTime(day, QTime(0, 0)));
    storeTrack(2, QStringLiteral("DPK100000000002"), QStringLiteral("乙"), QDateTime(day, QTime(23, 59, 59)));
    storeTrack(1, QStringLiteral("SF1000000000003"), QStringLiteral("丙"), QDateTime(day.addDays(1), QTime(0, 0)));
    storeTrack(1, QStringLiteral("SF1000000000004"), QStringLiteral("丁"), QDateTime(day.addDays(-1), QTime(12, 0)));
    EXPECT_EQ(TMiniAppInterface_005_WxExpress::CountOfDay(db, day), 2);
    EXPECT_EQ(TMiniAppInterface_005_WxExpress::CountOfDay(db, day.addDays(2)), 0);
}

TEST(HelpPaneOffline, TheBuiltInHelpWhenTheServiceIsTurnedOff)
{
    // The selection is global, so it is loaded just when nothing has set it before.
    if (!TMiniAppConfigList::Current())
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    TOptions options(5);
    options.WebService->ClientRootUrl = QStringLiteral("none");
    TAppGlobals::Options = &options;
    TWebPane pane;
    pane.SetExternalOpener([](const QUrl&) { ADD_FAILURE() << "nothing opens outside"; });
    TWxExpressHelpPane::Load(&pane);
    // The global points at a local object, so it is cleared before that object goes out of scope.
    TAppGlobals::Options = nullptr;
    EXPECT_TRUE(pane.IsShowingBuiltIn());
    const QString text = pane.toPlainText();
    for (const char* part : {"使用帮助", "扫码寄件", "粘贴到微信", "重复寄件（Ctrl+D）", "数据和备份"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(text.contains(QStringLiteral("mini005.fdb")));
}

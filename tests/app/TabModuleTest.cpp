/*
 * Checks the rules behind the tabs and the main window: how configuration lines become modules,
 * which module opens first, where a new tab goes, when the hourly timer fires and where the window
 * appears. Most of these rules are static functions or small objects fed from tables, so no main
 * window is opened. TTabModuleList gets its check for known classes as a function, which lets the
 * tests decide which names count. The timer is driven by hand, with the time fixed through TClock.
 */
#include "shell/FrameTabs.h"
#include "shell/MainForm.h"
#include "settings/IniOptions.h"
#include "shell/RightTimer.h"
#include "shell/TabModule.h"
#include "shell/VarMan.h"
#include "settings/Clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Classes the module lines may name in these tests.
bool knownClass(const QString& name)
{
    // "FormThreeX" is known without a leading T, which shows that a name is accepted as written.
    // "FormTwo" is not known and has to be found as "TFormTwo".
    return name == "TFormOne" || name == "TFormTwo" || name == "FormThreeX";
}

} // namespace

TEST(TabModuleList, TabsLineGrammar)
{
    struct Case
    {
        const char* line;
        int id; // 0: the line adds no module
        const char* caption;
        const char* className;
        bool visible;
        bool leftPanel;
    };
    // Blanks around the ID are dropped, those around the caption stay. Only Visible=0 hides in
    // these rows ("yes" leaves the module visible), and only LeftPanelVisible=1 shows the panel,
    // so 2 does not. A line is refused when its ID is not a positive number, its caption is empty,
    // its class is unknown or a field is missing.
    const Case cases[] = {
        {"1,收发红包,TFormOne,LeftPanelVisible=0,", 1, "收发红包", "TFormOne", true, false},
        {"2, 记录 ,FormTwo,leftpanelvisible=1", 2, " 记录 ", "TFormTwo", true, true},
        {" 3 ,三,FormThreeX,Visible=0,LeftPanelVisible=1,", 3, "三", "FormThreeX", false, true},
        {"4,四,TFormOne,Visible=yes,LeftPanelVisible=2", 4, "四", "TFormOne", true, false},
        {"5,五,TFormOne,Visible = 0", 5, "五", "TFormOne", false, false},
        {"0,零,TFormOne", 0, "", "", false, false},
        {"x,坏,TFormOne", 0, "", "", false, false},
        {"-1,负,TFormOne", 0, "", "", false, false},
        {"6,,TFormOne", 0, "", "", false, false},
        {"7,短,Four", 0, "", "", false, false},
        {"8,未注册,TFormNobody", 0, "", "", false, false},
        {"9,少", 0, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new list for each row, so that the count of 0 after a refused line means something.
        TTabModuleList list(knownClass);
        const TTabModule* module = list.AddOne_ConfigLine(QString::fromUtf8(c.line));
        if (c.id == 0) {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(list.Count(), 0);
            continue;
        }
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->ModuleID, c.id);
        EXPECT_EQ(module->TabCaption, QString::fromUtf8(c.caption));
        EXPECT_EQ(module->ChildFormClass, QString::fromUtf8(c.className));
        EXPECT_EQ(module->Visible, c.visible);
        EXPECT_EQ(module->AllowCloseDblClick, c.visible);
        EXPECT_EQ(module->LeftPanelVisible, c.leftPanel);
    }
}

TEST(TabModuleList, BuiltInModulesAndFirstModule)
{
    TTabModuleList list(knownClass);
    // Five lines give four modules: the empty one is skipped. The words home and about, in any
    // letter case and with blanks around them, stand for the built-in modules 801 and 809.
    list.Init_TabModules({" home ", "", "1,一,TFormOne,", "2,二,TFormTwo,", "ABOUT"});
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Item(0)->ModuleID, 801);
    EXPECT_EQ(list.Item(0)->TabCaption, QStringLiteral("首页"));
    EXPECT_EQ(list.Item(3)->ModuleID, 809);
    EXPECT_EQ(list.GetFirstBusinessModuleID(), 1);
    EXPECT_EQ(list.GetHomeOrFirstModuleID(), 801);

    // Says which tabs are there. Module 7 is missing on purpose, so that a remembered module
    // without a tab can be tried.
    const auto tabExists = [](int id) { return id == 801 || id == 1 || id == 2 || id == 809; };
    struct Case
    {
        int launchCount;
        int lastModuleID;
        int expected;
    };
    // Up to the second launch the first business module opens, whatever was used last. From the
    // third on it is the last one used, except that launches 10 and 20 open the home page. If the
    // last module has no tab (7) or there was none (0), the choice falls back to module 1.
    const Case cases[] = {
        {0, 2, 1},  {1, 2, 1},    {2, 2, 1},      {3, 2, 2}, {9, 2, 2}, {10, 2, 801},
        {11, 2, 2}, {20, 2, 801}, {25, 809, 809}, {5, 7, 1}, {5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launchCount);
        EXPECT_EQ(TTabModuleList::ChooseFirstModuleID(list, c.launchCount, c.lastModuleID, tabExists), c.expected);
    }

    TTabModuleList homeOnly(knownClass);
    homeOnly.Init_TabModules({"Home"});
    // With only the home page in the list the answer is still 1, an ID that the list does not
    // hold; an empty list gives 0. Callers cannot take the result as proof that the module exists.
    EXPECT_EQ(homeOnly.GetFirstBusinessModuleID(), 1);
    EXPECT_EQ(TTabModuleList(knownClass).GetFirstBusinessModuleID(), 0);
}

TEST(FrameTabs, ColoursAndSizes)
{
    struct Case
    {
        const char* text;
        QColor color;
    };
    const QColor orange(255, 175, 96);
    // Hexadecimal text is read in the order blue, green, red: F0E6D2 means blue F0, green E6 and
    // red D2. One or two dollar signs in front change nothing. Black falls back to orange just
    // like an unknown name, whether it is written as a number or as clBlack.
    const Case cases[] = {
        {"", orange},
        {"clSkyBlue", QColor(0xA6, 0xCA, 0xF0)},
        {"CLRED", QColor(255, 0, 0)},
        {"F0E6D2", QColor(0xD2, 0xE6, 0xF0)},
        {"$F0E6D2", QColor(0xD2, 0xE6, 0xF0)},
        {"$$0000FF", QColor(255, 0, 0)},
        {"clNoSuch", orange},
        {"000000", orange},
        {"clBlack", orange},
        {"xyz", orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TFrameTabs::ColorFromText(QString::fromLatin1(c.text)), c.color);
    }
    EXPECT_EQ(TFrameTabs::TabSizeForDpi(96), QSize(80, 24));
    // The size changes in a step at 120 and does not grow in between: 119 still gives the size for
    // 96.
    EXPECT_EQ(TFrameTabs::TabSizeForDpi(119), QSize(80, 24));
    EXPECT_EQ(TFrameTabs::TabSizeForDpi(120), QSize(93, 28));
}

TEST(FrameTabs, AddingInIDOrderKeepsTheFirstTabFirst)
{
    // Accepts every class name, since only the order of the tabs matters here.
    TTabModuleList list([](const QString&) { return true; });
    TFrameTabs tabs(nullptr, &list);
    const auto order = [&] {
        QList<int> ids;
        for (int i = 0; i < tabs.TabCount(); ++i)
            ids << tabs.TabBar()->tabData(i).toInt();
        return ids;
    };
    // Lines with Visible=0 are known to the list but get no tab, so only 1 and 5 show at first.
    // The others wait to be added by ID.
    tabs.Init({"1,一,TFormOne,", "5,五,TFormFive,", "3,三,TFormThree,Visible=0", "9,九,TFormNine,Visible=0",
               "7,七,TFormSeven,Visible=0"},
              {});
    ASSERT_EQ(order(), (QList<int>{1, 5}));
    // 9 goes to the end, 3 between 1 and 5, and 7 between 5 and 9. The second 3 adds no double,
    // and 42 is ignored because no module has that ID.
    tabs.AddOneTab(9);
    tabs.AddOneTab(3);
    tabs.AddOneTab(7);
    tabs.AddOneTab(3);
    tabs.AddOneTab(42);
    EXPECT_EQ(order(), (QList<int>{1, 3, 5, 7, 9}));

    TTabModuleList second([](const QString&) { return true; });
    TFrameTabs firstStays(nullptr, &second);
    // Here the first tab is 5, as the lines list it, and the added ID is smaller.
    firstStays.Init({"5,五,TFormFive,", "1,一,TFormOne,Visible=0"}, {});
    firstStays.AddOneTab(1);
    EXPECT_EQ(firstStays.TabBar()->tabData(0).toInt(), 5) << "a smaller ID than the first tab's is appended";
    EXPECT_EQ(firstStays.TabBar()->tabData(1).toInt(), 1);

    // Connected after the tabs were added, so the count covers nothing but the call below.
    QSignalSpy activated(&tabs, &TFrameTabs::ModuleActivated);
    tabs.SetAcitveTabModuleID(7);
    EXPECT_EQ(tabs.AcitveTabModuleID(), 7);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 7);
}

TEST(RightTimer, FiresOncePerWholeHourMidnightIncluded)
{
    TRightTimer timer;
    QList<QDateTime> fired;
    QObject::connect(&timer, &TRightTimer::OnRightTimer, [&](QObject*, const QDateTime& at) { fired.append(at); });
    const QDate day(2026, 12, 31);
    // Just three of the nine ticks may fire: 23:00:00.100, 00:00:00.200 on the next day and 01:00.
    // The later ticks within an hour already served stay silent, and so does 22:59:59.800, just
    // before the hour.
    const QList<QDateTime> ticks{
        {day, QTime(22, 59, 59, 800)},
        {day, QTime(23, 0, 0, 100)},
        {day, QTime(23, 0, 0, 400)},
        {day, QTime(23, 0, 59)},
        {day, QTime(23, 1, 0)},
        {day, QTime(23, 59, 59, 900)},
        {day.addDays(1), QTime(0, 0, 0, 200)},
        {day.addDays(1), QTime(0, 0, 30)},
        {day.addDays(1), QTime(1, 0, 0)},
    };
    for (const QDateTime& now : ticks) {
        TClock::SetFixed(now);
        timer.Tick();
    }
    TClock::Reset();
    // The signal carries the full hour and not the moment of the tick: 23:00:00.100 is reported as
    // 23:00.
    EXPECT_EQ(fired,
              (QList<QDateTime>{{day, QTime(23, 0)}, {day.addDays(1), QTime(0, 0)}, {day.addDays(1), QTime(1, 0)}}));

    timer.SetIntervalMinutes(0);
    // A new full hour, at which the timer would fire if it were still on.
    TClock::SetFixed({day, QTime(2, 0)});
    timer.Tick();
    TClock::Reset();
    EXPECT_EQ(fired.size(), 3) << "an interval of 0 never fires";
}

TEST(MainForm, InitialGeometry)
{
    const QRect area(0, 0, 1400, 900);
    struct Case
    {
        const char* size;
        QRect expected;
    };
    // The free width is halved, and two fifths of the free height go above the window. For
    // 1200x680 in 1400x900 that is 200 / 2 = 100 and 220 * 2 / 5 = 88. A width of 400 is too small
    // and gives the tiled size, while 401x401 is accepted; its 499 free pixels give 500 and 200
    // after rounding.
    const Case cases[] = {
        {"1200x680", QRect(100, 88, 1200, 680)}, {"Tiled", QRect(5, 4, 1390, 890)},
        {"tile", QRect(5, 4, 1390, 890)},        {"", QRect(5, 4, 1390, 890)},
        {"400x800", QRect(5, 4, 1390, 890)},     {"401x401", QRect(500, 200, 401, 401)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(TMainForm::InitialGeometry(QString::fromLatin1(c.size), area), c.expected);
    }
    EXPECT_EQ(TMainForm::MinimumSizeOf("600x500"), QSize(600, 500));
    EXPECT_TRUE(TMainForm::MinimumSizeOf("500x400").isEmpty());
}

TEST(MainForm, StartGeometryStaysInsideTheWorkAreaAndDoesNotCreep)
{
    struct Case
    {
        const char* name;
        QRect workArea;
        TWect saved;
        QRect expected;
    };
    // An empty rectangle means that nothing was saved, so the place is computed from the size.
    // Beside the left panel x is 64 + 16 / 2 = 72 and y is 120 * 2 / 5 = 48. The window saved over
    // the top panel lands where a new one would: x at 166 / 2 = 83 and y at 40 + 48 * 2 / 5 = 59,
    // rounded down.
    const Case cases[] = {
        // A default larger than the screen shrinks to the work area.
        {"1024x600 screen", QRect(0, 0, 1024, 600), {}, QRect(0, 0, 1024, 600)},
        {"1024x600 below a top panel", QRect(0, 40, 1024, 560), {}, QRect(0, 40, 1024, 560)},
        {"only too wide", QRect(0, 0, 1024, 768), {}, QRect(0, 35, 1024, 680)},
        {"beside a left panel", QRect(64, 0, 1216, 800), {}, QRect(72, 48, 1200, 680)},
        // A saved rectangle comes back exactly where it was.
        {"saved below a top panel", QRect(0, 40, 1366, 728), {83, 64, 1200, 680}, QRect(83, 64, 1200, 680)},
        {"saved at the panel's edge", QRect(0, 40, 1024, 560), {0, 40, 1024, 560}, QRect(0, 40, 1024, 560)},
        {"saved over the panel", QRect(0, 40, 1366, 728), {83, 10, 1200, 680}, QRect(83, 59, 1200, 680)},
        {"saved on a larger screen", QRect(0, 0, 1024, 600), {0, 0, 1200, 680}, QRect(0, 0, 1024, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect first = TMainForm::StartGeometry("1200x680", c.saved, c.workArea);
        EXPECT_EQ(first, c.expected);
        EXPECT_TRUE(c.workArea.contains(first));
        // Closed where it opened and started again: the same rectangle.
        QRect rect = first;
        // Each result goes back in as the saved rectangle. An offset added on every start, such as
        // the height of a top panel, would add up over the three rounds and show.
        for (int start = 0; start < 3; ++start)
            rect = TMainForm::StartGeometry("1200x680", {rect.x(), rect.y(), rect.width(), rect.height()}, c.workArea);
        EXPECT_EQ(rect, first);
    }
}

TEST(VarMan, FreesInReverseOrderAndNullsTheReferences)
{
    // Static because a local class cannot use the ordinary local variables of its function, and
    // the destructor below has to write here.
    static QStringList freed;
    struct Probe
    {
        QString name;
        ~Probe() { freed << name; }
    };
    Probe* a = nullptr;
    Probe* b = nullptr;
    // A marker that is not null and is never followed. It shows that adding an empty pointer still
    // sets the caller's reference to null.
    Probe* none = reinterpret_cast<Probe*>(0x1);
    {
        // The references are set to null when this object ends, so the pointers are declared
        // outside the block and can be read after it.
        TVarMan varMan;
        varMan.AddObject(std::make_unique<Probe>(Probe{"a"}), a);
        varMan.AddObject(std::unique_ptr<Probe>(), none);
        varMan.AddObject(std::make_unique<Probe>(Probe{"b"}), b);
        EXPECT_EQ(varMan.Count(), 2);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(a->name, "a");
        // The temporary probes from which the stored ones were copied have written their names
        // already; only what the end of the block frees may count.
        freed.clear();
    }
    EXPECT_EQ(freed, (QStringList{"b", "a"}));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

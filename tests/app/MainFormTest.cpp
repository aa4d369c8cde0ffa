/*
 * Runs the main window from start to closing in a temporary program folder and checks what it
 * leaves behind: the database, the options file, the boxes shown and the calls made to its
 * services. Starts that must fail are tried as well. A small module window with a grid serves as a
 * probe: while it is being destroyed it notes in a global which process-wide objects still exist
 * and what the options file holds. A configuration has to be selected before each window is made,
 * and an answer set before each box.
 */
#include "support/TempDatabase.h"
#include "support/FileReplacements.h"
#include "core/AppGlobals.h"
#include "shell/BaseChildForm.h"
#include "core/DatabaseLocation.h"
#include "shell/FormRegistry.h"
#include "core/App.h"
#include "shell/MainForm.h"
#include "shell/MdiHost.h"
#include "shell/RightTimer.h"
#include "support/ShellStandIns.h"
#include "core/MiniAppConfigList.h"
#include "data/FdConnectionUtils.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "settings/IniFile.h"
#include "settings/MemIniFile.h"
#include "ui/BaseFrameDataGrid.h"
#include "ui/Procedure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

// What a module window's grid finds when it saves its layout.
struct LayoutSaveSeen
{
    // Stays false if the probe's grid is never destroyed, which the test tells apart from a grid
    // that found nothing.
    bool saved = false;
    bool optionsExist = false;
    bool databaseExists = false;
    bool appExists = false;
    QString launchCountInFile;
};
// A global, because the grid is gone by the time the test reads what it saw.
LayoutSaveSeen g_layoutSave;

// A record grid over the program's own database, as the module windows
// have them.
class ClosingProbeFrame : public TBaseFrameDataGrid
{
public:
    explicit ClosingProbeFrame(QWidget* parent) : TBaseFrameDataGrid(parent)
    {
        SetDesignSelect(QStringLiteral("select TrackID, WaybillNo, Remark from T_005_WxExpress_Track"));
        F_KeyFieldName = QStringLiteral("TrackID");
        GridLayoutKey = QStringLiteral("ClosingProbe.Grid1");
        // Called once the select, key field and layout key are set, and before the query is
        // opened.
        AfterConstruction();
        TRowSourceQuery query;
        query.SelectText = QStringLiteral("select * from T_005_WxExpress_Track");
        query.KeyFieldName = F_KeyFieldName;
        OpenQuery(query);
    }
    // Called from this destructor because a virtual call made in the base class destructor would
    // no longer reach the override below.
    ~ClosingProbeFrame() override { BeforeDestruction(); }

    void BeforeDestruction() override
    {
        // Noted before the base class does its part, so this is the state the grid finds when it
        // saves. The launch count is read from the file itself, not from the options in memory.
        g_layoutSave = {true, TAppGlobals::Options != nullptr, TAppGlobals::Database != nullptr,
                        TApp::Global() != nullptr,
                        TIniFile(TApp::OptionsIniFilePath()).ReadString("Main-005", "LaunchCount", {})};
        TBaseFrameDataGrid::BeforeDestruction();
    }
};

class ClosingProbeForm : public TBaseChildForm
{
public:
    explicit ClosingProbeForm(QWidget* parent) : TBaseChildForm(parent)
    {
        auto* column = new QVBoxLayout(this);
        // The frame is a child of the form and is destroyed with it, which is what triggers the
        // note.
        column->addWidget(new ClosingProbeFrame(this));
    }
};

// The desktop window on a program folder of its own, as ./run.sh starts it.
class MainFormRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TTempDatabase::PrepareEnvironment();
        TWxExpressModule::Initialise();
    }

    void SetUp() override
    {
        TApp::SetHomeDir(home.path());
        ASSERT_NE(TMiniAppConfigList::LoadGlobalAndSelectCurrent(), nullptr);
    }
    void TearDown() override { TApp::SetHomeDir({}); }

    // One run: the window is made, shown until its first activation is done,
    // and closed normally. The box of the unconfigured module is answered.
    QString runOnce(QString* caption = nullptr, bool maximize = false)
    {
        // Needed for a second run within one test, where the first window has already let go of
        // the selection made in SetUp.
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        // Kept to tell whether this run showed a box. A box with the same text as the one before
        // it gives an empty result.
        const QString before = TProcedure::LastText();
        {
            // The inner scope ends the window's life before the result is made, so callers find
            // the options file as the finished run left it.
            TMainForm form;
            EXPECT_TRUE(form.IsStartupSuccess);
            if (caption)
                *caption = form.windowTitle();
            form.show();
            if (maximize)
                form.showMaximized();
            QElapsedTimer timer;
            timer.start();
            // Waits for the end of the first activation, at most 10 seconds; running out of time
            // is no failure here.
            while (form.TimerCheckNewVersion()->isActive() == false && timer.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            form.close();
        }
        return TProcedure::LastText() == before ? QString() : TProcedure::LastText();
    }

    // Parses the file anew at each call, so a result taken earlier keeps the state of that moment.
    TMemIniFile options() const
    {
        QFile file(home.filePath("Options.ini"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return TMemIniFile::FromBytes(file.readAll());
    }

    QTemporaryDir home;
};

} // namespace

TEST_F(MainFormRun, FirstRunMakesTheDatabaseAndRecordsTheRun)
{
    QString caption;
    EXPECT_EQ(runOnce(&caption), QStringLiteral("未配置Tabs参数，请配置"))
        << "no module class is registered for the configured tab yet";
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("005_WxExpress_微信扫码寄件"));
    EXPECT_EQ(caption, QStringLiteral("Quorvel·微信扫码寄件 V1.0.8  Quorvel网址：https://www.quorvel.cn "));

    ASSERT_TRUE(QFile::exists(home.filePath("mini005.fdb")));
    {
        // A connection with a name of its own, so it does not disturb any default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "check");
        db.setDatabaseName(home.filePath("mini005.fdb"));
        db.setUserName("SYSDBA");
        ASSERT_TRUE(db.open());
        EXPECT_TRUE(TFdConnectionUtils::IsExistTable(db, "T_005_WXEXPRESS_TRACK"));
        db.close();
    }
    // Called outside the block above because Qt wants no QSqlDatabase object left on a connection
    // that is removed.
    QSqlDatabase::removeDatabase("check");

    const TMemIniFile ini = options();
    EXPECT_EQ(ini.ReadString("Main-005", "LaunchCount"), "1");
    // Only the presence of these keys is checked, since their values depend on when the test runs.
    for (const char* key : {"InstallDateTime", "TerminatedDateTime", "LastModuleID"})
        EXPECT_TRUE(ini.ValueExists("Main-005", key)) << key;
    for (const char* key :
         {"IsMaximized", "NormalWect_Left", "NormalWect_Top", "NormalWect_Width", "NormalWect_Height"})
        EXPECT_TRUE(ini.ValueExists("MainFormPosition-005", key)) << key;
    // The designed 1200 x 680, shrunk to a smaller screen (offscreen: 800 x 600).
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    // On an 800 x 600 screen this expects min(1200, 800) = 800 and, for the height, min(680, 600)
    // = 600.
    EXPECT_EQ(ini.ReadString("MainFormPosition-005", "NormalWect_Width").toInt(), std::min(1200, area.width()));
    EXPECT_EQ(ini.ReadString("MainFormPosition-005", "NormalWect_Height").toInt(), std::min(680, area.height()));

    runOnce();
    EXPECT_EQ(options().ReadString("Main-005", "LaunchCount"), "2");
    // ini was read before the second run, so the two installation times come from different runs.
    EXPECT_EQ(options().ReadString("Main-005", "InstallDateTime"), ini.ReadString("Main-005", "InstallDateTime"))
        << "the installation time is kept";
}

TEST_F(MainFormRun, ExitWhileMaximisedKeepsTheNormalRectangle)
{
    // The first run stores the normal rectangle, the second one ends maximised.
    runOnce();
    runOnce(nullptr, true);
    const TMemIniFile ini = options();
    EXPECT_EQ(ini.ReadString("MainFormPosition-005", "IsMaximized"), "1");
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The stored width must be that of the normal window, 1200 on a wider screen, and not the
    // width of the maximised one.
    EXPECT_EQ(ini.ReadString("MainFormPosition-005", "NormalWect_Width").toInt(), std::min(1200, area.width()));
}

TEST_F(MainFormRun, ModuleWindowsAreFreedFirstAndTheClosingWritesTheFileOnce)
{
    runOnce(); // from here on the options file exists, with LaunchCount=1
    TFormRegistry::Register(QStringLiteral("ClosingProbeForm"),
                            [](QWidget* parent) { return std::make_unique<ClosingProbeForm>(parent); });
    // Cleared so that the notes can only come from the window made below.
    g_layoutSave = {};
    TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    // Counts how often the options file is replaced; it starts watching after the first run, when
    // the file exists.
    TFileReplacements replacements(home.filePath("Options.ini"));
    ASSERT_TRUE(replacements.IsWatching());
    QString fieldName;
    int width = 0;
    int replacedBeforeClosing = 0;
    {
        TMainForm form;
        ASSERT_TRUE(form.IsStartupSuccess);
        form.show();
        QElapsedTimer timer;
        timer.start();
        while (form.TimerCheckNewVersion()->isActive() == false && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QWidget* module = TMdiHost::ShowMdiChildForm(QStringLiteral("ClosingProbeForm"));
        ASSERT_NE(module, nullptr);
        auto* frame = module->findChild<ClosingProbeFrame*>();
        ASSERT_NE(frame, nullptr);
        const int column = frame->DataSource1->ColumnOfField(QStringLiteral("WaybillNo"));
        ASSERT_GE(column, 0);
        fieldName = frame->DataSource1->ColumnField(column).FieldName;
        QHeaderView* header = frame->Grid1->horizontalHeader();
        // 40 pixels more than the present width, so the layout really changes and the value found
        // in the file can only come from this resize.
        width = header->sectionSize(column) + 40;
        header->resizeSection(column, width);
        form.close();
        // Taken after close() and before the window is destroyed; the difference checked below is
        // therefore what the destruction itself writes.
        replacedBeforeClosing = replacements.Count();
    }
    ASSERT_TRUE(g_layoutSave.saved) << "the grid saved its layout";
    EXPECT_TRUE(g_layoutSave.optionsExist && g_layoutSave.databaseExists && g_layoutSave.appExists)
        << "the process-wide objects still existed";
    // The file still has the count of the first run while the grid saves; this run's 2 comes
    // later.
    EXPECT_EQ(g_layoutSave.launchCountInFile, "1") << "the layout was saved before the options";
    const TMemIniFile ini = options();
    EXPECT_EQ(ini.ReadString("ClosingProbe.Grid1.ColumnWidths", fieldName), QString::number(width));
    EXPECT_EQ(ini.ReadString("Main-005", "LaunchCount"), "2");
    EXPECT_EQ(replacements.Count() - replacedBeforeClosing, 1)
        << "the grid's layout, the window's place and the run count reach the file in one replacement";
}

TEST_F(MainFormRun, TheWindowAsksItsServicesAtTheirMomentsAndIsTheCurrentShellWhileItExists)
{
    TRecordingServices services;
    // No window exists yet, so there is no current shell; the same must hold again once the window
    // is gone.
    EXPECT_EQ(TShellInterface::Current(), nullptr);
    {
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        TMainForm form(&services);
        ASSERT_TRUE(form.IsStartupSuccess);
        EXPECT_EQ(TShellInterface::Current(), &form);
        form.show();
        // The update check comes once, 2 seconds after the first activation.
        QTRY_COMPARE_WITH_TIMEOUT(services.UpdateChecks, 1, 20000);
        // 7 and 17 lie just outside the backup hours 8 and 16, so only two of the four may reach
        // the services.
        for (int hour : {7, 8, 16, 17})
            Q_EMIT form.RightTimer1()->OnRightTimer(&form, QDateTime(QDate(2024, 5, 6), QTime(hour, 0)));
        EXPECT_EQ(services.TimedBackups, QList<QDateTime>({QDateTime(QDate(2024, 5, 6), QTime(8, 0)),
                                                          QDateTime(QDate(2024, 5, 6), QTime(16, 0))}));
        EXPECT_TRUE(form.UpdateNow());
        EXPECT_EQ(services.UpdatesAsked, 1);
        // With updating switched off UpdateNow returns false, and the number of updates asked
        // stays at 1.
        services.Updatable = false;
        EXPECT_FALSE(form.UpdateNow()) << "no update code, nothing asked";
        EXPECT_EQ(services.UpdatesAsked, 1);
        // None before closing and one after it, so the closing itself asks for the backup, once.
        EXPECT_EQ(services.ClosingBackups, 0);
        form.close();
        EXPECT_EQ(services.ClosingBackups, 1);
    }
    EXPECT_EQ(TShellInterface::Current(), nullptr);
    // The check is not repeated later in the window's life or at its end.
    EXPECT_EQ(services.UpdateChecks, 1);
}

TEST_F(MainFormRun, ReadOnlyProgramFolderEndsTheStart)
{
    // A folder below a regular file can be made by no one, root included;
    // a folder without write rights stops every other user.
    QFile plain(home.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QStringList folders{home.filePath("plain/WxExpress")};
    // Root may write regardless of the folder's rights, so for root this case would not fail and
    // is left out.
    if (::geteuid() != 0)
        folders << home.path();
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const bool locked = folder == home.path();
        // Reading and entering stay allowed; only making files is stopped.
        if (locked)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        TApp::SetHomeDir(folder);
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        // Compared after the start to show that a new box appeared.
        const QString before = TProcedure::LastText();
        {
            TMainForm form;
            EXPECT_FALSE(form.IsStartupSuccess);
        }
        EXPECT_NE(TProcedure::LastText(), before) << "the failure was shown";
        EXPECT_TRUE(TProcedure::LastText().contains("mini005.fdb")) << TProcedure::LastText().toStdString();
        // The rights come back so that the temporary folder can be removed at the end.
        if (locked)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile reread(home.filePath("plain"));
    ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
    EXPECT_TRUE(reread.readAll().isEmpty()) << "the file in the way is left alone";
}

// A database that cannot be opened ends the start with a box that says why
// and what to do, and with a non-zero exit code: the window used to vanish
// without a word and the process said it had succeeded.
TEST_F(MainFormRun, ADatabaseThatCannotBeOpenedIsShownAndFailsTheStart)
{
    // One way for the database to be unusable, with a piece of text that the box must contain for
    // it.
    struct Case
    {
        const char* name;
        QString server;   // empty: the local file, damaged
        QString expected; // in the box
    };
    const QList<Case> cases{
        {"damaged file", {}, QStringLiteral("wxexpress restore")},
        {"server down", QStringLiteral("127.0.0.1/1:/srv/none.fdb"), QStringLiteral("数据库服务器")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so the damaged file of the first cannot reach the second.
        QTemporaryDir folder;
        TApp::SetHomeDir(folder.path());
        if (c.server.isEmpty()) {
            QFile fdb(folder.filePath("mini005.fdb"));
            ASSERT_TRUE(fdb.open(QIODevice::WriteOnly));
            // The file exists but holds 65536 letters, so the start meets an unreadable database
            // rather than a missing one that it would create.
            fdb.write(QByteArray(65536, 'x'));
        }
        // The empty server of the first case leaves the local file in use.
        TDatabaseLocation::SetServerOverride(c.server);
        // The window lets go of the configuration when it goes.
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        const QString before = TProcedure::LastText();
        {
            TMainForm form;
            EXPECT_FALSE(form.IsStartupSuccess);
            // Besides the flag, the window must give the exit code for the failed start.
            EXPECT_EQ(form.StartFailureExitCode, 1);
        }
        // Taken back before the next ASSERT, which leaves the test at once on failure and would
        // carry the override into later tests.
        TDatabaseLocation::SetServerOverride({});
        ASSERT_NE(TProcedure::LastText(), before) << "the failure was shown";
        EXPECT_TRUE(TProcedure::LastText().contains(c.expected)) << TProcedure::LastText().toStdString();
        EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("数据库无法打开"));
    }
}

/*
 * Drives TOptions through load, change and save cycles on an INI file in a temporary folder, then
 * inspects the result as raw bytes, through TIniFile or TMemIniFile, or by loading a second
 * TOptions. The number given to the constructor becomes a three-digit suffix on the main and
 * window position sections, while the backup section is shared between numbers. Time comes from
 * TClock, a global that tests fix before loading because a missing install time is filled from it.
 * The rectangle and launch counter tests work on values in memory and need no file.
 */
#include "settings/Clock.h"
#include "settings/DayCount.h"
#include "settings/IniFile.h"
#include "settings/MemIniFile.h"
#include "settings/Options.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/FileBytes.h"
#include "support/FileReplacements.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own empty folder,
// which QTemporaryDir deletes when the fixture is destroyed.
class OptionsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use a
    // folder that could not be created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The fixed time is global and would otherwise leak into the next test. TearDown also runs
    // after a failed ASSERT in the body.
    void TearDown() override { TClock::Reset(); }

    QString iniPath() const { return m_dir.filePath("Options.ini"); }
    // Reads the file afresh on each call. A TMemIniFile taken before a save does not show what
    // that save wrote.
    TMemIniFile fileContent() const { return TMemIniFile::FromBytes(fileBytes(iniPath())); }

    QTemporaryDir m_dir;
};

TEST_F(OptionsTest, FirstRunAfterANormalExit)
{
    // The 250 ms here and the 4 ms below are deliberate detail: both times must come back from the
    // file exact to the millisecond.
    const QDateTime start(QDate(2024, 5, 6), QTime(8, 30, 15, 250));
    const QDateTime end(QDate(2024, 5, 6), QTime(17, 2, 3, 4));
    TClock::SetFixed(start);

    TOptions options(5);
    options.LoadFromIni(iniPath());
    // Loading from a missing path fills in defaults without creating the file; it first appears
    // with SaveToIni.
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_EQ(options.Main->InstallDateTime, start);
    // A zero date-time stands for "not terminated yet", unlike the install time, which falls back
    // to the clock.
    EXPECT_TRUE(wx::isZeroDateTime(options.Main->TerminatedDateTime));
    EXPECT_EQ(options.Main->LaunchCount, 0);
    EXPECT_EQ(options.Main->LastModuleID, 0);
    EXPECT_FALSE(options.MainFormPosition->IsMaximized);
    EXPECT_EQ(options.MainFormPosition->NormalWect, TWect{});
    EXPECT_FALSE(options.DatabaseBackup->TimerBackupUsed);
    EXPECT_TRUE(options.DatabaseBackup->TimerBackupDisk1.isEmpty());

    // What the main window does on its way out.
    TClock::SetFixed(end);
    options.Main->LastModuleID = 1;
    // With the flag false both the state and the rectangle are recorded. QRect takes x, y, width
    // and height, so Left becomes 40 and Top 30.
    options.MainFormPosition->SaveMainFormSize(QRect(40, 30, 1200, 680), false);
    options.Main->TerminatedDateTime = TClock::Now();
    options.Main->LaunchCount += 1;
    ASSERT_TRUE(options.SaveToIni(iniPath()));

    const TMemIniFile ini = fileContent();
    // DatabaseBackup is missing from the list because its values are still at their defaults, and
    // such values are not written.
    EXPECT_EQ(ini.SectionNames(), (QStringList{"Main-005", "MainFormPosition-005"}));
    const QStringList mainKeys{"InstallDateTime", "TerminatedDateTime", "LaunchCount", "LastModuleID"};
    // ReadSection returns the key names in file order, so this also pins the order in which a new
    // section is written.
    EXPECT_EQ(TIniFile(iniPath()).ReadSection("Main-005"), mainKeys);
    EXPECT_EQ(ini.ReadString("Main-005", "LaunchCount"), "1");
    EXPECT_EQ(ini.ReadString("Main-005", "LastModuleID"), "1");
    // Times are stored as a fractional day count. Comparing after the conversion back avoids
    // depending on the digits of the text.
    EXPECT_EQ(wx::fromDayCount(ini.ReadString("Main-005", "InstallDateTime").toDouble()), start);
    EXPECT_EQ(wx::fromDayCount(ini.ReadString("Main-005", "TerminatedDateTime").toDouble()), end);
    EXPECT_EQ(TIniFile(iniPath()).ReadSectionValues("MainFormPosition-005"),
              (QStringList{"IsMaximized=0", "NormalWect_Left=40", "NormalWect_Top=30", "NormalWect_Width=1200",
                           "NormalWect_Height=680"}));

    // The second run finds what the first one left.
    TClock::SetFixed(QDateTime(QDate(2024, 5, 7), QTime(9, 0)));
    // A separate object proves the values come from the file. The clock has moved to the next day,
    // yet InstallDateTime must stay at the first start.
    TOptions next(5);
    next.LoadFromIni(iniPath());
    EXPECT_EQ(next.Main->InstallDateTime, start);
    EXPECT_EQ(next.Main->TerminatedDateTime, end);
    EXPECT_EQ(next.Main->LaunchCount, 1);
    EXPECT_EQ(next.Main->LastModuleID, 1);
    EXPECT_EQ(next.MainFormPosition->NormalWect, (TWect{40, 30, 1200, 680}));
}

TEST_F(OptionsTest, ExitWhileMaximisedKeepsTheLastNormalRectangle)
{
    TOptions options(5);
    options.LoadFromIni(iniPath());
    auto* position = options.MainFormPosition;
    position->SaveMainFormSize(QRect(10, 20, 900, 600), false);
    // With the flag true only the state changes. The 1920 by 1040 rectangle is dropped, so the
    // window can later return to 900 by 600 at (10, 20).
    position->SaveMainFormSize(QRect(0, 0, 1920, 1040), true);
    EXPECT_TRUE(position->IsMaximized);
    EXPECT_EQ(position->NormalWect, (TWect{10, 20, 900, 600}));
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    EXPECT_EQ(fileContent().ReadString("MainFormPosition-005", "IsMaximized"), "1");

    TOptions next(5);
    next.LoadFromIni(iniPath());
    EXPECT_TRUE(next.MainFormPosition->IsMaximized);
    EXPECT_EQ(next.MainFormPosition->NormalWect, (TWect{10, 20, 900, 600}));

    // Restored to normal again: the state and the new rectangle are recorded.
    next.MainFormPosition->SaveMainFormSize(QRect(5, 6, 700, 500), false);
    // Saves over the file of the first run, so the old "1" and the old width of 900 have to be
    // replaced.
    ASSERT_TRUE(next.SaveToIni(iniPath()));
    EXPECT_EQ(fileContent().ReadString("MainFormPosition-005", "IsMaximized"), "0");
    EXPECT_EQ(fileContent().ReadString("MainFormPosition-005", "NormalWect_Width"), "700");
}

// Checks which saved rectangles may be used again: both sides at least 400, and no edge outside
// the work area. Touching the edge is allowed. When a rectangle is refused the result is an empty
// optional, not a clipped or moved rectangle.
TEST(OptionsRestorableRect, OnlyARectangleInsideTheWorkAreaAndAtLeast400Square)
{
    struct Case
    {
        const char* name;
        TWect wect;
        bool restorable;
    };
    const QSize workArea(1366, 728);
    // The edge rows miss by one pixel: 600 + 767 = 1367 against a width of 1366, and 200 + 529 =
    // 729 against a height of 728. In the last row Left + Width is 4294966000, which wrapped to 32
    // bits would be -1296 and look as if it fitted.
    const Case cases[] = {
        {"inside", {10, 20, 800, 600}, true},
        {"exactly the work area", {0, 0, 1366, 728}, true},
        {"400 by 400", {0, 0, 400, 400}, true},
        {"width 399", {0, 0, 399, 600}, false},
        {"height 399", {0, 0, 600, 399}, false},
        {"right edge beyond the work area", {600, 0, 767, 600}, false},
        {"bottom edge beyond the work area", {0, 200, 800, 529}, false},
        {"saved on a larger screen", {100, 100, 1900, 1000}, false},
        {"negative left", {-1, 0, 800, 600}, false},
        {"negative top", {0, -8, 800, 600}, false},
        {"never saved", {0, 0, 0, 0}, false},
        {"huge values do not overflow", {2147483000, 0, 2147483000, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rect = TOptions_MainFormPosition::RestorableRect(c.wect, QRect(QPoint(0, 0), workArea));
        // Has to be an ASSERT on both outcomes, because the comparison below runs only when a
        // rectangle was returned.
        ASSERT_EQ(rect.has_value(), c.restorable);
        if (rect) {
            EXPECT_EQ(*rect, QRect(c.wect.Left, c.wect.Top, c.wect.Width, c.wect.Height));
        }
    }
}

// Repeats the check with work areas that do not start at (0, 0). Saved rectangles are in screen
// coordinates, so the area's own origin counts in the limits and is neither added to nor
// subtracted from the result.
TEST(OptionsRestorableRect, WorkAreaBelowATopPanelKeepsTheSavedScreenRectangle)
{
    struct Case
    {
        const char* name;
        QRect workArea;
        TWect wect;
        bool restorable;
    };
    // For the top panel the allowed vertical range is 40 to 600. A height of 501 from 100 ends at
    // 601 and is refused, while 480 from 100 ends at 580 and passes. On the second screen the
    // horizontal range is 1920 to 3200, so a Left of 10 is refused.
    const Case cases[] = {
        {"below a top panel", QRect(0, 40, 1024, 560), {0, 40, 1024, 560}, true},
        {"inside, away from the edges", QRect(0, 40, 1024, 560), {12, 100, 800, 480}, true},
        {"over the top panel", QRect(0, 40, 1024, 560), {0, 20, 800, 500}, false},
        {"bottom beyond the work area", QRect(0, 40, 1024, 560), {0, 100, 800, 501}, false},
        {"beside a left panel", QRect(64, 0, 1216, 800), {64, 0, 1216, 800}, true},
        {"over the left panel", QRect(64, 0, 1216, 800), {0, 0, 800, 600}, false},
        {"second screen to the right", QRect(1920, 0, 1280, 1024), {2000, 10, 800, 600}, true},
        {"first screen's place on the second", QRect(1920, 0, 1280, 1024), {10, 10, 800, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rect = TOptions_MainFormPosition::RestorableRect(c.wect, c.workArea);
        ASSERT_EQ(rect.has_value(), c.restorable);
        if (rect) {
            EXPECT_EQ(*rect, QRect(c.wect.Left, c.wect.Top, c.wect.Width, c.wect.Height)) << "exactly as saved";
        }
    }
}

// Backup values equal to their defaults are removed from the file on save, and the others are
// written. A key that is absent therefore reads back as its default.
TEST_F(OptionsTest, BackupDefaultsLeaveNoKeysAndOtherValuesRoundTrip)
{
    // The file starts with non-default values so that the later save has keys to remove, not
    // merely keys to leave out.
    writeBytes(iniPath(), "[DatabaseBackup]\nTimerBackupUsed=1\nTimerBackupDisk1=/media/a\n"
                          "ExitingBackupUsed=1\nExitingBackupDisk2=/media/b\n");
    TOptions options(5);
    options.LoadFromIni(iniPath());
    auto* backup = options.DatabaseBackup;
    EXPECT_TRUE(backup->TimerBackupUsed);
    EXPECT_EQ(backup->TimerBackupDisk1, "/media/a");
    EXPECT_TRUE(backup->TimerBackupDisk2.isEmpty());
    EXPECT_TRUE(backup->ExitingBackupUsed);
    EXPECT_EQ(backup->ExitingBackupDisk2, "/media/b");

    *backup = TOptions_DatabaseBackup();
    // The assignment above changed the object that options holds, so this save sees the defaults
    // and must delete the four keys.
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // Looks at the keys only and does not settle whether the section header remains.
    EXPECT_TRUE(TIniFile(iniPath()).ReadSection("DatabaseBackup").isEmpty());

    // The path has characters outside ASCII, so the round trip also covers the encoding used for
    // writing and reading.
    backup->TimerBackupDisk2 = QStringLiteral("/home/用户/备份");
    backup->ExitingBackupUsed = true;
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // Just the two changed values appear, and the disk comes before the flag because of the
    // writing order, not the order of assignment here.
    EXPECT_EQ(TIniFile(iniPath()).ReadSectionValues("DatabaseBackup"),
              (QStringList{QStringLiteral("TimerBackupDisk2=/home/用户/备份"), "ExitingBackupUsed=1"}));
    TOptions next(5);
    next.LoadFromIni(iniPath());
    EXPECT_EQ(next.DatabaseBackup->TimerBackupDisk2, QStringLiteral("/home/用户/备份"));
    EXPECT_TRUE(next.DatabaseBackup->ExitingBackupUsed);
    EXPECT_FALSE(next.DatabaseBackup->TimerBackupUsed);
}

TEST_F(OptionsTest, UpdateSettingsDefaultToTheMakersValuesAndStayOutOfTheFile)
{
    TOptions options(5);
    options.LoadFromIni(iniPath());
    EXPECT_EQ(options.Update->FileStoreUrl, QString());
    EXPECT_EQ(options.Update->ArchivePassword, QStringLiteral("OrchidPlumTea"));
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // Saving unchanged update settings must not create their section, so later loads still take
    // the built-in values.
    EXPECT_FALSE(TIniFile(iniPath()).SectionExists("Update"));

    // Replaces the whole file. The spaces around the first value must be gone after loading.
    writeBytes(iniPath(), "[Update]\nFileStoreUrl= http://127.0.0.1:8765/ \nArchivePassword=ShopSecret\n");
    TOptions shop(5);
    shop.LoadFromIni(iniPath());
    EXPECT_EQ(shop.Update->FileStoreUrl, QStringLiteral("http://127.0.0.1:8765/"));
    EXPECT_EQ(shop.Update->ArchivePassword, QStringLiteral("ShopSecret"));
}

TEST_F(OptionsTest, BackupSectionStaysAbsentWhenNeverSet)
{
    TOptions options(5);
    options.LoadFromIni(iniPath());
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // Checks for the header itself, which is stricter than finding no keys: a file that never had
    // the section must not gain an empty one.
    EXPECT_FALSE(TIniFile(iniPath()).SectionExists("DatabaseBackup"));
}

// Covers the fallbacks for unusable input, which differ by key. A bad or zero install time becomes
// the present time, a bad termination time becomes zero, and a missing main number becomes 0,
// whereas position numbers keep what the object already held.
TEST_F(OptionsTest, ReadingRulesForBadAndMissingValues)
{
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4, 5));
    TClock::SetFixed(now);
    writeBytes(iniPath(), "[Main-005]\n"
                          "InstallDateTime=0\n"
                          "TerminatedDateTime=yesterday\n"
                          "LaunchCount=$1F\n"
                          "[MainFormPosition-005]\n"
                          "IsMaximized=2\n"
                          "NormalWect_Left=abc\n"
                          "NormalWect_Top=0x10\n");
    TOptions options(5);
    // Values left from earlier in the run: the position keys that are not
    // numbers or missing keep them; the main section starts from 0.
    options.Main->LastModuleID = 7;
    options.Main->TerminatedDateTime = now.addDays(-3);
    // Four different numbers make it visible which fields the load replaced and which it left
    // alone.
    options.MainFormPosition->NormalWect = TWect{1, 2, 3, 4};
    options.LoadFromIni(iniPath());
    EXPECT_EQ(options.Main->InstallDateTime, now);
    EXPECT_TRUE(wx::isZeroDateTime(options.Main->TerminatedDateTime));
    // The dollar sign marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(options.Main->LaunchCount, 31);
    EXPECT_EQ(options.Main->LastModuleID, 0);
    // A flag of 2 reads as true, so the value is not limited to 0 and 1.
    EXPECT_TRUE(options.MainFormPosition->IsMaximized);
    // Left keeps 1 because "abc" is no number, Top becomes 16 from 0x10, and the absent width and
    // height keep 3 and 4.
    EXPECT_EQ(options.MainFormPosition->NormalWect, (TWect{1, 16, 3, 4}));
}

TEST_F(OptionsTest, DateTimeKeysThatAreNoDayCountKeepTheCurrentValue)
{
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4, 5));
    TClock::SetFixed(now);
    // These fail in different ways: no number, nothing at all, a number far outside the range of
    // dates, infinity, and a decimal comma where a point is needed.
    const char* bad[] = {"abc", "", "1e300", "inf", "45000,5"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        writeBytes(iniPath(), QByteArray("[Main-005]\nInstallDateTime=") + text + "\n");
        // A new object for each text keeps a value loaded in one round from standing in for the
        // next.
        TOptions options(5);
        options.LoadFromIni(iniPath());
        EXPECT_EQ(options.Main->InstallDateTime, now);
    }
}

// Two numbers share one file. Their main sections are separate, so launch counts do not mix, but a
// backup disk set under one number is seen by the other.
TEST_F(OptionsTest, MiniAppsSharingAFolderKeepTheirSectionsApart)
{
    TClock::SetFixed(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    TOptions first(5);
    first.LoadFromIni(iniPath());
    first.Main->LaunchCount = 3;
    first.DatabaseBackup->TimerBackupDisk1 = QStringLiteral("/mnt/shared");
    ASSERT_TRUE(first.SaveToIni(iniPath()));

    TOptions second(12);
    second.LoadFromIni(iniPath());
    // There is no Main-012 section yet, so the count starts at 0 and not at the 3 saved for number
    // 5.
    EXPECT_EQ(second.Main->LaunchCount, 0);
    EXPECT_EQ(second.DatabaseBackup->TimerBackupDisk1, "/mnt/shared");
    second.Main->LaunchCount = 8;
    ASSERT_TRUE(second.SaveToIni(iniPath()));

    // The second save appends its own sections after those already there and keeps the first ones
    // in place.
    EXPECT_EQ(fileContent().SectionNames(),
              (QStringList{"Main-005", "MainFormPosition-005", "DatabaseBackup", "Main-012", "MainFormPosition-012"}));
    // Loading number 5 again shows that the second save, made from an object that never held the
    // 3, did not overwrite it.
    TOptions again(5);
    again.LoadFromIni(iniPath());
    EXPECT_EQ(again.Main->LaunchCount, 3);
}

// A save edits the existing text instead of rebuilding it. Known keys change where they stand,
// missing keys go to the end of their section before the next header, and comments, unknown keys
// and foreign sections stay as they were.
TEST_F(OptionsTest, SavingKeepsTheFilesOtherLinesInPlace)
{
    // The file has no InstallDateTime, so the load takes this time and the save adds it as a new
    // key.
    TClock::SetFixed(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    writeBytes(iniPath(), "; options of the express tool\r\n"
                          "[Main-005]\r\n"
                          "LaunchCount=4\r\n"
                          "Theme=dark\r\n"
                          "[TrackGrid-005]\r\n"
                          "; column widths\r\n"
                          "Col1=100\r\n"
                          "[MainFormPosition-005]\r\n"
                          "IsMaximized=1\r\n");
    TOptions options(5);
    options.LoadFromIni(iniPath());
    options.Main->LaunchCount += 1;
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // The expected text is made with the same formatter as a saved number, so the byte comparison
    // need not spell out the digits.
    const QByteArray install = TIniFile::FormatFloat(wx::toDayCount(options.Main->InstallDateTime)).toLatin1();
    // Compares raw bytes because a parsed view would hide comments, line order and line ends.
    // Added lines must end in CR LF like the rest of the file, and LaunchCount goes from 4 to 5
    // without moving.
    EXPECT_EQ(fileBytes(iniPath()), "; options of the express tool\r\n"
                                    "[Main-005]\r\n"
                                    "LaunchCount=5\r\n"
                                    "Theme=dark\r\n"
                                    "InstallDateTime=" +
                                        install +
                                        "\r\n"
                                        "TerminatedDateTime=0\r\n"
                                        "LastModuleID=0\r\n"
                                        "[TrackGrid-005]\r\n"
                                        "; column widths\r\n"
                                        "Col1=100\r\n"
                                        "[MainFormPosition-005]\r\n"
                                        "IsMaximized=1\r\n"
                                        "NormalWect_Left=0\r\n"
                                        "NormalWect_Top=0\r\n"
                                        "NormalWect_Width=0\r\n"
                                        "NormalWect_Height=0\r\n");
}

TEST_F(OptionsTest, OtherMiniAppSectionsTouchNothingInThisBuild)
{
    TOptions options(1);
    // The constructor's number decides which tool's options are active: for 1 it is Sum and not
    // SayMoney.
    EXPECT_TRUE(options.Sum->IsActive());
    EXPECT_FALSE(options.SayMoney->IsActive());
    options.LoadFromIni(iniPath());
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // Even the active Sum options add no section of their own; the save writes just the two common
    // ones.
    EXPECT_EQ(fileContent().SectionNames(), (QStringList{"Main-001", "MainFormPosition-001"}));
}

// The counter adds one until it reaches the largest int and then stays there, since going past it
// would overflow a signed value, which is undefined. Negative counts are not reset: -5 becomes -4.
TEST(OptionsMain, CountLaunchStopsAtTheLargestCount)
{
    struct Case
    {
        int before;
        int after;
    };
    const Case cases[] = {{0, 1}, {41, 42}, {-5, -4}, {2147483646, 2147483647}, {2147483647, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Built on its own with just a section name, which shows that counting needs neither a
        // TOptions nor a file.
        TOptions_Main main(QStringLiteral("Main-005"));
        main.LaunchCount = c.before;
        main.CountLaunch();
        EXPECT_EQ(main.LaunchCount, c.after);
    }
}

// Changes in several sections must reach the file in a single replacement. Saving key by key or
// section by section could leave a mixture of old and new values if the process died midway.
TEST_F(OptionsTest, SavingReplacesTheFileOnceWithEveryKeyChanged)
{
    // A kill during the save leaves either the old keys or the new ones.
    writeBytes(iniPath(), "[Main-005]\nLaunchCount=2147483647\nLastModuleID=3\n"
                          "[MainFormPosition-005]\nIsMaximized=0\nNormalWect_Left=10\nNormalWect_Top=20\n"
                          "NormalWect_Width=800\nNormalWect_Height=600\n");
    TOptions options(5);
    options.LoadFromIni(iniPath());
    EXPECT_EQ(options.Main->LaunchCount, 2147483647);
    options.Main->CountLaunch();
    options.Main->LastModuleID = 4;
    options.MainFormPosition->SaveMainFormSize(QRect(30, 40, 900, 700), false);
    // Adds a section the file did not have, so the single replacement has to cover new sections as
    // well as changed keys.
    options.DatabaseBackup->ExitingBackupUsed = true;
    // Created after the setup write and the load, right before the save, so that the count covers
    // the save alone.
    TFileReplacements replacements(iniPath());
    ASSERT_TRUE(replacements.IsWatching());
    ASSERT_TRUE(options.SaveToIni(iniPath()));
    // Exactly one is required: 0 would mean the file was not replaced, and 2 or more would mean it
    // passed through an intermediate state.
    EXPECT_EQ(replacements.Count(), 1);
    const TMemIniFile ini = fileContent();
    // The count was already at its maximum, so CountLaunch left it there and the same number is
    // written back.
    EXPECT_EQ(ini.ReadString("Main-005", "LaunchCount"), "2147483647");
    EXPECT_EQ(ini.ReadString("Main-005", "LastModuleID"), "4");
    EXPECT_EQ(ini.ReadString("MainFormPosition-005", "NormalWect_Left"), "30");
    EXPECT_EQ(ini.ReadString("MainFormPosition-005", "NormalWect_Height"), "700");
    EXPECT_EQ(ini.ReadString("DatabaseBackup", "ExitingBackupUsed"), "1");
}

// When the existing file is not text, loading falls back to defaults and saving refuses to replace
// it, returning false and leaving the bytes as they were.
TEST_F(OptionsTest, FileThatIsNoTextGivesDefaultsAndIsNeverWritten)
{
    // The length is given explicitly because the data contains zero bytes; without it QByteArray
    // would stop at the first one, after 7 of the 28 bytes.
    const QByteArray picture("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0,", 28);
    writeBytes(iniPath(), picture);
    QStringList reports;
    // The sink is global and captures the local list by reference, so it must be removed before
    // this test returns.
    TIniFile::SetWriteFailureSink([&](const QString&, const QString& reason) { reports << reason; });
    TOptions options(5);
    options.LoadFromIni(iniPath());
    EXPECT_EQ(options.Main->LaunchCount, 0);
    EXPECT_EQ(options.MainFormPosition->NormalWect, TWect{});
    options.Main->CountLaunch();
    // Two attempts in a row, to show that each one fails while the sink hears of the failure only
    // once.
    EXPECT_FALSE(options.SaveToIni(iniPath()));
    EXPECT_FALSE(options.SaveToIni(iniPath()));
    // The checks since the sink was set are EXPECTs, which carry on after a failure, so this line
    // is reached and no reference to the list remains.
    TIniFile::SetWriteFailureSink({});
    EXPECT_EQ(fileBytes(iniPath()), picture);
    EXPECT_EQ(reports.size(), 1) << reports.join("; ").toStdString();
}

} // namespace

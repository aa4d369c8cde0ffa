/*
 * Checks that a key detector tells a scanner's burst from a person's typing by the time between
 * presses, the length and the closing Enter. scannerTypes() builds a timed key sequence, feed()
 * plays it into FeedPress(), and the tests compare the number that comes back with the expected
 * one. Times are part of the data, so nothing here waits. The last test sets the gap through the
 * options file instead.
 */
#include "miniapps/wxexpress/logic/ScanDetector.h"

#include "core/App.h"
#include "settings/IniFile.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Key sequences as keyboard-wedge scanners and people send them: every press
// with its time stamp, modifiers as keys of their own.
namespace {

// The fields stand in the order of FeedPress()'s arguments, and the brace lists below rely on it.
// Times are milliseconds on a made-up clock.
struct Press
{
    int key;
    QString text;
    int modifiers;
    unsigned long at;
};

// A scanner typing `number` `gapMs` apart, Shift around each capital as an X
// keyboard sends it (with `shiftGapMs` between the Shift and the letter),
// then Enter.
std::vector<Press> scannerTypes(const QString& number, unsigned long gapMs, unsigned long shiftGapMs = 2,
                                unsigned long start = 10000)
{
    std::vector<Press> presses;
    unsigned long clock = start;
    for (const QChar c : number) {
        // The gap is added before each character, so a capital costs gapMs plus shiftGapMs. With
        // gaps of 10 and 2 from 10000, "SF1" gives Shift 10010, S 10012, Shift 10022, F 10024 and
        // 1 at 10034.
        clock += gapMs;
        if (c.isUpper()) {
            presses.push_back({Qt::Key_Shift, QString(), Qt::ShiftModifier, clock});
            clock += shiftGapMs;
            presses.push_back({c.unicode(), QString(c), Qt::ShiftModifier, clock});
        } else {
            presses.push_back({c.toUpper().unicode(), QString(c), Qt::NoModifier, clock});
        }
    }
    presses.push_back({Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, clock + gapMs});
    return presses;
}

// Returns the last scan of the sequence, or nothing if no press completed one. The detector keeps
// its state between presses, so the tests hand in a new one for each sequence.
std::optional<QString> feed(TScanDetector& detector, const std::vector<Press>& presses)
{
    std::optional<QString> scanned;
    for (const Press& p : presses) {
        if (const auto s = detector.FeedPress(p.key, p.text, p.modifiers, p.at))
            scanned = s;
    }
    return scanned;
}

} // namespace

TEST(ScanDetector, ScannerSpeedModifiersAndLengthMakeAScan)
{
    struct Case
    {
        const char* name;
        QString number;
        unsigned long gapMs;
        unsigned long shiftGapMs;
        std::optional<QString> scanned;
    };
    // Length and gap are tried at their edges: five characters at 10 ms are no scan while six are,
    // and a gap of exactly 80 ms still counts.
    const Case cases[] = {
        {"capitals with Shift, USB speed", "SF1234567890123", 5, 1, QString("SF1234567890123")},
        {"capitals with Shift, 30 ms", "SF1234567890123", 30, 15, QString("SF1234567890123")},
        {"lower case", "sf1234567890123", 10, 0, QString("sf1234567890123")},
        {"at the default gap", "SF1234567890123", 80, 0, QString("SF1234567890123")},
        {"a person's pace", "SF1234567890123", 150, 20, std::nullopt},
        {"too short", "12345", 10, 0, std::nullopt},
        {"shortest scan", "DP9988", 10, 0, QString("DP9988")},
        {"all capitals", "ABCDEFGH", 20, 10, QString("ABCDEFGH")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScanDetector detector;
        EXPECT_EQ(feed(detector, scannerTypes(c.number, c.gapMs, c.shiftGapMs)), c.scanned);
    }
}

TEST(ScanDetector, ModifiersKeepAScanAndOtherKeysOrAPauseBreakIt)
{
    // A scan with something put in after its sixth press (index 8: after
    // "SF" with their Shifts, and "1234").
    struct Case
    {
        const char* name;
        std::vector<Press> inserted;
        bool scanned;
    };
    const Case cases[] = {
        {"Caps Lock", {{Qt::Key_CapsLock, QString(), Qt::NoModifier, 0}}, true},
        {"Num Lock", {{Qt::Key_NumLock, QString(), Qt::NoModifier, 0}}, true},
        {"AltGr", {{Qt::Key_AltGr, QString(), Qt::GroupSwitchModifier, 0}}, true},
        {"a second Shift", {{Qt::Key_Shift, QString(), Qt::ShiftModifier, 0}}, true},
        {"F5", {{Qt::Key_F5, QString(), Qt::NoModifier, 0}}, false},
        {"Escape", {{Qt::Key_Escape, QString(QChar(27)), Qt::NoModifier, 0}}, false},
        {"an arrow", {{Qt::Key_Down, QString(), Qt::NoModifier, 0}}, false},
        {"Ctrl+C", {{Qt::Key_C, QString(QChar(3)), Qt::ControlModifier, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Press> presses = scannerTypes("SF1234567890123", 10);
        // Index 7 is the "4" at 10064 and the "5" follows at 10074, so the inserted key gets 10065
        // in place of its zero. Time keeps running forward and no gap grows, which leaves the key
        // itself as the one possible cause of a break.
        unsigned long at = presses.at(7).at + 1;
        std::vector<Press> inserted = c.inserted;
        for (Press& p : inserted)
            p.at = at++;
        presses.insert(presses.begin() + 8, inserted.begin(), inserted.end());
        TScanDetector detector;
        const auto scanned = feed(detector, presses);
        if (c.scanned) {
            EXPECT_EQ(scanned, QString("SF1234567890123"));
        } else {
            // What comes after the break (567890123) is a scan of its own.
            EXPECT_EQ(scanned, QString("567890123"));
        }
    }

    // A pause starts over with what follows it; a Shift pressed after the
    // pause does not revive what came before.
    TScanDetector detector;
    // Only 10 ms lie between the Shift at 500 and the first 7, but 500 ms between X and that
    // Shift. Were the Shift to bridge the pause, the result would be X777777.
    detector.FeedPress('X', "X", Qt::ShiftModifier, 0);
    detector.FeedPress(Qt::Key_Shift, QString(), Qt::ShiftModifier, 500);
    for (unsigned long t = 510; t < 570; t += 10)
        detector.FeedPress('7', "7", Qt::NoModifier, t);
    EXPECT_EQ(detector.FeedPress(Qt::Key_Return, "\r", Qt::NoModifier, 570), QString("777777"));

    // A click (Reset) between the keys breaks the scan.
    detector.FeedPress('1', "1", Qt::NoModifier, 1000);
    detector.FeedPress('2', "2", Qt::NoModifier, 1010);
    detector.Reset();
    // Four presses follow the Reset, too few for a scan. Without it the six keys would be read as
    // 123333 and pass.
    for (unsigned long t = 1020; t < 1060; t += 10)
        detector.FeedPress('3', "3", Qt::NoModifier, t);
    EXPECT_EQ(detector.FeedPress(Qt::Key_Return, "\r", Qt::NoModifier, 1060), std::nullopt);

    // A late Enter ends nothing.
    for (unsigned long t = 2000; t < 2100; t += 10)
        detector.FeedPress('4', "4", Qt::NoModifier, t);
    EXPECT_EQ(detector.FeedPress(Qt::Key_Return, "\r", Qt::NoModifier, 2300), std::nullopt);
}

TEST(ScanDetector, TheGapIsASettingKeptWithinBounds)
{
    // A slow Bluetooth scanner at 120 ms needs a larger gap.
    TScanDetector slow(150);
    EXPECT_EQ(feed(slow, scannerTypes("SF1234567890123", 120)), QString("SF1234567890123"));
    TScanDetector standard;
    EXPECT_EQ(standard.MaxGapMs(), TScanDetector::DefaultMaxGapMs);
    EXPECT_EQ(feed(standard, scannerTypes("SF1234567890123", 120)), std::nullopt);

    EXPECT_EQ(TScanDetector::ClampMaxGap(0), TScanDetector::MinMaxGapMs);
    EXPECT_EQ(TScanDetector::ClampMaxGap(-5), TScanDetector::MinMaxGapMs);
    EXPECT_EQ(TScanDetector::ClampMaxGap(100000), TScanDetector::MaxMaxGapMs);
    EXPECT_EQ(TScanDetector::ClampMaxGap(45), 45);
}

TEST(ScanDetector, TheGapComesFromOptionsIni)
{
    QTemporaryDir home;
    TApp::SetHomeDir(home.path());
    EXPECT_EQ(TScanDetector::MaxGapFromOptions(), TScanDetector::DefaultMaxGapMs);
    TIniFile ini(TApp::OptionsIniFilePath());
    ASSERT_TRUE(ini.WriteInteger("Scanner", "KeyGapMs", 150));
    EXPECT_EQ(TScanDetector::MaxGapFromOptions(), 150);
    // A value that is no number falls back to the default, whereas a number that is too small is
    // raised to the lower bound.
    ASSERT_TRUE(ini.WriteString("Scanner", "KeyGapMs", "fast"));
    EXPECT_EQ(TScanDetector::MaxGapFromOptions(), TScanDetector::DefaultMaxGapMs);
    ASSERT_TRUE(ini.WriteInteger("Scanner", "KeyGapMs", 5));
    EXPECT_EQ(TScanDetector::MaxGapFromOptions(), TScanDetector::MinMaxGapMs);
    // The home directory is shared by the whole process, so it must not keep pointing at a folder
    // that is deleted when home goes out of scope.
    TApp::SetHomeDir(QString());
}

/*
 * Tests the INI file classes against real files in temporary folders, mostly by comparing the
 * bytes on disk before and after an operation. Keys and sections are found without regard to case,
 * repeated sections act as one, and a write changes just the lines it concerns, keeping encoding,
 * line ends and comments. A write that cannot be done leaves the old file whole and is told to a
 * static sink, which tests set and clear again. A batch gathers the writes to one file, visible to
 * readers at once, and replaces the file a single time on commit.
 */
#include "settings/DayCount.h"
#include "settings/IniFile.h"
#include "settings/MemIniFile.h"
#include "settings/xIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "support/FileBytes.h"
#include "support/FileReplacements.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so each gets an empty folder of its own, which
// QTemporaryDir removes with its contents afterwards.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name = QStringLiteral("Options.ini")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// One value as it stands behind the "=" and the integer it has to give.
struct IntegerCase
{
    const char* text;
    int expected; // 99 is the default the test reads with
};

// A sign may come before decimal or hexadecimal digits, the latter marked by 0x or $: "-$10" is
// -16. Hexadecimal fills 32 bits, so $FFFFFFFF is -1, while $100000000 needs a 33rd bit and gives
// the default. A decimal one above the maximum gives the default too and does not wrap round.
// Anything behind the digits spoils the whole value: "12abc" is not 12.
const IntegerCase kIntegerCases[] = {
    {"42", 42},
    {"-7", -7},
    {"+8", 8},
    {"0x1F", 31},
    {"0X1f", 31},
    {"$ff", 255},
    {"-$10", -16},
    {"$FFFFFFFF", -1},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", 99},
    {"$100000000", 99},
    {"12abc", 99},
    {"abc", 99},
    {"0x", 99},
    {"$", 99},
    {"1.5", 99},
    {"", 99},
    {"1 2", 99},
    {"\xef\xbc\x91", 99}, // full-width digit one
};

TEST_F(IniFileTest, IntegersReadDecimalAndHexAndFallBackToTheDefault)
{
    // The values go into one file as K0, K1 and so on, so that the index leads back to the row of
    // the table.
    QByteArray text = "[S]\n";
    for (int i = 0; i < int(std::size(kIntegerCases)); ++i)
        text += "K" + QByteArray::number(i) + "=" + kIntegerCases[i].text + "\n";
    // A line without "=" has a name but no value, which reads as the default, like a missing key.
    text += "NoValue\n";
    writeBytes(path(), text);
    TIniFile ini(path());
    for (int i = 0; i < int(std::size(kIntegerCases)); ++i) {
        SCOPED_TRACE(kIntegerCases[i].text);
        EXPECT_EQ(ini.ReadInteger("S", "K" + QString::number(i), 99), kIntegerCases[i].expected);
    }
    EXPECT_EQ(ini.ReadInteger("S", "NoValue", 99), 99);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 99), 99);
    EXPECT_EQ(ini.ReadInteger("Other", "K0", 99), 99);

    ASSERT_TRUE(ini.WriteInteger("S", "Written", -12345));
    // The bytes go through the other parser, so the check of the write does not depend on TIniFile
    // reading back its own output.
    EXPECT_EQ(TMemIniFile::FromBytes(fileBytes(path())).ReadString("S", "Written"), "-12345");
}

TEST_F(IniFileTest, BooleansAreAnyNonZeroIntegerAndWrittenAsOneOrZero)
{
    struct Case
    {
        const char* text; // nullptr: key missing
        bool defaultValue;
        bool expected;
    };
    // A boolean is read by the integer rules, hexadecimal included. Words such as "True" and "yes"
    // are no integers and give the default: "True" with false as its default reads as false.
    const Case cases[] = {
        {"1", false, true},  {"0", true, false},    {"2", false, true},      {"-1", false, true},
        {"$0", true, false}, {"0x10", false, true}, {"True", false, false},  {"yes", true, true},
        {"", true, true},    {nullptr, true, true}, {nullptr, false, false},
    };
    QByteArray text = "[S]\n";
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // A row without text writes no line, but the numbering goes on, so its key is missing when
        // it is asked for.
        if (cases[i].text)
            text += "B" + QByteArray::number(i) + "=" + cases[i].text + "\n";
    }
    writeBytes(path(), text);
    TIniFile ini(path());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text ? cases[i].text : "(missing)");
        EXPECT_EQ(ini.ReadBool("S", "B" + QString::number(i), cases[i].defaultValue), cases[i].expected);
    }

    ASSERT_TRUE(ini.WriteBool("W", "On", true));
    ASSERT_TRUE(ini.WriteBool("W", "Off", false));
    // The old text is unchanged in front, and the new section follows it without an empty line
    // between.
    EXPECT_EQ(fileBytes(path()), text + "[W]\nOn=1\nOff=0\n");
}

TEST_F(IniFileTest, DayCountsRoundTripWithTheTimeOfDayWhateverTheLocale)
{
    const QLocale saved;
    // German writes a decimal comma, which would break the file if numbers were formatted by the
    // locale. The default locale belongs to the whole process, hence the restoring at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Moments one millisecond from midnight, where rounding could move the value into the
    // neighbouring day, and dates far apart.
    const QDateTime moments[] = {
        QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30, 123)),
        QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 1)),
        QDateTime(QDate(1899, 12, 30), QTime(6, 0)),
        QDateTime(QDate(1850, 6, 1), QTime(18, 0)),
        wx::zeroDateTime(),
    };
    TIniFile ini(path());
    for (const QDateTime& moment : moments) {
        SCOPED_TRACE(moment.toString(Qt::ISODateWithMs).toStdString());
        ASSERT_TRUE(ini.WriteFloat("D", "When", wx::toDayCount(moment)));
        const QString written = *ini.ReadValue("D", "When");
        EXPECT_FALSE(written.contains(QLatin1Char(','))) << written.toStdString();
        // Five digits before the point leave ten behind it. The last of them is worth about 0.009
        // ms, so the millisecond survives the way through the text.
        EXPECT_EQ(wx::fromDayCount(ini.ReadFloat("D", "When", -1)), moment);
    }
    // Written with no more digits than needed: a half gives ".5" and no trailing zeros.
    ASSERT_TRUE(ini.WriteFloat("D", "Half", 45366.5));
    EXPECT_EQ(ini.ReadString("D", "Half", {}), "45366.5");
    // Fifteen significant digits: the sixteenth is rounded away.
    ASSERT_TRUE(ini.WriteFloat("D", "Long", 45366.123456789876));
    EXPECT_EQ(ini.ReadString("D", "Long", {}), "45366.1234567899");
    QLocale::setDefault(saved);
}

TEST_F(IniFileTest, FloatsThatAreNotNumbersGiveTheDefault)
{
    // A decimal comma, "inf" and "nan" are refused, even though C's number parsing takes the last
    // two. Blanks around the number and an exponent are allowed: -3e2 is -300.
    writeBytes(path(), "[D]\nA=45366,5\nB=abc\nC=inf\nD=nan\nE=\nF= 1.25 \nG=-3e2\n");
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadFloat("D", "A", -1), -1);
    EXPECT_EQ(ini.ReadFloat("D", "B", -1), -1);
    EXPECT_EQ(ini.ReadFloat("D", "C", -1), -1);
    EXPECT_EQ(ini.ReadFloat("D", "D", -1), -1);
    EXPECT_EQ(ini.ReadFloat("D", "E", -1), -1);
    EXPECT_EQ(ini.ReadFloat("D", "F", -1), 1.25);
    EXPECT_EQ(ini.ReadFloat("D", "G", -1), -300);
    EXPECT_EQ(ini.ReadFloat("D", "Missing", -1), -1);
}

TEST_F(IniFileTest, WritesTouchOnlyTheirLinesAndKeepEverythingElseInPlace)
{
    // Holds what a rewrite could easily lose: a key before the first section, an indented comment,
    // a repeated key, a line commented out with "//" and a section that is continued further down.
    const QByteArray before = "; written by hand\n"
                              "Stray=before any section\n"
                              "[Grid-Track]\n"
                              "Col1=120\n"
                              "  ; a note about widths\n"
                              "Col2=80\n"
                              "\n"
                              "; the main section follows\n"
                              "[Main-005]\n"
                              "LaunchCount=3\n"
                              "Unknown=keep me\n"
                              "LaunchCount=4\n"
                              "//Old=1\n"
                              "\n"
                              "[Other]\n"
                              "A=1\n"
                              "[main-005]\n"
                              "LastModuleID=2\n"
                              "; trailing comment\n";
    writeBytes(path(), before);
    TIniFile ini(path());
    // Of the two LaunchCount lines the later one changes from 4 to 5 and the earlier stays at 3.
    // Reading takes the last line as well, or the read at the end would give 3.
    ASSERT_TRUE(ini.WriteInteger("MAIN-005", "launchcount", 5)); // the last line, the file's spelling
    // LastModuleID stands in the second part of the section, which is spelled in lower case, and
    // has to be found there.
    ASSERT_TRUE(ini.WriteString("Main-005", "LastModuleID", "9"));
    ASSERT_TRUE(ini.WriteString("Main-005", "InstallDateTime", "45000.25")); // after the section's last key
    // Col3 goes directly behind Col2. The empty line and the comment after it belong to the next
    // section and stay with that.
    ASSERT_TRUE(ini.WriteString("Grid-Track", "Col3", "60"));
    ASSERT_TRUE(ini.WriteString("New", "X", "1"));
    ASSERT_TRUE(ini.DeleteKey("Other", "A"));
    ASSERT_TRUE(ini.DeleteKey("Nowhere", "A")); // nothing to do is no failure
    // The flag stays false also after deleting from a section that does not exist.
    EXPECT_FALSE(ini.WriteFailed());
    // Comparing the whole file shows that the lines nobody asked to change are the same to the
    // byte.
    EXPECT_EQ(fileBytes(path()), QByteArray("; written by hand\n"
                                            "Stray=before any section\n"
                                            "[Grid-Track]\n"
                                            "Col1=120\n"
                                            "  ; a note about widths\n"
                                            "Col2=80\n"
                                            "Col3=60\n"
                                            "\n"
                                            "; the main section follows\n"
                                            "[Main-005]\n"
                                            "LaunchCount=3\n"
                                            "Unknown=keep me\n"
                                            "LaunchCount=5\n"
                                            "//Old=1\n"
                                            "\n"
                                            "[Other]\n"
                                            "[main-005]\n"
                                            "LastModuleID=9\n"
                                            "InstallDateTime=45000.25\n"
                                            "; trailing comment\n"
                                            "[New]\n"
                                            "X=1\n"));
    EXPECT_EQ(ini.ReadInteger("Main-005", "LaunchCount", 0), 5);
    EXPECT_EQ(ini.ReadString("Main-005", "Unknown", {}), "keep me");
}

TEST_F(IniFileTest, DeleteAndEraseRemoveEveryLineOfTheirKeyOrSection)
{
    writeBytes(path(), "[A]\nK=1\n;about A\nK=2\nL=3\n[B]\nK=4\n[a]\nK=5\nM=6\n[C]\n");
    TIniFile ini(path());
    // K=1 and K=2 go from the first part and K=5 from the continued one, while K=4 belongs to
    // another section and stays. The comment stays as well.
    ASSERT_TRUE(ini.DeleteKey("a", "k"));
    EXPECT_FALSE(ini.ValueExists("A", "K"));
    EXPECT_EQ(fileBytes(path()), "[A]\n;about A\nL=3\n[B]\nK=4\n[a]\nM=6\n[C]\n");
    // Erasing takes both parts of the section with their headers, and the comment inside goes with
    // them.
    ASSERT_TRUE(ini.EraseSection("A"));
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(fileBytes(path()), "[B]\nK=4\n[C]\n");
}

TEST_F(IniFileTest, SectionListings)
{
    writeBytes(path(), "[S]\nA=1\nb = 2\nA=3\nBare\n;c=9\n[T]\n[s]\nC=\n");
    const TIniFile ini(path());
    // A section is listed once, under its first spelling, although [s] continues [S].
    EXPECT_EQ(ini.ReadSections(), (QStringList{"S", "T"}));
    // Each name comes once, in its first spelling and place, including a name without "=" and one
    // with an empty value.
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"A", "b", "Bare", "C"}));
    // The values list line by line, so both A lines appear. Blanks around "=" are dropped, and the
    // comment is left out.
    EXPECT_EQ(ini.ReadSectionValues("s"), (QStringList{"A=1", "b=2", "A=3", "Bare", "C="}));
    EXPECT_TRUE(ini.SectionExists("T"));
    // An existing section without keys and a missing one give the same empty list; SectionExists
    // tells them apart.
    EXPECT_TRUE(ini.ReadSection("T").isEmpty());
    EXPECT_TRUE(ini.ReadSection("U").isEmpty());
}

TEST_F(IniFileTest, FileKeepsItsLineEndsAndByteOrderMark)
{
    struct Case
    {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // An encoder writes the byte order mark only at the start of its output, so each of the two
    // texts needs its own encoder.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder utf16Again(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    // A new line follows the line ends of the file. Without a final line end, a break is put
    // between the old last line and the new one, and the file again ends without one. A new file
    // gets plain line feeds and no mark.
    const Case cases[] = {
        {"CR LF", "[S]\r\nA=1\r\n", "[S]\r\nA=1\r\nB=\xe5\x8f\x91\r\n"},
        {"UTF-8 with BOM", "\xef\xbb\xbf[S]\nA=1\n", "\xef\xbb\xbf[S]\nA=1\nB=\xe5\x8f\x91\n"},
        {"no final line end", "[S]\nA=1", "[S]\nA=1\nB=\xe5\x8f\x91"},
        {"UTF-16 with BOM", utf16.encode(u"[S]\r\nA=1\r\n"), utf16Again.encode(u"[S]\r\nA=1\r\nB=\u53d1\r\n")},
        {"new file", QByteArray(), "[S]\nB=\xe5\x8f\x91\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + ".ini");
        // A null array means that the file is not created beforehand.
        if (!c.before.isNull())
            writeBytes(file, c.before);
        TIniFile ini(file);
        ASSERT_TRUE(ini.WriteString("S", "B", QStringLiteral("发")));
        EXPECT_EQ(fileBytes(file), c.after);
        EXPECT_EQ(ini.ReadString("S", "B", {}), QStringLiteral("发"));
    }
}

TEST_F(IniFileTest, ValueIsKeptOnOneLine)
{
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteString("S", "A", "one\r\ntwo\nthree"));
    ASSERT_TRUE(ini.WriteString("S", "B", "after"));
    // Each line break becomes one blank, CR LF counting as one break. Written as it came, the text
    // would leave "two" and "three" as lines of their own, read as further keys.
    EXPECT_EQ(ini.ReadString("S", "A", {}), "one two three");
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"A", "B"}));
}

TEST_F(IniFileTest, WriteCreatesTheFolderChainAndLeavesNoTemporaryFiles)
{
    const QString file = m_dir.filePath("a/b/c/Options.ini");
    TIniFile ini(file);
    EXPECT_FALSE(ini.FileExists());
    EXPECT_EQ(ini.ReadString("S", "A", "none"), "none");
    // Deleting from a missing file succeeds, as the key is absent afterwards in any case.
    ASSERT_TRUE(ini.DeleteKey("S", "A"));
    EXPECT_FALSE(ini.FileExists()); // nothing to delete creates nothing
    ASSERT_TRUE(ini.WriteString("S", "A", "1"));
    ASSERT_TRUE(ini.WriteString("S", "B", "2"));
    ASSERT_TRUE(ini.WriteString("S", "B", "2")); // unchanged
    EXPECT_TRUE(ini.FileExists());
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(m_dir.filePath("a/b/c")).entryList(QDir::Files | QDir::Hidden), QStringList{"Options.ini"});
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    // Two ways a write fails for root as well: the file's name is so long
    // that the new copy beside it ("<name>.XXXXXX") cannot be named, and a
    // folder below a regular file. A folder without write rights stops
    // every other user.
    struct Case
    {
        QString folder;
        QString name;
        bool lockFolder;
    };
    // 251 letters and ".ini" make 255 bytes, the longest name that common Linux file systems
    // allow, so a name with a suffix cannot be created.
    QList<Case> cases{{m_dir.filePath("long"), QString(255 - 4, 'o') + ".ini", false}};
    // Root is not held back by permission bits, so the locked folder would make no write fail
    // there.
    if (::geteuid() != 0)
        cases.append({m_dir.filePath("locked"), "Options.ini", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(c.folder));
        const QString file = c.folder + "/" + c.name;
        const QByteArray before = "; keep\n[S]\nA=1\n";
        writeBytes(file, before);
        // Makes sure that the file with the long name exists, or the refusals below would have
        // another cause.
        ASSERT_EQ(fileBytes(file), before);
        // The old rights are kept to be put back afterwards; the temporary folder could not be
        // emptied without them.
        const auto writable = QFile::permissions(c.folder);
        if (c.lockFolder) {
            // Files in the folder can still be opened, but none can be created beside them.
            ASSERT_TRUE(QFile::setPermissions(c.folder, QFile::ReadOwner | QFile::ExeOwner));
        }

        TIniFile ini(file);
        EXPECT_FALSE(ini.WriteString("S", "A", "2"));
        EXPECT_FALSE(ini.WriteString("T", "B", "3"));
        EXPECT_FALSE(ini.EraseSection("S"));
        EXPECT_TRUE(ini.WriteFailed());
        EXPECT_EQ(fileBytes(file), before);
        // After the refusals the object still reads the old value; it does not hold on to one that
        // never reached the disk.
        EXPECT_EQ(ini.ReadString("S", "A", {}), "1");
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden), QStringList{c.name}) << "no copy left";
        if (c.lockFolder)
            QFile::setPermissions(c.folder, writable);
    }

    const QString plain = m_dir.filePath("plain");
    writeBytes(plain, "x");
    // A file stands where the path needs a folder, so the folder chain cannot be made.
    TIniFile below(plain + "/sub/New.ini");
    EXPECT_FALSE(below.WriteString("S", "A", "1"));
    EXPECT_TRUE(below.WriteFailed());
    EXPECT_EQ(below.ReadString("S", "A", "none"), "none");
    EXPECT_EQ(fileBytes(plain), "x") << "the file in the way is left alone";
}

TEST_F(IniFileTest, FullDiskKeepsTheOldFileAndIsReportedOnce)
{
    TFullDisk disk;
    const QString file = disk.FilePath("Options.ini");
    const QByteArray before = "; keep\n[S]\nA=1\n";
    writeBytes(file, before);
    std::optional<TFileSizeLimit> limit;
    if (disk.IsMounted()) {
        ASSERT_TRUE(disk.Fill()) << "free: " << disk.FreeBytes();
    } else {
        limit.emplace(before.size() + 16);
    }

    QStringList reports;
    // The sink is static and serves all objects. It has to be cleared before this local list goes
    // out of scope.
    TIniFile::SetWriteFailureSink(
        [&](const QString& fileName, const QString& reason) { reports << fileName + " | " + reason; });
    TIniFile ini(file);
    // Small enough to stay in the write buffer until the commit.
    const QString big(200, 'x');
    EXPECT_FALSE(ini.WriteString("S", "A", big));
    EXPECT_FALSE(ini.WriteString("T", "B", big));
    // A second object on the same file fails without a second report, so "once" holds for the file
    // and not for the object.
    TIniFile other(file);
    EXPECT_FALSE(other.WriteString("U", "D", big));
    // Lifted as soon as the writes are done, so that it cannot disturb the rest of the test.
    limit.reset();
    TIniFile::SetWriteFailureSink({});

    EXPECT_TRUE(ini.WriteFailed());
    EXPECT_EQ(fileBytes(file), before) << "the old file is whole, not replaced by a short one";
    ASSERT_EQ(reports.size(), 1) << "said once, not for every key: " << reports.join("; ").toStdString();
    EXPECT_TRUE(reports.first().startsWith(file));
    // The filter leaves aside other files on that disk and keeps those with the settings file's
    // name in theirs.
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden).filter("Options"), QStringList{"Options.ini"})
        << "no temporary file stays behind";
}

TEST_F(IniFileTest, OneCallOperationsOnAMissingFile)
{
    const QString file = path("Missing.ini");
    // Without a default argument a missing value reads as an empty string, or as 0 for an integer.
    EXPECT_EQ(TxIniFile::ReadString(file, "S", "A"), QString());
    EXPECT_EQ(TxIniFile::ReadInteger(file, "S", "A"), 0);
    EXPECT_EQ(TxIniFile::ReadOneSectionStringsText(file, "S"), QString());
    // Writing a whole section needs an existing file and creates none, unlike the writing of a
    // single value below.
    EXPECT_FALSE(TxIniFile::WriteOneSectionStringsText(file, "S", "A=1"));
    EXPECT_FALSE(QFile::exists(file));

    EXPECT_TRUE(TxIniFile::WriteInteger(file, "S", "A", 12));
    EXPECT_EQ(TxIniFile::ReadInteger(file, "S", "A"), 12);
    EXPECT_TRUE(TxIniFile::WriteString(file, "S", "B", "x"));
    EXPECT_TRUE(TxIniFile::EraseNameValue(file, "S", "A"));
    // The text of a section leaves out the header and has no line end after its last line.
    EXPECT_EQ(TxIniFile::ReadOneSectionStringsText(file, "S"), "B=x");
    EXPECT_TRUE(TxIniFile::EraseSection(file, "S"));
    EXPECT_EQ(TxIniFile::ReadString(file, "S", "B"), QString());
}

TEST_F(IniFileTest, OneSectionTextReplacesTheSectionOfAnExistingFile)
{
    const QString file = path();
    writeBytes(file, "\xef\xbb\xbf[Grid]\r\nOld=1\r\n[Keep]\r\nK=v\r\n");
    // The lines without "=" or without a name are dropped and the rest is trimmed. Width occurs
    // twice: it keeps its first place, before Order, and takes its last value, 130.
    const QString text =
        QStringLiteral(" Width = 120 \r\nno equals sign\r\n= nameless\r\n   =x\r\nOrder=a,b\nWidth=130\r\n");
    ASSERT_TRUE(TxIniFile::WriteOneSectionStringsText(file, "grid", text));
    // The old section is removed and the new one added at the end in the caller's spelling. The
    // byte order mark and the CR LF line ends stay.
    EXPECT_EQ(fileBytes(file), "\xef\xbb\xbf[Keep]\r\nK=v\r\n[grid]\r\nWidth=130\r\nOrder=a,b\r\n");
    EXPECT_EQ(TxIniFile::ReadOneSectionStringsText(file, "Grid"), "Width=130\r\nOrder=a,b");
    EXPECT_EQ(TxIniFile::ReadString(file, "GRID", "width"), "130");

    // A text without one usable line still succeeds and removes the section altogether.
    ASSERT_TRUE(TxIniFile::WriteOneSectionStringsText(file, "Grid", "no names here"));
    EXPECT_FALSE(TIniFile(file).SectionExists("Grid"));
    EXPECT_EQ(TxIniFile::ReadString(file, "Keep", "K"), "v");
}

TEST_F(IniFileTest, ForceDirectoriesCreatesTheFoldersOfTheFile)
{
    const QString file = m_dir.filePath("x/y/z/Options.ini");
    EXPECT_TRUE(TxIniFile::TryForceDirectories_ByIniFilePath(file));
    EXPECT_TRUE(QFileInfo(m_dir.filePath("x/y/z")).isDir());
    // The folders are made for the file, but the file itself is not.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(TxIniFile::TryForceDirectories_ByIniFilePath(file)); // already there
}

} // namespace

TEST_F(IniFileTest, ContentsThatAreUtf16WithoutMarkOrNoTextAtAll)
{
    // UTF-16 without byte-order mark is known by its zero bytes and written
    // back in the same encoding; "一" (U+4E00) puts a zero in the other half
    // of a code unit. A file that is no text reads as empty and stays as it
    // is, byte for byte, whatever is written to it.
    struct Case
    {
        const char* name;
        QByteArray before;
        QString readA;    // the value of [S] A before the write
        QByteArray after; // null: the write is refused
    };
    // QByteArray, not auto: encode() returns a proxy that encodes only when it
    // becomes a QByteArray, through the encoder it points to, which is gone by
    // then (AddressSanitizer: stack-use-after-scope).
    const auto le = [](const char16_t* text) -> QByteArray {
        return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    };
    const auto be = [](const char16_t* text) -> QByteArray {
        return QStringEncoder(QStringConverter::Utf16BE).encode(text);
    };
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The row with the NUL below needs it for the same reason: 8 bytes of text and the
    // zero make 9.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0\x5c\x72\xa8", 32);
    const Case cases[] = {
        {"UTF-16 LE without mark", le(u"[S]\r\nA=\u4e00\r\n"), QStringLiteral("一"),
         le(u"[S]\r\nA=\u4e00\r\nB=\u53d1\r\n")},
        {"UTF-16 BE without mark", be(u"[S]\nA=1\n"), QStringLiteral("1"), be(u"[S]\nA=1\nB=\u53d1\n")},
        {"picture", png, QStringLiteral("none"), QByteArray()},
        {"INI lines with a NUL", QByteArray("[S]\nA=1\n\0", 9), QStringLiteral("none"), QByteArray()},
        {"INI lines with control bytes", "[S]\nA=1\n\x01\x02\x03\x04", QStringLiteral("none"), QByteArray()},
        {"UTF-8 mark and control bytes", "\xef\xbb\xbf[S]\nA=1\n\x05", QStringLiteral("none"), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList reports;
        // A new sink for each case, so the count of reports starts at zero.
        TIniFile::SetWriteFailureSink(
            [&](const QString& fileName, const QString& reason) { reports << fileName + " | " + reason; });
        const QString file = path(QString::fromLatin1(c.name) + ".ini");
        writeBytes(file, c.before);
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("S", "A", "none"), c.readA);
        // Tells a null array, which marks a refusal, from the bytes of an expected file.
        const bool refused = c.after.isNull();
        EXPECT_EQ(ini.WriteString("S", "B", QStringLiteral("发")), !refused);
        // A second write, to another section, shows that a refused file stays refused and that
        // this is not reported again.
        EXPECT_EQ(ini.WriteInteger("T", "C", 1), !refused);
        TIniFile::SetWriteFailureSink({});
        if (refused) {
            EXPECT_EQ(fileBytes(file), c.before) << "left alone";
            EXPECT_EQ(ini.ReadString("S", "B", "none"), "none");
            ASSERT_EQ(reports.size(), 1) << "said once: " << reports.join("; ").toStdString();
            // The reason has to contain the Chinese words for "not text".
            EXPECT_TRUE(reports.first().contains("不是文本")) << reports.first().toStdString();
        } else {
            EXPECT_TRUE(reports.isEmpty());
            EXPECT_EQ(ini.ReadString("S", "B", {}), QStringLiteral("发"));
            // Takes the second write back, so that the file can be compared with a table that
            // knows only the first one.
            ASSERT_TRUE(ini.DeleteKey("T", "C") && ini.EraseSection("T"));
            EXPECT_EQ(fileBytes(file), c.after) << "one encoding in the whole file";
        }
    }
}

TEST_F(IniFileTest, WhatIsNoOrdinarySettingsFileReadsAsEmptyAndIsNeverWritten)
{
    // A pipe would block the start for ever, a link to /dev/zero grow until
    // memory runs out, a huge file cost every read: each reads as empty at
    // once, is never written, and the first write says why.
    struct Case
    {
        const char* name;
        // Puts the obstacle in place under the given name. An ASSERT inside leaves just the
        // lambda, not the test.
        std::function<void(const QString&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"pipe", [](const QString& file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
         "不是普通文件"},
        {"link to /dev/zero", [](const QString& file) { ASSERT_TRUE(QFile::link("/dev/zero", file)); }, "不是普通文件"},
        {"folder", [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); }, "不是普通文件"},
        {"100 MB",
         [](const QString& file) {
             // The file begins with a good entry, so a reader that took in just its start would
             // find A=1 instead of the default.
             writeBytes(file, "[S]\nA=1\n");
             ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 100 * 1024 * 1024), 0); // sparse
         },
         "大于"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A slash from the case name would be taken as a folder, so it is replaced.
        const QString file = path(QString::fromLatin1(c.name).replace('/', '_') + ".ini");
        c.make(file);
        const QFileInfo before(file);
        QStringList reports;
        TIniFile::SetWriteFailureSink(
            [&](const QString& fileName, const QString& reason) { reports << fileName + " | " + reason; });
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("S", "A", "none"), "none");
        EXPECT_TRUE(ini.ReadSections().isEmpty());
        EXPECT_FALSE(ini.WriteString("S", "B", "1"));
        {
            // Within a batch the refusal comes at the commit. The file was already reported for
            // the write above, so the count stays at one.
            TIniFileBatch batch(file);
            ini.WriteString("S", "C", "1");
            EXPECT_FALSE(batch.Commit());
        }
        TIniFile::SetWriteFailureSink({});
        ASSERT_EQ(reports.size(), 1) << reports.join("; ").toStdString();
        // The expected words mean "not an ordinary file" or "larger than".
        EXPECT_TRUE(reports.first().contains(QString::fromUtf8(c.reason))) << reports.first().toStdString();
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
    }
}

TEST_F(IniFileTest, AFileOfManySectionsReadsWhole)
{
    // 50,000 sections (about 750 KB): every section is found, the repeated
    // one continues where it began.
    QByteArray text;
    constexpr int sections = 50000;
    for (int i = 0; i < sections; ++i)
        text += "[G" + QByteArray::number(i) + "]\nW=" + QByteArray::number(i) + "\n";
    // Continues G7 in another case: W occurs a second time and Shown is new.
    text += "[g7]\nW=77\nShown=1\n";
    // A file above this size would read as empty, and the test would then fail for a reason of its
    // own.
    ASSERT_LT(text.size(), TIniFile::MaxFileBytes);
    writeBytes(path(), text);
    TIniFile ini(path());
    // The repeated section adds nothing to the count.
    EXPECT_EQ(ini.ReadSections().size(), sections);
    EXPECT_EQ(ini.ReadInteger("g49999", "W", -1), 49999);
    // The later value, 77, wins over the 7 from the loop, and W is still listed once below.
    EXPECT_EQ(ini.ReadInteger("G7", "w", -1), 77);
    EXPECT_EQ(ini.ReadSection("G7"), QStringList({"W", "Shown"}));
    EXPECT_TRUE(ini.WriteString("G49999", "Shown", "0"));
    EXPECT_EQ(ini.ReadInteger("G49999", "Shown", -1), 0);
}

TEST_F(IniFileTest, BatchReplacesTheFileOnceWithAllItsWrites)
{
    const QString file = path();
    const QByteArray before = "; keep\n[Pos]\nLeft=1\nTop=2\n[Run]\nCount=7\n";
    writeBytes(file, before);
    // Counts how often the file is replaced; started after the first write, so that one is not
    // included.
    TFileReplacements replacements(file);
    ASSERT_TRUE(replacements.IsWatching());
    {
        TIniFileBatch batch(file);
        TIniFile ini(file);
        ASSERT_TRUE(ini.WriteInteger("Pos", "Left", 10));
        ASSERT_TRUE(ini.WriteInteger("Pos", "Top", 20));
        ASSERT_TRUE(ini.DeleteKey("Run", "Count"));
        {
            // A second batch on the same file (a path spelled otherwise) joins.
            TIniFileBatch inner(m_dir.path() + "/./Options.ini");
            // The one-call functions take part in an open batch as well, though they are given
            // nothing but the file name.
            TxIniFile::WriteString(file, "Run", "Last", "5");
            // The inner commit succeeds without touching the disk, as the checks below show; the
            // outer batch does the writing.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(ini.ReadInteger("Pos", "Top", 0), 20) << "reads see the batch";
        // A new object sees the pending value too, so the batch is shared by file and not tied to
        // one object.
        EXPECT_EQ(TIniFile(file).ReadString("Run", "Last", {}), "5");
        EXPECT_EQ(fileBytes(file), before) << "nothing reaches the file before the commit";
        EXPECT_EQ(replacements.Count(), 0);
        EXPECT_TRUE(batch.Commit());
    }
    // Four changes, made by three different callers, and one replacement.
    EXPECT_EQ(replacements.Count(), 1);
    EXPECT_EQ(fileBytes(file), "; keep\n[Pos]\nLeft=10\nTop=20\n[Run]\nLast=5\n");

    // A batch that changes nothing leaves the file; one that goes out of
    // scope commits.
    {
        TIniFileBatch unchanged(file);
        // Left is 10 already, so there is nothing to commit.
        TIniFile(file).WriteInteger("Pos", "Left", 10);
    }
    EXPECT_EQ(replacements.Count(), 1);
    {
        TIniFileBatch scoped(file);
        TIniFile(file).WriteInteger("Pos", "Left", 11);
    }
    EXPECT_EQ(replacements.Count(), 2);
    EXPECT_EQ(TIniFile(file).ReadInteger("Pos", "Left", 0), 11);
}

TEST_F(IniFileTest, BatchThatCannotReplaceTheFileIsReportedOnceAndKeepsIt)
{
    const QString plain = m_dir.filePath("plain");
    writeBytes(plain, "x");
    const QString below = plain + "/Options.ini";
    const QString binary = path("Binary.ini");
    // The literal is split because \x takes in as many hexadecimal digits as follow, and the "E"
    // would be one of them. The length of 16 keeps the zeros at the end.
    const QByteArray noText("\x7f"
                            "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                            16);
    writeBytes(binary, noText);
    // Two different obstacles: a regular file where a folder is needed, and a file that is no
    // text.
    for (const QString& file : {below, binary}) {
        SCOPED_TRACE(file.toStdString());
        QStringList reports;
        TIniFile::SetWriteFailureSink(
            [&](const QString& fileName, const QString& reason) { reports << fileName + " | " + reason; });
        TIniFileBatch batch(file);
        TIniFile ini(file);
        ini.WriteString("S", "A", "1");
        ini.WriteString("S", "B", "2");
        // The failure comes out at the commit, and the two writes before it lead to one report
        // between them.
        EXPECT_FALSE(batch.Commit());
        TIniFile::SetWriteFailureSink({});
        EXPECT_EQ(reports.size(), 1) << reports.join("; ").toStdString();
    }
    EXPECT_EQ(fileBytes(plain), "x");
    EXPECT_EQ(fileBytes(binary), noText);
}

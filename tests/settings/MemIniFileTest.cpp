/*
 * Feeds small INI texts and byte strings to TMemIniFile, and resource names to TResources, and
 * compares what comes back with expected values. The parser is built either from decoded text or,
 * through FromBytes, from raw bytes whose encoding has to be worked out first. Lookups then go
 * through Value, Values, ReadString and SectionNames, which share the same rules for case,
 * repeated sections and comment lines. The tests keep no state between them.
 */
#include "settings/MemIniFile.h"
#include "settings/Resources.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase
{
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    // An empty string here differs from nullptr: "K=" must give a value that is present but empty,
    // while a lone "K" must give no value.
    const char* expected; // nullptr: no value
};

// Each row isolates one parsing rule. With "K = a=b" the split happens at the first equals sign,
// so the key is "K" and the value "a=b".
const ValueCase kValueCases[] = {
    {"trimmed around the first equals", "[S]\n  Key  =  some value  \n", "S", "Key", "some value"},
    {"only the first equals splits", "[S]\nK = a=b\n", "S", "K", "a=b"},
    {"semicolon lines are comments", "[S]\n;K=1\n", "S", "K", nullptr},
    {"indented semicolon is still a comment", "[S]\n   ;K=1\n", "S", "K", nullptr},
    {"slash lines are keys nobody asks for", "[S]\n//K=1\n", "S", "K", nullptr},
    {"slash key is a key of its own", "[S]\n//K=1\n", "S", "//K", "1"},
    {"lines before the first section ignored", "K=1\n[S]\n", "S", "K", nullptr},
    {"section names ignore case", "[Default]\nK=1\n", "dEFAULT", "K", "1"},
    {"key names ignore case", "[S]\nVersion=1\n", "S", "VERSION", "1"},
    {"section name trimmed", "[  S  ]\nK=1\n", "S", "K", "1"},
    {"last duplicate wins", "[S]\nK=1\nK=2\n", "S", "K", "2"},
    {"repeated section continues", "[S]\nA=1\n[T]\nA=9\n[s]\nB=2\n", "S", "B", "2"},
    {"repeated section keeps earlier keys", "[S]\nA=1\n[T]\n[S]\nB=2\n", "S", "A", "1"},
    {"line without equals is no value", "[S]\nK\n", "S", "K", nullptr},
    {"empty value is a value", "[S]\nK=\n", "S", "K", ""},
    {"CR LF line ends", "[S]\r\nK=1\r\nL=2\r\n", "S", "L", "2"},
    {"missing section", "[S]\nK=1\n", "T", "K", nullptr},
};

} // namespace

TEST(MemIniFile, ValueRules)
{
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        const TMemIniFile ini(QString::fromUtf8(c.text));
        const auto value = ini.Value(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
        if (c.expected) {
            // The assertion has to precede the dereference, since reading an empty optional is
            // undefined.
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, QString::fromUtf8(c.expected));
        } else {
            EXPECT_FALSE(value.has_value());
        }
    }
}

TEST(MemIniFile, SectionsKeepFileOrderAndContinue)
{
    // "[b]" matches "[B]" without regard to case, so it adds no name. The list keeps the first
    // spelling and position.
    const TMemIniFile ini(QStringLiteral("[B]\n[A]\n[b]\nx=1\n[C]\n"));
    EXPECT_EQ(ini.SectionNames(), (QStringList{"B", "A", "C"}));
}

TEST(MemIniFile, RepeatedKeysInFileOrder)
{
    // Values collects duplicates where Value would return just the last one. The semicolon line is
    // skipped, "//Tabs" is a different key, and the 5 belongs to T, which leaves 1,a then 4,d then
    // 6.
    const TMemIniFile ini(
        QStringLiteral("[S]\nTabs=1,a\n;Tabs=2,b\n//Tabs=3,c\ntabs = 4,d\n[T]\nTabs=5\n[S]\nTabs=6\n"));
    EXPECT_EQ(ini.Values("S", "Tabs"), (QStringList{"1,a", "4,d", "6"}));
}

TEST(MemIniFile, DecodesByByteOrderMark)
{
    const QString text = QStringLiteral("[甲]\r\nK=乙\r\n");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray utf16le("\xFF\xFE", 2);
    // size() counts 16-bit units, hence twice as many bytes. They are copied in the machine's own
    // order, which agrees with this mark on a little-endian host.
    utf16le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be("\xFE\xFF", 2);
    for (const QChar c : text) {
        // High byte first: 0x7532 is appended as 0x75, then 0x32.
        utf16be.append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() & 0xFF));
    }
    const Case cases[] = {
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf-8 without mark (system encoding here)", text.toUtf8()},
        {"utf-16 little endian", utf16le},
        {"utf-16 big endian", utf16be},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMemIniFile ini = TMemIniFile::FromBytes(c.bytes);
        EXPECT_EQ(ini.SectionNames(), QStringList{QStringLiteral("甲")});
        // The lower-case "k" finds "K", so the key comparison works on the decoded text too.
        EXPECT_EQ(ini.ReadString(QStringLiteral("甲"), "k"), QStringLiteral("乙"));
    }
}

TEST(Resources, FoundByNameWithoutRegardToCase)
{
    for (const char* name : {"MiniAppConfigs_ini", "miniappconfigs_INI", "005_expresscompany"}) {
        SCOPED_TRACE(name);
        const auto bytes = TResources::ReadBytes(QString::fromLatin1(name));
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(bytes->startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(bytes->contains("\r\n"));
        // A section header followed by a bare LF would match here, so this catches mixed line ends
        // that the CR LF check above lets through.
        EXPECT_FALSE(bytes->contains("]\n"));
    }
    EXPECT_FALSE(TResources::ReadBytes("NoSuchResource").has_value());
}

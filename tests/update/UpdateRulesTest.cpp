// The information text: the published version and the rule for the
// installed version.
#include "update/MyIniUtils.h"
#include "update/xMath.h"

#include <gtest/gtest.h>

namespace {

// The rules go last, after a valid version block, so each case decides only the section's content;
// an empty string leaves the header with no lines below it. Lines end in CR LF here, so the rules
// passed in do the same.
QString infoWithRules(const QString& rules)
{
    return QStringLiteral("[Version]\r\nVersion1=1.09\r\nVersion2=1.09\r\n[Rules]\r\n") + rules;
}

struct RuleCase
{
    // May hold several lines, since the order of rules within one text is part of what the table
    // checks.
    const char* rules;
    double installed;
    // Empty when no rule applies, so "no match" is an ordinary expected value and not an error.
    const char* action;
};

class RuleTable : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(RuleTable, GivesTheActionOfTheFirstRuleThatApplies)
{
    const RuleCase& c = GetParam();
    // An empty QString and a null one compare equal, so either passes where the expected action is
    // "". The message names the rules and version because the cases share this one assertion.
    EXPECT_EQ(TMyIniUtils::GetActionName(infoWithRules(QString::fromUtf8(c.rules)), c.installed),
              QString::fromUtf8(c.action))
        << c.rules << " at " << c.installed;
}

// In the case with five lines, the first has no equals sign, the second no key, the third no
// action and the fourth no usable number, so "ask" must come from the fifth. If "1.08=" counted as
// a match, the result would be empty.
INSTANTIATE_TEST_SUITE_P(Rules, RuleTable,
                         ::testing::Values(
                             // Exact versions.
                             RuleCase{"1.08=ask\r\n", 1.08, "ask"}, RuleCase{"1.07=ask\r\n", 1.08, ""},
                             RuleCase{"1.05=force\r\n1.08=ask\r\n", 1.08, "ask"},
                             // Ranges: "[" "]" include their bound, "(" ")" exclude it.
                             RuleCase{"@[1.00,1.08)=force\r\n", 1.08, ""},
                             RuleCase{"@[1.00,1.08]=force\r\n", 1.08, "force"},
                             RuleCase{"@[1.00,1.08)=force\r\n", 1.00, "force"},
                             RuleCase{"@(1.00,1.08]=force\r\n", 1.00, ""}, RuleCase{"@(1,3)=ask\r\n", 2.5, "ask"},
                             RuleCase{"@[1,3]=ask\r\n", 3.01, ""},
                             // "@" may stand before blanks; "?" characters are dropped.
                             RuleCase{"@ [1,2]=ask\r\n", 1.5, "ask"}, RuleCase{"?1.08?=?ask\r\n", 1.08, "ask"},
                             // The first rule that applies wins, whatever follows.
                             RuleCase{"@[1,2]=force\r\n1.08=ask\r\n", 1.08, "force"},
                             // Lines that say nothing are skipped.
                             RuleCase{"1.08\r\n=ask\r\n1.08=\r\nabc=ask\r\n1.08=ask\r\n", 1.08, "ask"},
                             // A key that is no number and has no comma never applies.
                             RuleCase{"later=ask\r\n", 1.08, ""},
                             // Any other action text is given back as it stands.
                             RuleCase{"1.08=Later\r\n", 1.08, "Later"}, RuleCase{"", 1.08, ""}));

TEST(UpdateRules, TheRulesSectionIsFoundWithoutRegardToCase)
{
    // Lower-case names and bare LF line ends are tried together, unlike the CR LF texts of the
    // table.
    const QString text = QStringLiteral("[version]\nversion1=1.09\nVERSION2=1.09\n[rules]\n@[1,2]=ask\n");
    // The result holds neither the section header nor the closing line break.
    EXPECT_EQ(TMyIniUtils::GetRuleStringsText(text), QStringLiteral("@[1,2]=ask"));
    EXPECT_EQ(TMyIniUtils::GetActionName(text, 1.08), QStringLiteral("ask"));
    EXPECT_EQ(TMyIniUtils::GetRuleStringsText(QStringLiteral("[Version]\nVersion1=1\n")), QString());
}

TEST(UpdateRules, RangeTextsAreReadAsBoundsAndBrackets)
{
    EXPECT_TRUE(TxMath::IsInRangeString(QStringLiteral("[1,3]"), 1));
    EXPECT_TRUE(TxMath::IsInRangeString(QStringLiteral("[1,3]"), 3));
    EXPECT_FALSE(TxMath::IsInRangeString(QStringLiteral("(1,3)"), 1));
    EXPECT_FALSE(TxMath::IsInRangeString(QStringLiteral("(1,3)"), 3));
    // The number 2 lies between 1 and 3, so only the missing comma can make this false.
    EXPECT_FALSE(TxMath::IsInRangeString(QStringLiteral("[1;3]"), 2));
    // A side that is no number counts as 0.
    EXPECT_TRUE(TxMath::IsInRangeString(QStringLiteral("[x,3)"), 0.5));
}

struct VersionCase
{
    // A null pointer leaves the whole line out of the text, which is different from a line with an
    // empty value.
    const char* version1;
    const char* version2;
    bool valid;
};

class ServerVersionTable : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(ServerVersionTable, PublishedWhenBothLinesAgree)
{
    const VersionCase& c = GetParam();
    QString text = QStringLiteral("[Version]\r\n");
    if (c.version1)
        text += QStringLiteral("Version1=%1\r\n").arg(QString::fromUtf8(c.version1));
    if (c.version2)
        text += QStringLiteral("Version2=%1\r\n").arg(QString::fromUtf8(c.version2));
    // Start values that no case publishes, so the check on a refused text can tell that version
    // was not overwritten.
    QString version = QStringLiteral("unchanged");
    double number = -1;
    EXPECT_EQ(TMyIniUtils::GetServerVersion(text, version, number), c.valid) << text.toStdString();
    if (c.valid) {
        // Blanks around the value are not part of the version: " 1.09 " against "1.09" agrees and
        // yields "1.09".
        EXPECT_EQ(version, QString::fromUtf8(c.version1).trimmed());
        EXPECT_DOUBLE_EQ(number, QString::fromUtf8(c.version1).toDouble());
    } else {
        EXPECT_EQ(version, QStringLiteral("unchanged"));
    }
}

// Agreement is judged on the trimmed text, not the number: "1.09" and "1.090" are equal as numbers
// yet refused. Agreement alone is not enough either, since "0", "abc" and "-1.09" match their
// partners but give no number above zero.
INSTANTIATE_TEST_SUITE_P(Versions, ServerVersionTable,
                         ::testing::Values(VersionCase{"1.09", "1.09", true}, VersionCase{" 1.09 ", "1.09", true},
                                           VersionCase{"1.09", "1.10", false}, VersionCase{"1.09", "1.090", false},
                                           VersionCase{"1.09", nullptr, false}, VersionCase{nullptr, nullptr, false},
                                           VersionCase{"0", "0", false}, VersionCase{"abc", "abc", false},
                                           VersionCase{"-1.09", "-1.09", false}));

} // namespace

/*
 * Checks the compose command from outside: run() hands the arguments to a new TProgramRunner, and
 * the tests look at the exit code, standard output and standard error it brings back. A good call
 * gives exit code 0 and the text with CR LF line ends. A refused one gives exit code 2, nothing on
 * standard output and one line on standard error. No --home is passed, so the cases here rest on
 * the arguments alone and not on stored tracks.
 */
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

namespace {

using Result = TProgramResult;

Result run(const QStringList& args)
{
    return TProgramRunner().Run(args);
}

} // namespace

TEST(ComposeCommand, WorkedExample)
{
    const Result r = run({"compose", "--company", "1", "--waybill", "SF1234567890123", "--receiver",
                          QStringLiteral("王五\r\n某路8号\r\n电话一二三"), "--date", "2024-05-06"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    const QList<QByteArray> lines = r.out.split('\n');
    // Splitting at LF leaves an empty tenth part behind the last line end, so nine lines give ten
    // parts. The loop below stops before that part, as it has no CR.
    ASSERT_EQ(lines.size(), 10) << "nine lines, each ending with CR LF";
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(lines.at(i).endsWith('\r')) << i;
    // The line breaks typed in the receiver become wide commas.
    EXPECT_EQ(lines.at(2), QStringLiteral("王五，某路8号，电话一二三\r").toUtf8());
    EXPECT_EQ(lines.at(6),
              QStringLiteral("微信填单网址：https://www.sf-express.com/service/weixin/activity/wx_b2sf_order?p1="
                             "SF1234567890123\r")
                  .toUtf8());
    EXPECT_EQ(lines.at(8), QStringLiteral("寄件日期：2024-05-06\r").toUtf8());
}

TEST(ComposeCommand, WaybillNumberNormalisedAsTheDialogDoes)
{
    const Result r =
        run({"compose", "--company", "2", "--waybill", QStringLiteral(" DP １２ 3 "), "--date", "2024-01-02"});
    ASSERT_EQ(r.exitCode, 0);
    // Blanks inside the number go as well as those around it, and the wide digits １２ become 12.
    EXPECT_TRUE(r.out.contains(QStringLiteral("德邦快递单号：DP123\r\n").toUtf8()));
}

TEST(ComposeCommand, BadInputExitsTwoWithOneLine)
{
    const QList<QStringList> cases = {
        {"compose", "--company", "9", "--waybill", "SF1"},
        {"compose", "--company", "x", "--waybill", "SF1"},
        {"compose", "--waybill", "SF1"},
        {"compose", "--company", "1", "--waybill", "  "},
        {"compose", "--company", "1"},
        {"compose", "--company", "1", "--waybill", "SF1", "--date", "2024-02-30"},
        {"compose", "--company", "1", "--waybill", "SF1", "--date", "yesterday"},
        {"compose", "--company", "1", "--waybill"},
        {"compose", "--company", "1", "--waybill", "SF1", "--colour", "red"},
        {"compose", "--company", "1", "--waybill", "SF1", "extra"},
        // The limits of a stored track.
        {"compose", "--company", "1", "--waybill", QString(31, 'A')},
        {"compose", "--company", "1", "--waybill", "SF1", "--receiver", QString(201, QChar(0x738B))},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1);
        EXPECT_TRUE(r.err.endsWith('\n'));
    }
}

TEST(ComposeCommand, LimitsOfAStoredTrack)
{
    // 29 times A and one B make 30 characters, the longest number taken. The B keeps the two
    // halves different, as a number repeated within itself is refused further down.
    const Result full = run({"compose", "--company", "1", "--waybill", QString(29, 'A') + 'B', "--receiver",
                             QString(200, QChar(0x738B)), "--date", "2024-05-06"});
    ASSERT_EQ(full.exitCode, 0) << full.err.toStdString();
    // The limit counts characters, not bytes: U+738B takes three bytes in UTF-8, so these 200
    // characters are 600 bytes.
    EXPECT_TRUE(full.out.contains(QString(200, QChar(0x738B)).toUtf8()));

    const Result longNumber = run({"compose", "--company", "1", "--waybill", QString(31, 'A')});
    EXPECT_EQ(longNumber.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(longNumber.err).contains(QStringLiteral("超过了30个字符")))
        << longNumber.err.toStdString();
    // 15 characters written twice make 30, so the length limit alone would let this number
    // through.
    const Result twice = run({"compose", "--company", "1", "--waybill", "SF1000000000026SF1000000000026"});
    EXPECT_EQ(twice.exitCode, 2) << "a number read twice";
    const Result chinese = run({"compose", "--company", "1", "--waybill", QStringLiteral("顺丰123")});
    EXPECT_EQ(chinese.exitCode, 2);
    EXPECT_TRUE(chinese.out.isEmpty()) << "a number no courier issues goes into no link";
    const Result longReceiver =
        run({"compose", "--company", "1", "--waybill", "SF1", "--receiver", QString(201, QChar(0x738B))});
    EXPECT_EQ(longReceiver.exitCode, 2);
    EXPECT_EQ(QString::fromUtf8(longReceiver.err).trimmed(), QStringLiteral("wxexpress: 收件人信息超过200个字符"));
}

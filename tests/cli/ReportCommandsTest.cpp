/*
 * Checks the two reports made from stored tracks: the stats tables and the handover list as a PDF.
 * Each test stores its tracks with add, runs the report on the same folder and compares the text
 * it gives. The PDF is read back with pdftotext, pdfinfo and pdftoppm, which must be installed on
 * the machine that runs the tests.
 */
#include "support/ProgramRunner.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Text as pdftotext gives it back, compared without blanks: the CJK font
// maps some characters to their Kangxi radicals, which compatibility
// normalisation undoes.
QString plain(QString text)
{
    text = text.normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

using Result = TProgramResult;

// Gives each test an empty program folder, which goes away with the fixture object.
class ReportCommands : public ::testing::Test
{
protected:
    void SetUp() override { TTempDatabase::PrepareEnvironment(); }

    Result run(const QStringList& args)
    {
        // The command draws without any display.
        TProgramRunner runner;
        // QT_QPA_PLATFORM goes too, so that a platform chosen in the caller's environment does not
        // decide how the command draws.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            runner.Unset(name);
        return runner.Run(QStringList(args) << "--home" << dir.path());
    }
    void add(const char* company, const QString& waybill, const QString& receiver, const QString& at)
    {
        const Result r = run({"add", "--company", company, "--waybill", waybill, "--receiver", receiver, "--at", at});
        // A failed ASSERT leaves only add(), not the test that called it.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Runs an outside tool for up to 60 seconds and gives what it printed. A tool that cannot
    // start gives an empty text, on which the callers' searches for expected text fail.
    static QString tool(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportCommands, StatsCountsPerCourierAndDayWithTotals)
{
    // SF1 lies one minute before February and SF2 on its first second. The February report must
    // therefore count three tracks, and the one from January on all four.
    add("1", "SF1", "a", "2026-01-31 23:59:00");
    add("1", "SF2", "b", "2026-02-01 00:00:00");
    add("2", "DP1", "c", "2026-02-01 10:00:00");
    add("1", "SF3", "d", "2026-02-03 10:00:00");

    Result r = run({"stats", "--from", "2026-02-01", "--to", "2026-02-28", "--by", "courier"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("快递公司\t寄件数\t运费合计\r\n"
                                                       "顺丰快递\t2\t0.00\r\n"
                                                       "德邦快递\t1\t0.00\r\n"
                                                       "合计\t3\t0.00\r\n"));
    // Days without a sending, such as 2026-02-02, get no row of their own.
    r = run({"stats", "--from", "2026-01-01", "--to", "2026-02-28", "--by", "day", "--csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("日期,寄件数,运费合计\r\n"
                                                       "2026-01-31,1,0.00\r\n"
                                                       "2026-02-01,2,0.00\r\n"
                                                       "2026-02-03,1,0.00\r\n"
                                                       "合计,4,0.00\r\n"));
    r = run({"stats", "--period", "thismonth", "--by", "week"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains("day、month、courier"));
}

TEST_F(ReportCommands, HandoverWritesAOnePagePdfOfTheDaysList)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The hours are fixed while the day is today's, so the count of two must hold at whatever time
    // the test runs.
    add("1", "SF1234567890123", QStringLiteral("王五 13812345678 某路8号"), today + " 09:00:00");
    add("1", "SF1234567890124", QStringLiteral("李四 13987654321"), today + " 10:00:00");
    add("2", "DPK123456789", QStringLiteral("赵六 13700000000"), today + " 11:00:00");
    const QString pdf = dir.filePath("x.pdf");
    const Result r =
        run({"handover", "--date", "today", "--company", "1", "--out", pdf, "--shop", QStringLiteral("街角便利店")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The path ends with a bare LF, unlike the CR LF of the stats tables.
    EXPECT_EQ(r.out, QFileInfo(pdf).absoluteFilePath().toUtf8() + "\n");
    const QString text = plain(tool("pdftotext", {"-layout", pdf, "-"}));
    // The expected texts go through plain() as well, since a text such as "共 2 件" has blanks that
    // the PDF text has lost by then.
    for (const QString& expected :
         {QStringLiteral("街角便利店"), QStringLiteral("共 2 件"), QStringLiteral("SF1234567890123"),
          QStringLiteral("SF1234567890124"), QStringLiteral("尾号5678"), QStringLiteral("尾号4321")})
        EXPECT_TRUE(text.contains(plain(expected))) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("13812345678")) << "only the phone's last four digits";
    EXPECT_FALSE(text.contains("DPK123456789")) << "one courier";
    // The line end in the pattern keeps a count such as 10 from matching.
    EXPECT_TRUE(tool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
    // The page turns into a picture as a user's viewer would show it.
    tool("pdftoppm", {"-png", "-r", "40", "-singlefile", pdf, dir.filePath("page")});
    // A picture that was not made has size 0 and fails here too.
    EXPECT_GT(QFileInfo(dir.filePath("page.png")).size(), 1000);

    const Result none = run({"handover", "--date", "2020-01-01", "--company", "1", "--out", pdf});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(none.err).contains(QStringLiteral("没有")));
    const Result notPdf = run({"handover", "--company", "1", "--out", dir.filePath("x.txt")});
    EXPECT_EQ(notPdf.exitCode, 2);
}

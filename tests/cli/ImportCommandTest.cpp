#include "support/FileBytes.h"
#include "support/ProgramRunner.h"
#include "support/SpreadsheetView.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Result = TProgramResult;

// Each program folder is a database of its own: the tracks exported from
// one are imported into an empty one, as after deleting them all.
class ImportCommand : public ::testing::Test
{
protected:
    void SetUp() override { TTempDatabase::PrepareEnvironment(); }

    static Result run(const QStringList& args, const QString& home)
    {
        return TProgramRunner().Run(QStringList(args) << "--home" << home);
    }

    static QByteArray ok(const QStringList& args, const QString& home)
    {
        const Result r = run(args, home);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }

    // The list and the view text of every track: what a user sees of them.
    static QByteArray everything(const QString& home)
    {
        QByteArray seen = ok({"list", "--period", "all"}, home);
        for (int id = 1; id <= 4; ++id)
            seen += ok({"show", QString::number(id)}, home);
        return seen;
    }

    void addTracks(const QString& home)
    {
        ok({"add", "--company", "1", "--waybill", "SF1234567890123", "--receiver",
            QStringLiteral("王五\r\n13800138000\r\n广东省深圳市南山区某路8号"), "--at", "2024-05-06 14:05:30"},
           home);
        ok({"add", "--company", "2", "--waybill", "DP99", "--receiver", QStringLiteral("赵六, \"北京\""), "--at",
            "2024-05-07 09:30:00"},
           home);
        ok({"add", "--company", "1", "--waybill", "SF0000000000001", "--at", "2025-01-31 23:59:59"}, home);
        // Today's sending shows "(今天)" in the list.
        ok({"add", "--company", "2", "--waybill", "0123456789", "--receiver", QStringLiteral("钱七")}, home);
    }

    QTemporaryDir from, to;
};

} // namespace

TEST_F(ImportCommand, ExportedWorkbookAndCsvBringEveryTrackBack)
{
    addTracks(from.path());
    const QByteArray before = everything(from.path());
    for (const char* name : {"all.xlsx", "all.csv"}) {
        QTemporaryDir target;
        const QString file = from.filePath(QString::fromLatin1(name));
        ok({"export", "--out", file, "--period", "all"}, from.path());
        EXPECT_EQ(ok({"import", file}, target.path()), QStringLiteral("已导入4条寄件记录，0个待寄收件人\n").toUtf8())
            << name;
        EXPECT_EQ(everything(target.path()), before) << name;
        const Result again = run({"import", file}, target.path());
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(again.out, QStringLiteral("已导入0条寄件记录，0个待寄收件人；4条已有，未重复导入\n").toUtf8())
            << name << ": importing twice adds nothing";
    }
}

TEST_F(ImportCommand, Gb18030CsvWithItsOwnHeaders)
{
    const QByteArray gb18030 = QByteArray::fromHex(
        "bfecb5ddb9abcbbe2cbfecb5ddb5a5bac52ccad5bcfec8cb2cb5e7bbb02ccad5bcfeb5d8d6b72cbcc4bcfecab1bce42cb1b8"
        "d7a20d0acbb3b7e12c5346313233343536373839303132332ccdf5cee52c3133382d303031332d383030302cb9e3b6abcaa1"
        "c9eedbdacad0c4cfc9bdc7f8c4b3c2b738bac52c323032342f352f362031343a30352cd2d7cbe90d0ab5c2b0eebfecb5dd2c"
        "445039392cd5d4c1f92c31333630303030313131312cb1b1bea9cad0b3afd1f4c7f8bda8b9fac2b73838bac52c323032342d"
        "30352d30372030393a33303a31352c0d0a");
    const QString file = from.filePath("orders.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(gb18030);
    out.close();
    ok({"import", file}, to.path());
    EXPECT_EQ(ok({"show", "1"}, to.path())
                  .contains(QStringLiteral("王五，138-0013-8000，广东省深圳市南山区某路8号\r\n").toUtf8()),
              true);
    EXPECT_TRUE(ok({"show", "1"}, to.path()).contains(QStringLiteral("备注：易碎").toUtf8()));
    const QByteArray list = ok({"list", "--period", "all"}, to.path());
    EXPECT_TRUE(
        list.contains(QStringLiteral("1\t2024-05-06 14:05\t王五，138-0013-8000，广东省深圳市南山区某路8号\t顺丰快递\t"
                                     "SF1234567890123\t\t易碎\r\n")
                          .toUtf8()))
        << list.toStdString();
    EXPECT_TRUE(list.contains(
        QStringLiteral("2\t2024-05-07 09:30\t赵六，13600001111，北京市朝阳区建国路88号\t德邦快递\tDP99\t\t\r\n")
            .toUtf8()))
        << list.toStdString();
}

TEST_F(ImportCommand, ABadRowStoresNothingAndIsNamed)
{
    const QString file = from.filePath("bad.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("快递单号,收件人地址,寄件时间\r\n"
                             "SF1,王五,2024-05-06 14:05\r\n"
                             "SF2,赵六,2024-05-06 14:06\r\n"
                             "SF3 三号,钱七,2024-05-06 14:07\r\n"
                             "SF4,孙八,昨天下午\r\n"
                             ",,\r\n"
                             ",周九,\r\n")
                  .toUtf8());
    out.close();
    const Result r = run({"import", file}, to.path());
    EXPECT_EQ(r.exitCode, 2);
    const QString message = QString::fromUtf8(r.err);
    EXPECT_TRUE(message.contains(QStringLiteral("有2行不能导入，什么也没有写入：第4行：快递单号中不能有“三”")))
        << r.err.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("第5行：寄件时间“昨天下午”无法识别"))) << r.err.toStdString();
    EXPECT_EQ(message.count('\n'), 1) << "one line";
    EXPECT_EQ(ok({"list", "--period", "all"}, to.path()).count('\n'), 1) << "only the header: nothing written";

    // Chosen explicitly, the good rows are stored and the others named.
    const Result skipped = run({"import", file, "--skip-bad"}, to.path());
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(skipped.out), QStringLiteral("已导入2条寄件记录，1个待寄收件人\n"));
    const QStringList leftOut = QString::fromUtf8(skipped.err).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(leftOut.size(), 2) << skipped.err.toStdString();
    EXPECT_TRUE(leftOut[0].startsWith(QStringLiteral("wxexpress: 未导入 第4行：快递单号中不能有“三”")));
    EXPECT_EQ(leftOut[1], QStringLiteral("wxexpress: 未导入 第5行：寄件时间“昨天下午”无法识别"));
    const QByteArray list = ok({"list", "--period", "all"}, to.path());
    EXPECT_EQ(list.count('\n'), 3) << list.toStdString();
    EXPECT_TRUE(list.contains("SF2") && !list.contains("SF3") && !list.contains("SF4")) << list.toStdString();
    EXPECT_TRUE(ok({"import", "--help"}, to.path()).contains("--skip-bad"));

    const Result unknown = run({"import", from.filePath("missing.xlsx")}, to.path());
    EXPECT_EQ(unknown.exitCode, 2);
    QFile headers(from.filePath("headers.csv"));
    ASSERT_TRUE(headers.open(QIODevice::WriteOnly));
    headers.write("a,b\r\n1,2\r\n");
    headers.close();
    const Result noColumns = run({"import", headers.fileName()}, to.path());
    EXPECT_EQ(noColumns.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(noColumns.err).contains(QStringLiteral("没有快递单号，也没有收件人")));
}

// Receivers typed as spreadsheet formulas: every export and command output
// a spreadsheet program opens shows them as text, the web page as they are,
// and the import brings each back as it was typed.
TEST_F(ImportCommand, FormulasTypedAsReceiversStayTextInEveryExportAndComeBackAsTyped)
{
    const QStringList receivers{QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
                                QStringLiteral("+cmd|' /C calc'!A0"),
                                QStringLiteral("-2+3+cmd|' /C calc'!A0"),
                                QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"),
                                QStringLiteral("'=1+1"),
                                QStringLiteral("-5"),
                                QStringLiteral("=\"0123\"")};
    for (int i = 0; i < receivers.size(); ++i) {
        ok({"add", "--company", "1", "--waybill", QStringLiteral("SF%1").arg(1234567890100LL + i), "--receiver",
            receivers.at(i), "--freight", i == 0 ? "" : "12.5", "--at",
            QStringLiteral("2024-05-06 14:%1:00").arg(i, 2, 10, QChar(u'0'))},
           from.path());
    }
    const auto seen = [&](const QString& home) {
        QByteArray all = ok({"list", "--period", "all"}, home);
        for (int id = 1; id <= receivers.size(); ++id)
            all += ok({"show", QString::number(id)}, home);
        return all;
    };
    const QByteArray before = seen(from.path());

    QStringList files;
    for (const char* name : {"all.csv", "all.txt", "all.xlsx", "all.htm"}) {
        files << from.filePath(QString::fromLatin1(name));
        ok({"export", "--out", files.last(), "--period", "all"}, from.path());
    }
    struct Output
    {
        const char* name;
        QByteArray bytes;
        QChar separator;
        bool holdsReceivers;
    };
    const Output outputs[] = {
        {"export csv", fileBytes(files[0]), u',', true},
        {"export txt", fileBytes(files[1]), u'\t', true},
        {"list --csv", ok({"list", "--period", "all", "--csv"}, from.path()), u',', true},
        {"list", ok({"list", "--period", "all"}, from.path()), u'\t', true},
        {"stats --csv", ok({"stats", "--period", "all", "--by", "courier", "--csv"}, from.path()), u',', false},
        {"stats", ok({"stats", "--period", "all", "--by", "courier"}, from.path()), u'\t', false},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::vector<QStringList> rows = SpreadsheetView::Cells(output.bytes, output.separator);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(SpreadsheetView::Formulas(rows), QStringList());
        QStringList cells;
        for (const QStringList& row : rows)
            cells += row;
        if (output.holdsReceivers) {
            EXPECT_TRUE(cells.contains("'" + receivers[0]) && cells.contains("'" + receivers[3]) &&
                        cells.contains("''=1+1"))
                << cells.join(" | ").toStdString();
        }
    }
    const QString sheet = SpreadsheetView::FirstSheetXml(files[2]);
    EXPECT_TRUE(sheet.contains(QStringLiteral("cmd|' /C calc'!A0"))) << sheet.toStdString();
    EXPECT_FALSE(SpreadsheetView::HoldsFormulas(sheet));
    const QString page = QString::fromUtf8(fileBytes(files[3]));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)</td>"))) << "escaped";
    EXPECT_TRUE(page.contains(QStringLiteral("<td>'=1+1</td>"))) << "no mark added";

    for (const QString& file : files.mid(0, 3)) {
        SCOPED_TRACE(file.toStdString());
        QTemporaryDir target;
        EXPECT_EQ(ok({"import", file}, target.path()), QStringLiteral("已导入7条寄件记录，0个待寄收件人\n").toUtf8());
        EXPECT_EQ(seen(target.path()), before);
    }
}

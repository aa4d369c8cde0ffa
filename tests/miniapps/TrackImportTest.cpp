/*
 * Tests the import of sendings from a table, step by step: recognising headers and cell values,
 * turning rows into a plan, storing that plan, and the windows around it. In most tests the rows,
 * header first, go to Prepare, whose plan is checked, and then to Store, after which the track
 * table and the receiver queue are counted. The database tests share the fixture's connection, so
 * a count includes tracks a test stored beforehand. Window tests must set the next dialog handler
 * or message box answer before the call that opens the window.
 */
#include "TrackDatabaseFixture.h"
#include "data/TableReadLimits.h"
#include "miniapps/wxexpress/logic/005ReceiverQueue.h"
#include "miniapps/wxexpress/logic/005ReceiverRecall.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005TrackImport.h"
#include "miniapps/wxexpress/logic/005TrackImportBatch.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/windows/DlgImportData.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "data/PagedRowSource.h"
#include "ui/Procedure.h"
#include "support/HandMadeWorkbook.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using Field = T005TrackImport::Field;

// Checks the two conversions the rest of the import builds on: a header's text to a field, and a
// cell's value to a date or a text. Neither needs a database, so the test runs without the
// fixture.
TEST(TrackImport, HeadersAndCells)
{
    // The fixture does this in SetUpTestSuite, which a plain TEST does not run.
    TWxExpressModule::Initialise();
    // Spaces around a header and a full-width colon at its end do not matter, and several wordings
    // lead to one field. An unknown or empty header gives no field: 订单号码 must not pass for a
    // waybill or phone number although it ends in 号码.
    const std::pair<const char*, std::optional<Field>> headers[] = {
        {"快递公司", Field::Company}, {"快递单号", Field::WaybillNo}, {" 收件人地址 ", Field::Receiver},
        {"收件人", Field::Name},      {"收件人：", Field::Name},      {"手机号码", Field::Phone},
        {"电话", Field::Phone},       {"收货地址", Field::Address},   {"收件地址", Field::Address},
        {"寄件时间", Field::SentAt},  {"时刻", Field::TimeOfDay},     {"备注", Field::Remark},
        {"运费", Field::Freight},     {"订单号码", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [header, field] : headers)
        EXPECT_EQ(T005TrackImport::FieldOfHeader(QString::fromUtf8(header)), field) << header;

    // The same minute in the shapes a cell can have: text with a bracketed note, slashes,
    // full-width digits, a sheet's serial number, a real date-time. In the serial, 45418 is the
    // day count for 2024-05-06 and 0.586805… × 24 h is 14:05. A date alone means midnight; an
    // impossible day, minute 65 or a letter among the digits gives an invalid QDateTime instead of
    // a partly read one.
    const QDateTime at(QDate(2024, 5, 6), QTime(14, 5));
    const std::pair<QVariant, QDateTime> times[] = {
        {QStringLiteral("2024-05-06 14:05(今天)"), at},
        {QStringLiteral("2024/5/6 14:05"), at},
        {QStringLiteral("２０２４-05-06 14:05:00"), at},
        {45418.586805555555, at},
        {QVariant(at), at},
        {QStringLiteral("2024年5月6日"), QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
        {QStringLiteral(" 2024-05-06 14:05:07 "), QDateTime(QDate(2024, 5, 6), QTime(14, 5, 7))},
        {QStringLiteral("2024-05-06 14:05:07(今天)"), QDateTime(QDate(2024, 5, 6), QTime(14, 5, 7))},
        {QStringLiteral("2024-02-30 14:05:07"), QDateTime()},
        {QStringLiteral("2024-05-06 14:65:07"), QDateTime()},
        {QStringLiteral("2024-05-06 1a:05:07"), QDateTime()},
        {QStringLiteral("昨天"), QDateTime()},
    };
    for (const auto& [cell, expected] : times)
        EXPECT_EQ(T005TrackImport::CellDateTime(cell), expected) << cell.toString().toStdString();
    // A long number kept as a double has to come out as plain digits. With six significant digits
    // it would read 1.23457e+11, and the waybill number would be lost.
    EXPECT_EQ(T005TrackImport::CellText(123456789012.0), "123456789012") << "a number typed into a sheet";
    EXPECT_EQ(T005TrackImport::CellText(12.5), "12.5");
}

namespace {

// Adds a scan into the real fill-in dialog to the database fixture, so that tests can see what the
// queue offers and what confirming takes from it.
class ReceiverQueue : public TTrackDatabaseTest
{
protected:
    // Scans a number into a new fill-in dialog and confirms it (or not).
    int fillIn(const QString& number, bool confirm, QString* receiver = nullptr)
    {
        TDlgWxExpressTrack dialog(nullptr);
        dialog.Init_ForAdd(1);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // A scanner acts as a keyboard: the digits arrive as key presses in the number box and
        // Return ends them.
        dialog.cboWaybillNo->setFocus();
        QTest::keyClicks(dialog.cboWaybillNo->lineEdit(), number);
        QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
        // Read after Return and before OK, so the caller gets what the scan alone put into the
        // receiver box, also when the dialog is then abandoned.
        if (receiver)
            *receiver = dialog.MemoReceiverAddress->toPlainText();
        // The dialog is destroyed here without its OK having been clicked; 0 stands for no track.
        if (!confirm)
            return 0;
        dialog.btnOK->click();
        return dialog.Result_TrackID();
    }
};

} // namespace

// Follows receivers without a waybill number from the file into the queue and out again. A scan
// only offers the oldest one; it leaves the queue when a dialog still holding it is confirmed.
TEST_F(ReceiverQueue, RowsWithoutANumberAreTakenInOrderOnePerScan)
{
    // There is no number column, so the rows can only be receivers waiting for one. The blank row
    // between them is skipped, neither refused nor queued, which is why the summary below speaks
    // of two.
    const std::vector<QVariantList> rows{
        {QStringLiteral("收件人"), QStringLiteral("电话"), QStringLiteral("收件地址"), QStringLiteral("备注")},
        {QStringLiteral("王五"), QStringLiteral("13800138000"), QStringLiteral("广东省深圳市南山区某路8号"),
         QStringLiteral("易碎")},
        {},
        {QStringLiteral("赵六"), 13600001111.0, QStringLiteral("北京市朝阳区建国路88号"), QVariant()},
    };
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    ASSERT_TRUE(plan.CanStore()) << plan.Summary().toStdString();
    EXPECT_EQ(plan.Summary(), QStringLiteral("将导入0条寄件记录，2个待寄收件人。"));
    QString error;
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error)) << error.toStdString();
    EXPECT_EQ(T005ReceiverQueue::Count(db), 2);

    {
        // The queued receiver cleared and another typed: the queue keeps it.
        TDlgWxExpressTrack dialog(nullptr);
        dialog.Init_ForAdd(1);
        // The scan puts the first waiting receiver into the box and remembers its queue ID.
        // Clearing the box drops that ID, and text typed afterwards does not bring it back, so OK
        // must not take 王五 from the queue or give his remark to 钱七.
        dialog.SetScannedNumber("SF1234567890100");
        EXPECT_NE(dialog.QueuedReceiverID(), 0);
        dialog.MemoReceiverAddress->clear();
        EXPECT_EQ(dialog.QueuedReceiverID(), 0);
        dialog.MemoReceiverAddress->setPlainText(QStringLiteral("钱七"));
        dialog.btnOK->click();
        ASSERT_GT(dialog.Result_TrackID(), 0);
        T005WxExpressTrack other;
        ASSERT_TRUE(other.Load_ByID(dialog.Result_TrackID()));
        EXPECT_EQ(other.Remark, QString()) << "the queued row's remark stays with it";
        EXPECT_EQ(T005ReceiverQueue::Count(db), 2);
    }
    QString receiver;
    EXPECT_EQ(fillIn("SF1234567890123", false, &receiver), 0);
    EXPECT_EQ(receiver, QStringLiteral("王五\n13800138000\n广东省深圳市南山区某路8号"));
    EXPECT_EQ(T005ReceiverQueue::Count(db), 2) << "a cancelled dialog leaves the receiver waiting";

    // The same number as in the cancelled dialog: nothing was stored under it, and 王五 is still
    // first in the queue.
    const int first = fillIn("SF1234567890123", true);
    ASSERT_GT(first, 0);
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(first));
    // The text box gives its lines separated by \n, but the stored address has \r\n. A comparison
    // of the two has to allow for that.
    EXPECT_EQ(stored.ReceiverAddress, QStringLiteral("王五\r\n13800138000\r\n广东省深圳市南山区某路8号"));
    EXPECT_EQ(stored.Remark, QStringLiteral("易碎")) << "the row's remark goes with it";
    EXPECT_EQ(T005ReceiverQueue::Count(db), 1);

    // The phone of 赵六 came in as the number 13600001111.0 and must be offered as plain digits,
    // without exponent or decimal point.
    ASSERT_GT(fillIn("SF1234567890124", true, &receiver), 0);
    EXPECT_EQ(receiver, QStringLiteral("赵六\n13600001111\n北京市朝阳区建国路88号"));
    EXPECT_EQ(T005ReceiverQueue::Count(db), 0);
    fillIn("SF1234567890125", false, &receiver);
    EXPECT_EQ(receiver, QString()) << "an empty queue leaves the receiver to the user";
}

// One refused row holds back the whole file by default. The rows mix a duplicate, a good sending,
// a queue receiver and four refusals, so that the good ones would show up in the counts if they
// were written.
TEST_F(ReceiverQueue, ARefusedRowStoresNothing)
{
    // Stored at 09:00:30, while the file says 09:00. Sendings are compared by the minute, so the
    // first row below is the same sending.
    storeTrack(1, "SF1", QStringLiteral("甲"), QDateTime(QDate(2024, 5, 6), QTime(9, 0, 30)));
    // Row numbers in the messages count the header as row 1, so SF3 stands in row 5. Its 201
    // characters are one over the limit; 圆通 is not among the known companies; -3 is negative;
    // 8.125 has one decimal too many. SF2, with an empty company, and the receiver 丙 are in order.
    const std::vector<QVariantList> rows{
        {QStringLiteral("快递单号"), QStringLiteral("收件人地址"), QStringLiteral("寄件时间"),
         QStringLiteral("快递公司"), QStringLiteral("运费")},
        {"SF1", QStringLiteral("甲"), QStringLiteral("2024-05-06 09:00"), QStringLiteral("顺丰")},
        {"SF2", QStringLiteral("乙"), QStringLiteral("2024-05-06 09:01"), QString(), 12.5},
        {QString(), QStringLiteral("丙"), QVariant(), QVariant()},
        {"SF3", QString(201, QChar(0x4e01)), QVariant(), QVariant()},
        {"DP4", QStringLiteral("丁"), QVariant(), QStringLiteral("圆通")},
        {"SF5", QStringLiteral("戊"), QVariant(), QVariant(), QStringLiteral("-3")},
        {"SF6", QStringLiteral("己"), QVariant(), QVariant(), QStringLiteral("8.125")},
    };
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    EXPECT_EQ(plan.Duplicates, 1) << "SF1 was sent in that minute";
    EXPECT_EQ(plan.Refused, (QStringList{QStringLiteral("第5行：收件人信息超过200个字符"),
                                         QStringLiteral("第6行：不认识的快递公司“圆通”"),
                                         QStringLiteral("第7行：运费不能为负数（“-3”）"),
                                         QStringLiteral("第8行：运费最多两位小数（“8.125”）")}));
    QString error;
    EXPECT_FALSE(T005TrackImport::Store(db, plan, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("第6行")));
    // The one track is the one stored before the import: SF2 was not written, and 丙 did not reach
    // the queue.
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1);
    EXPECT_EQ(T005ReceiverQueue::Count(db), 0);
}

TEST_F(ReceiverQueue, StoredSendingsAreLeftOutOnEveryDayTheDatabaseHolds)
{
    // Days with sendings, days without: a day the database holds nothing of
    // is not asked row by row, and a minute that ends at midnight is its own.
    storeTrack(1, "SF1", QStringLiteral("甲"), QDateTime(QDate(2024, 5, 6), QTime(23, 59, 30)));
    storeTrack(1, "SF7", QStringLiteral("乙"), QDateTime(QDate(2024, 5, 8), QTime(8, 0, 10)));
    // Number and minute together decide. SF1 at 23:59:05 shares its minute with the stored
    // 23:59:30, but 00:00:05, only 35 seconds after that, is a new sending. SF7 at 08:00:50 and at
    // 08:00 both match the stored 08:00:10; a day later it is new. SF8 shares the minute but not
    // the number.
    const std::vector<QVariantList> rows{
        {QStringLiteral("快递单号"), QStringLiteral("收件人地址"), QStringLiteral("寄件时间")},
        {"SF1", QStringLiteral("甲"), QStringLiteral("2024-05-06 23:59:05")},
        {"SF1", QStringLiteral("甲"), QStringLiteral("2024-05-07 00:00:05")},
        {"SF7", QStringLiteral("乙"), QStringLiteral("2024-05-08 08:00:50")},
        {"SF7", QStringLiteral("乙"), QStringLiteral("2024-05-09 08:00:50")},
        {"SF8", QStringLiteral("丙"), QStringLiteral("2024-05-08 08:00:20")},
        {"SF9", QStringLiteral("丁"), QStringLiteral("2024-05-15 10:00:00")},
        {"SF7", QStringLiteral("乙"), QStringLiteral("2024-05-08 08:00")},
    };
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    EXPECT_EQ(plan.DuplicateRows, (std::vector<qint64>{2, 4, 8}));
    // Seven rows less the three duplicates. Duplicates do not stop the others from being stored,
    // so the two tracks already there become six.
    EXPECT_EQ(plan.TrackCount, 4);
    QString error;
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error)) << error.toStdString();
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 6);
}

// Runs one file through the window three times: cancelled, confirmed, and rewritten with a bad
// number. The preview must show what would happen without having written anything.
TEST_F(ReceiverQueue, ThePreviewShowsTheMappingAndImportsOnlyAfterOk)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("订单.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file starts with a byte order mark, which must not become part of the first header, or
    // 快递单号 would not be recognised. The second row has no number and so belongs to the queue.
    out.write(QStringLiteral("\xFEFF快递单号,收件人,订单号,寄件时间\r\nSF1,王五,A-1,2024-05-06 09:00\r\n,赵六,A-2,\r\n")
                  .toUtf8());
    out.close();
    bool cancelled = false;
    // The handler stands in for the user: it gets the dialog, and what it returns is taken as the
    // dialog's result.
    TxModalDialog::SetNextHandler([&](QDialog& d) {
        auto& dialog = static_cast<TDlgImportData&>(d);
        // The mapping grid has a row for each of the file's four columns, with the field it goes
        // to in its second column. 订单号 is shown as not imported instead of being left out.
        EXPECT_EQ(dialog.gridMapping->rowCount(), 4);
        EXPECT_EQ(dialog.gridMapping->item(1, 1)->text(), QStringLiteral("收件人姓名"));
        EXPECT_EQ(dialog.gridMapping->item(2, 1)->text(), QStringLiteral("（不导入）"));
        EXPECT_EQ(dialog.gridRows->rowCount(), 2);
        EXPECT_EQ(dialog.gridRows->item(1, 1)->text(), QStringLiteral("赵六"));
        EXPECT_EQ(dialog.lblSummary->text(), QStringLiteral("将导入1条寄件记录，1个待寄收件人。"));
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0) << "nothing written yet";
        cancelled = true;
        return int(TBaseDialog::mrCancel);
    });
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, file), 0);
    // The checks above sit inside the handler. Had no dialog opened, they would have been skipped
    // silently, and this flag is what tells.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);

    TxModalDialog::SetNextHandler([](QDialog&) { return int(TBaseDialog::mrOK); });
    TProcedure::SetNextAnswer(TProcedure::IDOK); // the report
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, file), 1);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1);
    EXPECT_EQ(T005ReceiverQueue::Count(db), 1);

    // A refused row: the preview says why and offers no import.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Opening with WriteOnly empties the file, so only these lines remain. A Chinese character
    // cannot be part of a waybill number, and the first data row is row 2 in the message.
    out.write(QStringLiteral("快递单号,收件人\r\nSF 九,王五\r\n").toUtf8());
    out.close();
    TxModalDialog::SetNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TDlgImportData&>(d);
        EXPECT_FALSE(dialog.btnOK->isEnabled());
        EXPECT_TRUE(dialog.lblSummary->text().contains(QStringLiteral("第2行：")))
            << dialog.lblSummary->text().toStdString();
        return int(TBaseDialog::mrCancel);
    });
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, file), 0);
}

TEST_F(ReceiverQueue, ImportedTracksAreFoundAfterTheNewestWereDeleted)
{
    // Keyed tracks, the keys' watermark moved past them, then all deleted:
    // the imported tracks get IDs below the watermark.
    for (int i = 1; i <= 3; ++i)
        storeTrack(1, QStringLiteral("SF%1").arg(i), QStringLiteral("甲"), QDateTime(QDate(2024, 5, 6), QTime(9, i)));
    // Gives the three tracks their search keys and moves the watermark on. A later catch-up that
    // looks only above it would pass over tracks with lower IDs, so the import has to see to the
    // keys of its own tracks.
    ASSERT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 3);
    ASSERT_TRUE(QSqlQuery(db.Connection()).exec(QStringLiteral("delete from t_005_WxExpress_Track")));
    ASSERT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);
    const std::vector<QVariantList> rows{
        {QStringLiteral("快递单号"), QStringLiteral("收件人地址")},
        {"SF7", QStringLiteral("王五，13800138000，广东省深圳市南山区某路8号")},
    };
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    QString error;
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error)) << error.toStdString();
    // The test calls no CatchUp between storing and searching. The receiver must be suggested by
    // name here and found below by the last four digits of the phone, 8000.
    EXPECT_EQ(T005ReceiverRecall::Suggest(db.Connection(), QStringLiteral("王五")),
              QStringList{QStringLiteral("王五，13800138000，广东省深圳市南山区某路8号")});
    TPagedRowSource found(&db);
    ASSERT_TRUE(found.Open(T005WxExpressTrackKeys::SearchQuery(QStringLiteral("8000"))));
    EXPECT_EQ(found.RowCount(), 1) << "the list's search finds it too";
}

TEST_F(ReceiverQueue, TracksAreStoredInBatchesWithTheirKeysAndAboveRowsStoredWithoutTheSequence)
{
    // A row stored with an ID the sequence has not given yet, inside the
    // second batch's IDs: that batch is refused by the engine and stored
    // again row by row above it; the batches around it, and the shorter
    // last one, go in whole. Every row keeps its values and its keys.
    const int first = storeTrack(1, "SF1", QStringLiteral("甲"), QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    // The first batch takes the IDs first + 1 to first + TracksPerBatch, so this is the third ID
    // of the second batch. The collision therefore comes after some of that batch's IDs have been
    // drawn.
    const int taken = first + T005TrackImportBatch::TracksPerBatch + 3;
    ASSERT_TRUE(QSqlQuery(db.Connection())
                    .exec(QStringLiteral("insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, "
                                         "ReceiverAddress, Freight, CreationDateTime, Remark) values "
                                         "(%1, 1, 'SF2', '乙', 0, '2024-05-06 09:01:00', '')")
                              .arg(taken)));
    // Three full batches and a last one of five rows.
    const int count = 3 * T005TrackImportBatch::TracksPerBatch + 5;
    std::vector<QVariantList> rows{{QStringLiteral("快递单号"), QStringLiteral("收件人地址"),
                                    QStringLiteral("寄件时间"), QStringLiteral("运费"), QStringLiteral("备注")}};
    // Every value depends on i, so a row stored with another row's values is noticed. The numbers
    // all have seven digits, which makes their text order the order of i; the query below relies
    // on it. Odd rows have a freight of 12.5, even rows none.
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("YT%1").arg(1000000 + i),
                        QStringLiteral("王五%1，1380013%2，广东省深圳市南山区某路%1号").arg(i).arg(1000 + i, 4),
                        QStringLiteral("2024-05-07 10:%1:07").arg(i % 60, 2, 10, QLatin1Char('0')),
                        i % 2 ? QVariant(QStringLiteral("12.5")) : QVariant(), QStringLiteral("备注%1").arg(i)});
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    ASSERT_EQ(plan.TrackCount, count);
    QString error;
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error)) << error.toStdString();

    QSqlQuery stored(db.Connection());
    // A left join, so that a track without keys still appears: its k.TrackID is null, reads as 0
    // and fails the comparison with the track's own ID.
    ASSERT_TRUE(stored.exec(QStringLiteral("select t.TrackID, t.WayBillNo, t.ReceiverAddress, t.Freight, "
                                           "t.CreationDateTime, t.Remark, t.CompanyID, k.TrackID from "
                                           "t_005_WxExpress_Track t left join T_005_WxExpress_SearchKey k on "
                                           "k.TrackID = t.TrackID where t.WayBillNo starting with 'YT' order by "
                                           "t.WayBillNo")));
    QSet<int> ids;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(stored.next()) << i;
        EXPECT_EQ(stored.value(1).toString(), QStringLiteral("YT%1").arg(1000000 + i));
        EXPECT_EQ(stored.value(2).toString(), rows[i + 1][1].toString());
        EXPECT_DOUBLE_EQ(stored.value(3).toDouble(), i % 2 ? 12.5 : 0.0);
        // The seconds are stored as given, although duplicates are judged by the minute.
        EXPECT_EQ(stored.value(4).toDateTime(), QDateTime(QDate(2024, 5, 7), QTime(10, i % 60, 7)));
        EXPECT_EQ(stored.value(5).toString(), QStringLiteral("备注%1").arg(i));
        // The file has no company column, so the company has to come from the shape of the number.
        EXPECT_EQ(stored.value(6).toInt(), T005WaybillNo::CompanyOfShape(stored.value(1).toString()));
        EXPECT_EQ(stored.value(7).toInt(), stored.value(0).toInt()) << "the track's keys are stored with it";
        EXPECT_NE(stored.value(0).toInt(), taken);
        ids.insert(stored.value(0).toInt());
    }
    EXPECT_FALSE(stored.next());
    EXPECT_EQ(ids.size(), count);
    // The imported rows, the track stored first and the one inserted by hand.
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), count + 2);
    EXPECT_EQ(db.GetRecordCount_ByTableName("T_005_WxExpress_SearchKey", -1), count + 1);
    // One row from the first batch, one from the batch stored row by row, and the last row of the
    // short batch, so that each way of storing has its keys compared.
    for (int i : {0, T005TrackImportBatch::TracksPerBatch + 1, count - 1}) {
        const QList<qint32> keys = T005WxExpressTrackKeys::KeysOf(rows[i + 1][0].toString(), rows[i + 1][1].toString());
        QSqlQuery key(db.Connection());
        ASSERT_TRUE(key.exec(QStringLiteral("select k.K1, k.K2 from T_005_WxExpress_SearchKey k join "
                                            "t_005_WxExpress_Track t on t.TrackID = k.TrackID where t.WayBillNo = '%1'")
                                 .arg(rows[i + 1][0].toString())));
        ASSERT_TRUE(key.next());
        // QList::value gives 0 past the end of the list and a null column reads as 0 too, so a
        // text with fewer than two keys compares correctly.
        EXPECT_EQ(key.value(0).toInt(), keys.value(0));
        EXPECT_EQ(key.value(1).toInt(), keys.value(1));
    }
}

// Once a sheet has written a phone as 1.38001E+10, its last digits are gone: read back, it would
// be 13800100000, someone else's number. Such a row is refused instead of converted.
TEST(TrackImport, APhoneASpreadsheetTurnedIntoScientificNotationIsRefused)
{
    // What counts is a decimal number with an exponent standing on its own. A decimal in a house
    // number, E+10 without digits before it, and the same pattern enclosed in letters are ordinary
    // text.
    const std::pair<const char*, bool> receivers[] = {
        {"王五\n1.38001E+10\n北京市朝阳区", true},
        {"王五，1.38001e+10，北京市朝阳区", true},
        {"1,38001E+10", true}, // a comma as the decimal mark
        {"王五\n13800138000\n北京市朝阳区", false},
        {"北京市朝阳区某路1.5号", false},
        {"E+10栋3单元", false},
        {"SF1.2E+3A", false},
    };
    for (const auto& [receiver, refused] : receivers)
        EXPECT_EQ(!T005TrackImport::ReceiverProblem(QString::fromUtf8(receiver)).isEmpty(), refused) << receiver;

    const std::vector<QVariantList> rows{
        {QStringLiteral("快递单号"), QStringLiteral("收件人"), QStringLiteral("电话")},
        {"SF1", QStringLiteral("王五"), QStringLiteral("1.38001E+10")},
        {QVariant(), QStringLiteral("赵六"), QStringLiteral("1.36E+10")},
        {"SF2", QStringLiteral("钱七"), 13800138000.0},
    };
    // No database is handed over and the time is fixed, so the outcome depends on the rows alone.
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    ASSERT_EQ(plan.Refused.size(), 2) << plan.Refused.join('\n').toStdString();
    EXPECT_TRUE(plan.Refused.at(0).startsWith(QStringLiteral("第2行：电话“1.38001E+10”")))
        << plan.Refused.at(0).toStdString();
    EXPECT_TRUE(plan.Refused.at(1).startsWith(QStringLiteral("第3行：电话“1.36E+10”"))) << "a queued receiver too";
    EXPECT_EQ(plan.TrackCount, 1) << "a phone stored as a whole number is fine";
}

// Storing the good rows of a partly refused file is a separate decision, with its own button and
// its own dialog result. The same file is first cancelled, then stored that way.
TEST_F(ReceiverQueue, TheGoodRowsAreStoredOnlyOnTheirOwnChoice)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("订单.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Row 2 is a sending and row 4 a receiver for the queue. Row 3 has a phone with lost digits
    // and row 5 a number with Chinese characters, hence two refused, one sending and one waiting
    // receiver.
    out.write(QStringLiteral("快递单号,收件人,电话,寄件时间\r\n"
                             "SF1,王五,13800138000,2024-05-06 09:00\r\n"
                             "SF2,赵六,1.38001E+10,2024-05-06 09:01\r\n"
                             ",钱七,13600001111,\r\n"
                             "SF3 三号,孙八,13700001111,\r\n")
                  .toUtf8());
    out.close();

    // The default stays all or none: 导入 is off, the refused rows are listed.
    TxModalDialog::SetNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TDlgImportData&>(d);
        EXPECT_FALSE(dialog.btnOK->isEnabled());
        // The default button is the disabled one, so pressing Enter does nothing.
        EXPECT_TRUE(dialog.btnOK->isDefault()) << "Enter never chooses the good rows";
        // isHidden asks whether the button itself was hidden. isVisible would also depend on the
        // dialog being on the screen.
        EXPECT_FALSE(dialog.btnImportGood->isHidden());
        EXPECT_EQ(dialog.lblSummary->text(),
                  QStringLiteral(
                      "有2行不能导入（见下表）。可以修改文件后重新导入，或者只导入其余的1条寄件记录、1个待寄收件人。"));
        EXPECT_FALSE(dialog.gridRefused->isHidden());
        EXPECT_EQ(dialog.gridRefused->rowCount(), 2);
        EXPECT_EQ(dialog.gridRefused->item(0, 0)->text(), QStringLiteral("第3行"));
        EXPECT_TRUE(dialog.gridRefused->item(0, 1)->text().startsWith(QStringLiteral("电话“1.38001E+10”")));
        EXPECT_EQ(dialog.gridRefused->item(1, 0)->text(), QStringLiteral("第5行"));
        return int(TBaseDialog::mrCancel);
    });
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, file), 0);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);
    EXPECT_EQ(T005ReceiverQueue::Count(db), 0);

    TxModalDialog::SetNextHandler([](QDialog&) { return int(TDlgImportData::mrGoodRows); });
    TProcedure::SetNextAnswer(TProcedure::IDOK); // the report
    EXPECT_GT(TDlgImportData_UI::ShowFile(nullptr, file), 0);
    EXPECT_EQ(TProcedure::LastText(), QStringLiteral("已导入1条寄件记录，1个待寄收件人；2行不能导入，没有导入。"));
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1);
    EXPECT_EQ(T005ReceiverQueue::Count(db), 1);

    // A file whose rows are all refused offers nothing to store.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("快递单号,收件人\r\nSF 九,王五\r\n").toUtf8());
    out.close();
    // The same row as in the file, given straight to Prepare: Store must refuse a plan without
    // good rows even when asked for the good ones only, and not rely on the button being hidden.
    const T005TrackImport::Plan none =
        T005TrackImport::Prepare({{QStringLiteral("快递单号")}, {"SF 九"}}, TClock::Now());
    EXPECT_FALSE(none.CanStoreGoodRows());
    QString error;
    EXPECT_FALSE(T005TrackImport::Store(db, none, &error, T005TrackImport::Rows::GoodOnly));
    TxModalDialog::SetNextHandler([](QDialog& d) {
        EXPECT_TRUE(static_cast<TDlgImportData&>(d).btnImportGood->isHidden());
        return int(TBaseDialog::mrCancel);
    });
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, file), 0);
}

// Checks the window that lists the queue: the order, the layout of the text, and that clearing
// needs a Yes.
TEST_F(ReceiverQueue, TheWaitingReceiversAreListedAndCleared)
{
    ASSERT_TRUE(T005ReceiverQueue::Add(db, QStringLiteral("王五\r\n13800138000"), QStringLiteral("易碎")));
    ASSERT_TRUE(T005ReceiverQueue::Add(db, QStringLiteral("赵六"), QString()));
    const std::vector<T005ReceiverQueue::Entry> all = T005ReceiverQueue::All(db);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].ReceiverAddress, QStringLiteral("王五\r\n13800138000")) << "in the queue's order";
    EXPECT_EQ(all[1].ReceiverAddress, QStringLiteral("赵六"));

    TDlgReceiverQueue dialog(nullptr);
    dialog.Reload();
    ASSERT_EQ(dialog.gridQueue->rowCount(), 2);
    // The stored line break is shown as a space, so that a receiver takes one line in the grid.
    EXPECT_EQ(dialog.gridQueue->item(0, 1)->text(), QStringLiteral("王五 13800138000"));
    EXPECT_EQ(dialog.gridQueue->item(0, 2)->text(), QStringLiteral("易碎"));
    EXPECT_TRUE(dialog.btnClear->isEnabled());

    TProcedure::SetNextAnswer(TProcedure::IDNO);
    dialog.btnClear->click();
    EXPECT_EQ(T005ReceiverQueue::Count(db), 2) << "清空 asks first";
    TProcedure::SetNextAnswer(TProcedure::IDYES);
    dialog.btnClear->click();
    EXPECT_EQ(T005ReceiverQueue::Count(db), 0);
    EXPECT_EQ(dialog.gridQueue->rowCount(), 0);
    EXPECT_FALSE(dialog.btnClear->isEnabled());
    EXPECT_EQ(dialog.lblCount->text(), QStringLiteral("没有待寄收件人。"));
}

// Control characters are refused with their code point, as they cannot be seen in the message
// otherwise. Line breaks are allowed, and a tab is named as such.
TEST(TrackImport, ControlCharactersOtherThanLineBreaksAreRefused)
{
    TWxExpressModule::Initialise();
    const std::pair<QString, QString> cells[] = {
        {QStringLiteral("王五") + QChar(0) + QStringLiteral("五"), QStringLiteral("收件人信息中有控制字符（U+0000）")},
        {QStringLiteral("王五\x01"), QStringLiteral("收件人信息中有控制字符（U+0001）")},
        {QStringLiteral("王\t五"), QStringLiteral("收件人信息中有制表符（U+0009）")},
        {QStringLiteral("王") + QChar(0x85) + QStringLiteral("五"), QStringLiteral("收件人信息中有控制字符（U+0085）")},
    };
    std::vector<QVariantList> rows{{QStringLiteral("快递单号"), QStringLiteral("收件人地址"), QStringLiteral("备注")}};
    for (const auto& [receiver, refusal] : cells)
        rows.push_back({QStringLiteral("SF1"), receiver, QVariant()});
    rows.push_back({QStringLiteral("SF2"), QStringLiteral("王五"), QStringLiteral("易碎\x1b")});
    // The row that must pass: both kinds of line break in the receiver and one in the remark. The
    // U+0000 in the number is dropped, leaving SF3, instead of causing a refusal.
    rows.push_back({QStringLiteral("SF") + QChar(0) + QStringLiteral("3"), QStringLiteral("王五\r\n13800138000\n北京"),
                    QStringLiteral("两\n行")});
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    ASSERT_EQ(plan.Refused.size(), 5) << plan.Refused.join('\n').toStdString();
    // cells[0] follows the header and so is row 2; the bad remark, added after the four, is row 6.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plan.Refused.at(i), QStringLiteral("第%1行：%2").arg(i + 2).arg(cells[i].second));
    EXPECT_EQ(plan.Refused.at(4), QStringLiteral("第6行：备注中有控制字符（U+001B）"));
    EXPECT_EQ(plan.TrackCount, 1) << "line breaks are a receiver's; a waybill number drops what it cannot hold";
}

// The plan keeps what the preview shows and the first refused rows, never
// the file's rows: a file of a million rows needs no more memory than one
// of ten.
TEST_F(ReceiverQueue, ThePlanNamesTheFirstRefusedRowsAndCountsTheOthers)
{
    std::vector<QVariantList> rows{{QStringLiteral("快递单号"), QStringLiteral("收件人")}};
    // Five more than the plan names, so that the count, the list and the closing line of the
    // summary have to differ.
    const qint64 refused = T005TrackImport::MaxNamedRefusals + 5;
    for (qint64 i = 0; i < refused; ++i)
        rows.push_back({QStringLiteral("SF 九"), QStringLiteral("王五")});
    rows.push_back({QStringLiteral("SF1"), QStringLiteral("王五")});
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    EXPECT_EQ(plan.RefusedCount, refused);
    EXPECT_EQ(plan.Refused.size(), T005TrackImport::MaxNamedRefusals);
    EXPECT_EQ(plan.Preview.size(), static_cast<size_t>(T005TrackImport::PreviewRows));
    EXPECT_TRUE(plan.Summary().endsWith(QStringLiteral("\n……另有5行不能导入")))
        << plan.Summary().right(40).toStdString();

    TDlgImportData dialog(nullptr);
    dialog.Init(QStringLiteral("orders.csv"), plan);
    // The row after the named ones says how many more there are.
    ASSERT_EQ(dialog.gridRefused->rowCount(), T005TrackImport::MaxNamedRefusals + 1);
    EXPECT_EQ(dialog.gridRefused->item(T005TrackImport::MaxNamedRefusals, 1)->text(),
              QStringLiteral("另有5行不能导入"));
    EXPECT_EQ(dialog.gridRows->rowCount(), T005TrackImport::PreviewRows);

    QString error;
    // The only good row is the last, behind all the refused ones. It is still stored, though the
    // plan neither names all the refusals nor keeps the file's rows.
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error, T005TrackImport::Rows::GoodOnly)) << error.toStdString();
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1);
}

// The file is read again to be stored: one changed after its preview
// stores nothing, and says so.
TEST_F(ReceiverQueue, AFileChangedAfterItsPreviewStoresNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("订单.csv"));
    // The QFile is closed as the lambda ends, so the bytes are in the file before Prepare or Store
    // opens it.
    const auto write = [&](const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    const QByteArray original = QStringLiteral("快递单号,收件人\r\nSF1,王五\r\n,赵六\r\n").toUtf8();
    write(original);
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(T005TrackImport::FileSource(file), TClock::Now(), &db);
    ASSERT_TRUE(plan.CanStore()) << plan.Summary().toStdString();
    // SF1 becomes SF2: the same size and the same number of rows, so only a comparison of the
    // content can notice it.
    write(QStringLiteral("快递单号,收件人\r\nSF2,王五\r\n,赵六\r\n").toUtf8());
    QString error;
    EXPECT_FALSE(T005TrackImport::Store(db, plan, &error));
    EXPECT_EQ(error, QStringLiteral("文件在预览之后被修改了，什么也没有写入，请重新导入"));
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);
    EXPECT_EQ(T005ReceiverQueue::Count(db), 0);

    // The rows of the preview are unchanged and one follows them. The difference shows only at the
    // end, by when the earlier rows have been read, and still none of them may stay in the table
    // or the queue.
    write(QStringLiteral("快递单号,收件人\r\nSF1,王五\r\n,赵六\r\n,钱七\r\n").toUtf8());
    EXPECT_FALSE(T005TrackImport::Store(db, plan, &error)) << "a row more";
    EXPECT_EQ(T005ReceiverQueue::Count(db), 0);

    // The original bytes, written anew, are accepted: the content decides. The two failed attempts
    // have not used up the plan.
    write(original);
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error)) << error.toStdString();
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1);
    EXPECT_EQ(T005ReceiverQueue::Count(db), 1);
}

// The window's import holds a file to the readers' limits as the command
// does: refused before its header, a box says why; refused further on, the
// preview shows the reader's line and offers nothing to store.
TEST_F(ReceiverQueue, TheDialogSaysWhyAFileIsRefusedAndStoresNothing)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("订单.csv"));
    QFile out(text);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Bytes that are not valid UTF-8; 0xFF never occurs in it. The file fails before a header is
    // found, so a message box is answered here and no handler for a preview is set.
    out.write("\x80\x81\xff\r\n");
    out.close();
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, text), 0);
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("不是可识别编码的文本")))
        << TProcedure::LastText().toStdString();

    const QString book = dir.filePath(QStringLiteral("订单.xlsx"));
    using THandMadeWorkbook::Row;
    // The last row has no cells, but its number, 2147483647, is far beyond the limit. The reader
    // has to judge by the number given, not by how many rows it has met.
    ASSERT_TRUE(THandMadeWorkbook::Write(book, THandMadeWorkbook::OneSheet(Row(1, {QStringLiteral("快递单号")}) +
                                                                           Row(2, {QStringLiteral("SF1234567890123")}) +
                                                                           "<row r=\"2147483647\"/>")));
    bool shown = false;
    TxModalDialog::SetNextHandler([&](QDialog& d) {
        auto& dialog = static_cast<TDlgImportData&>(d);
        EXPECT_FALSE(dialog.btnOK->isEnabled());
        EXPECT_TRUE(dialog.btnImportGood->isHidden());
        EXPECT_EQ(dialog.lblSummary->text(),
                  QStringLiteral("第2147483647行：超过%1行的上限").arg(TTableReadLimits::MaxRows));
        EXPECT_EQ(dialog.gridRows->rowCount(), 1) << "the rows before it";
        shown = true;
        return int(TBaseDialog::mrCancel);
    });
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, book), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);
}

TEST_F(ReceiverQueue, AnImportCancelledFromItsProgressStoresNothingAndOneLetRunStoresAll)
{
    // Rows enough for several calls of the progress, one of them a receiver
    // for the queue.
    std::vector<QVariantList> rows{
        {QStringLiteral("快递单号"), QStringLiteral("收件人地址"), QStringLiteral("寄件时间")}};
    const int count = 2500;
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("ZT%1").arg(2000000 + i), QStringLiteral("赵六%1，13900139000").arg(i),
                        QStringLiteral("2024-06-01 08:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))});
    // The queue's receiver comes last, so a cancelled run must leave it out as well and a full run
    // must get as far as this row.
    rows.push_back({QString(), QStringLiteral("孙七，13700137000"), QString()});
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), &db);
    ASSERT_EQ(plan.TrackCount, count);
    ASSERT_EQ(plan.QueueCount, 1);
    const auto stored = [this] {
        return db.DoSelect_ScalarInt(
            QStringLiteral("select count(*) from t_005_WxExpress_Track where WayBillNo starting with 'ZT'"));
    };
    const int queuedBefore = T005ReceiverQueue::Count(db);

    // Cancelled at its third call: rolled back whole, its reason said.
    int calls = 0;
    QString error;
    // The progress function returns true to go on. Here it gives true, true, false, and the count
    // of 3 below shows that it is not asked again after its refusal.
    EXPECT_FALSE(T005TrackImport::Store(db, plan, &error, T005TrackImport::Rows::AllOrNone,
                                        [&](qint64, qint64) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(error, T005TrackImport::CancelledText());
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(T005ReceiverQueue::Count(db), queuedBefore);

    // Let run: the counts only grow, within the file's rows, and all is stored.
    std::vector<std::pair<qint64, qint64>> seen;
    ASSERT_TRUE(T005TrackImport::Store(db, plan, &error, T005TrackImport::Rows::AllOrNone,
                                       [&](qint64 read, qint64 inAll) {
                                           seen.emplace_back(read, inAll);
                                           return true;
                                       }))
        << error.toStdString();
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i) {
        // The total is the 2500 sendings and the one receiver; the header is not counted.
        EXPECT_EQ(seen[i].second, count + 1);
        EXPECT_LE(seen[i].first, seen[i].second);
        if (i > 0) {
            EXPECT_GT(seen[i].first, seen[i - 1].first);
        }
    }
    EXPECT_EQ(stored(), count);
    EXPECT_EQ(T005ReceiverQueue::Count(db), queuedBefore + 1);
}

// Cancels through the real progress box. That works only if the import lets events through while
// it stores, since timer and button both depend on the event loop.
TEST_F(ReceiverQueue, TheWindowsImportShowsItsProgressAndItsCancelStoresNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("一个月.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray text = QStringLiteral("快递单号,收件人,寄件时间\r\n").toUtf8();
    // Enough rows for the box to appear and be cancelled before the work is done. The day runs
    // from 01 to 28, so every date is valid.
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("JD%1,钱七%1 13600001111,2024-07-%2 10:00\r\n")
                    .arg(3000000 + i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    out.write(text);
    out.close();

    // 取消 in the progress box, as soon as it is there.
    bool boxSeen = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        // The test holds no pointer to the box, so it looks through the top-level windows and goes
        // by the object name, which sets it apart from other progress dialogs.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QProgressDialog*>(widget);
                box && box->objectName() == QLatin1String("dlgImportProgress")) {
                boxSeen = true;
                box->cancel();
            }
        }
    });
    // Repeats every 20 ms, as the box need not be there at the first tick.
    canceller.start(20);
    // Accepts the preview, which starts the storing that the timer then interrupts.
    TxModalDialog::SetNextHandler([](QDialog&) { return int(TBaseDialog::mrOK); });
    TProcedure::SetNextAnswer(TProcedure::IDOK); // the report
    EXPECT_EQ(TDlgImportData_UI::ShowFile(nullptr, file), 0);
    canceller.stop();
    EXPECT_TRUE(boxSeen) << "the events went through while the rows were stored";
    EXPECT_EQ(TProcedure::LastText(), QStringLiteral("导入已取消，什么也没有写入。"));
    EXPECT_EQ(db.DoSelect_ScalarInt(
                  QStringLiteral("select count(*) from t_005_WxExpress_Track where WayBillNo starting with 'JD'")),
              0);
}

#include "TrackDatabaseFixture.h"
#include "support/FileBytes.h"
#include "support/KeptSendingsFile.h"

#include "miniapps/wxexpress/logic/005WxExpressKeptStore.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptWriteBack.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"

#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {

using Entry = T005WxExpressPendingTracks::Entry;

T005WxExpressTrack sending(const QString& number, int minute = 0)
{
    T005WxExpressTrack track;
    track.CompanyID = 1;
    track.WayBillNo = number;
    track.ReceiverAddress = QStringLiteral("王五 13800000000 深圳市南山区");
    track.Freight = 12.5;
    track.CreationDateTime = QDateTime(QDate(2026, 3, 2), QTime(9, minute % 60));
    track.Remark = QStringLiteral("易碎");
    return track;
}

class KeptSendings : public TTrackDatabaseTest
{
protected:
    QString filePath() const { return QDir(temp.Dir()).filePath(T005WxExpressPendingTracks::FileName); }

    int scalar(const QString& sql, const QVariant& value = {})
    {
        QSqlQuery query(db.Connection());
        query.prepare(sql);
        if (value.isValid())
            query.addBindValue(value);
        EXPECT_TRUE(query.exec() && query.next()) << sql.toStdString() << query.lastError().text().toStdString();
        return query.value(0).toInt();
    }
    int rowsWithNumber(const QString& number)
    {
        return scalar(QStringLiteral("select count(*) from t_005_WxExpress_Track where WayBillNo = ?"), number);
    }
    int rowsWithKey(const QString& key)
    {
        return scalar(QStringLiteral("select count(*) from t_005_WxExpress_Track where KeptKey = ?"), key);
    }
    int rows() { return scalar(QStringLiteral("select count(*) from t_005_WxExpress_Track")); }
    // Files beside the kept-sendings file whose name says they were moved
    // aside.
    QStringList setAsideFiles() const
    {
        return QDir(temp.Dir()).entryList({QStringLiteral("PendingTracks.unreadable-*.json")}, QDir::Files);
    }
};

// A write-back killed after a batch's commit and before the file's update
// left rows in the table and their entries in the file; the next write-back
// recognises them by their keys.
struct CutShort
{
    const char* name;
    int kept;
    QList<int> storedBefore; // entries committed by the write-back that was cut short
    int batchSize;
};

void PrintTo(const CutShort& c, std::ostream* os)
{
    *os << c.name;
}

class KeptSendingsCutShort : public KeptSendings, public ::testing::WithParamInterface<CutShort>
{
};

TEST_P(KeptSendingsCutShort, AWriteBackAfterACrashStoresEachKeptSendingOnce)
{
    const CutShort& c = GetParam();
    T005WxExpressPendingTracks file(filePath());
    for (int i = 0; i < c.kept; ++i)
        ASSERT_TRUE(file.Append(sending(QStringLiteral("SF30000000000%1").arg(i), i)));
    const QList<Entry> entries = file.Read();
    ASSERT_EQ(entries.size(), c.kept);
    QList<Entry> committed;
    for (int i : c.storedBefore)
        committed << entries[i];
    QString error;
    const auto crashed = T005WxExpressKeptStore::StoreBatch(db.Connection(), committed, &error);
    ASSERT_EQ(crashed.Written, committed.size()) << error.toStdString();
    ASSERT_EQ(file.Count(), c.kept) << "the file was not updated";

    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file, {}, c.batchSize);
    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    EXPECT_EQ(result.AlreadyThere, committed.size());
    EXPECT_EQ(result.Written, c.kept - committed.size());
    EXPECT_EQ(result.Left, 0);
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    EXPECT_EQ(rows(), c.kept);
    for (const Entry& entry : entries) {
        EXPECT_EQ(rowsWithNumber(entry.Track.WayBillNo), 1) << entry.Track.WayBillNo.toStdString();
        EXPECT_EQ(rowsWithKey(entry.Key), 1);
    }
    // Each row as it was typed, with its search keys.
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_Last_ByWaybillNo(entries.last().Track.WayBillNo));
    EXPECT_EQ(stored.ReceiverAddress, entries.last().Track.ReceiverAddress);
    EXPECT_EQ(stored.CreationDateTime, entries.last().Track.CreationDateTime);
    EXPECT_DOUBLE_EQ(stored.Freight, 12.5);
    EXPECT_EQ(stored.Remark, QStringLiteral("易碎"));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from T_005_WxExpress_SearchKey where TrackID = ?"), stored.TrackID), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptSendingsCutShort,
                         ::testing::Values(CutShort{"NothingStoredYet", 3, {}, 100},
                                           CutShort{"TheFirstStored", 3, {0}, 100},
                                           CutShort{"AllStored", 3, {0, 1, 2}, 100},
                                           CutShort{"AWholeBatchAndPartOfTheNext", 5, {0, 1, 2}, 2},
                                           CutShort{"ALaterOneStoredBeforeAnEarlierOne", 4, {2}, 3}),
                         [](const ::testing::TestParamInfo<CutShort>& info) { return std::string(info.param.name); });

TEST_F(KeptSendings, EntriesOfAnOlderVersionGetKeysOnDiskBeforeTheFirstAttempt)
{
    writeBytes(filePath(), keptSendingsWithoutKeys(3, QStringLiteral("DPK")));
    T005WxExpressPendingTracks file(filePath());
    ASSERT_EQ(file.Count(), 3) << "an older file is read as it is";
    EXPECT_TRUE(file.Read().first().Key.isEmpty());

    // The first attempt meets no database: the keys are on the disk all the
    // same, so that whatever it had stored would be recognised.
    const auto failed = T005WxExpressKeptStore::WriteBack(QSqlDatabase(), file);
    EXPECT_FALSE(failed.Error.isEmpty());
    EXPECT_EQ(failed.Written, 0);
    const QList<Entry> keyed = file.Read();
    ASSERT_EQ(keyed.size(), 3);
    QSet<QString> keys;
    for (const Entry& entry : keyed)
        keys.insert(entry.Key);
    EXPECT_EQ(keys.size(), 3) << "each its own key";
    EXPECT_FALSE(keys.contains(QString()));

    // A crash after the first entry's commit; the keys it used are the
    // saved ones.
    QString error;
    ASSERT_EQ(T005WxExpressKeptStore::StoreBatch(db.Connection(), {keyed.first()}, &error).Written, 1);
    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_EQ(result.AlreadyThere, 1);
    EXPECT_EQ(result.Written, 2);
    for (const Entry& entry : keyed)
        EXPECT_EQ(rowsWithKey(entry.Key), 1);
    EXPECT_EQ(rows(), 3);
}

TEST_F(KeptSendings, ARefusedSendingStopsTheWriteBackAndStaysWithTheOnesAfterIt)
{
    T005WxExpressPendingTracks file(filePath());
    ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3000000000001"))));
    T005WxExpressTrack tooLong = sending(QStringLiteral("SF3000000000002"));
    tooLong.WayBillNo = QString(T005WxExpressTrack::MaxWayBillNoLength + 1, QLatin1Char('9'));
    ASSERT_TRUE(file.Append(tooLong));
    ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3000000000003"))));

    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(result.Written, 1);
    EXPECT_EQ(result.Left, 2);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("SF3000000000001")), 1) << "the one before it is stored";
    const QList<Entry> left = file.Read();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].Track.WayBillNo, tooLong.WayBillNo);
    EXPECT_EQ(left[1].Track.WayBillNo, QStringLiteral("SF3000000000003"));
    EXPECT_EQ(rows(), 1);
}

// Contents a kept-sendings file can have that are no kept sendings.
struct Unreadable
{
    const char* name;
    QByteArray bytes;
};

void PrintTo(const Unreadable& c, std::ostream* os)
{
    *os << c.name;
}

class KeptSendingsUnreadable : public KeptSendings, public ::testing::WithParamInterface<Unreadable>
{
};

TEST_P(KeptSendingsUnreadable, TheFileIsMovedAsideWholeAndNeverOverwritten)
{
    const QByteArray original = GetParam().bytes;
    writeBytes(filePath(), original);
    T005WxExpressPendingTracks file(filePath());
    EXPECT_TRUE(file.IsUnreadable());
    EXPECT_EQ(file.Count(), 0);

    // A sending kept now goes into a new file; the old one is kept apart.
    QString error;
    QString aside;
    ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3100000000001")), &error, &aside)) << error.toStdString();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(QFileInfo(aside).absolutePath(), QFileInfo(filePath()).absolutePath()) << "beside it";
    EXPECT_EQ(fileBytes(aside), original) << "byte for byte";
    EXPECT_EQ(setAsideFiles().size(), 1);
    ASSERT_EQ(file.Count(), 1);
    EXPECT_TRUE(T005WxExpressPendingTracks::SetAsideText(aside).contains(QDir::toNativeSeparators(aside)));

    // The next one is added to the new file; the kept-apart file stays as
    // it was.
    QString again;
    ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3100000000002")), nullptr, &again));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(file.Count(), 2);
    EXPECT_EQ(fileBytes(aside), original);
    EXPECT_EQ(setAsideFiles().size(), 1);
}

TEST_P(KeptSendingsUnreadable, AWriteBackMovesItAsideAndStoresNothing)
{
    const QByteArray original = GetParam().bytes;
    writeBytes(filePath(), original);
    T005WxExpressPendingTracks file(filePath());
    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_EQ(result.Written, 0);
    ASSERT_FALSE(result.SetAsidePath.isEmpty());
    EXPECT_EQ(fileBytes(result.SetAsidePath), original);
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    EXPECT_EQ(rows(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptSendingsUnreadable,
    ::testing::Values(Unreadable{"Garbage", QByteArray("\x00\xff\x13garbage", 10)},
                      Unreadable{"CutShort", keptSendingsWithoutKeys(2, QStringLiteral("SF")).left(120)},
                      Unreadable{"Empty", QByteArray()},
                      Unreadable{"AnObject", QByteArray(R"({"WayBillNo": "SF1"})")},
                      Unreadable{"AnEntryThatIsNoObject", QByteArray(R"([1, 2])")},
                      Unreadable{"AnEntryWithoutItsTime", QByteArray(R"([{"WayBillNo": "SF1", "CompanyID": 1}])")},
                      Unreadable{"AKeyThatIsNoText", QByteArray(R"([{"Key": 5, "WayBillNo": "SF1",)"
                                                                R"( "CreationDateTime": "2026-03-02 10:15:00.000"}])")}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

TEST_F(KeptSendings, TwoFilesMovedAsideInTheSameSecondKeepTheirOwnNames)
{
    TClock::SetFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    T005WxExpressPendingTracks file(filePath());
    QStringList asides;
    for (const char* bytes : {"first", "second"}) {
        writeBytes(filePath(), bytes);
        QString aside;
        ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3200000000001")), nullptr, &aside));
        asides << aside;
        // The file just written is readable: the next round spoils it again.
        QFile::remove(filePath());
    }
    ASSERT_EQ(asides.size(), 2);
    EXPECT_NE(asides[0], asides[1]);
    EXPECT_EQ(fileBytes(asides[0]), QByteArray("first"));
    EXPECT_EQ(fileBytes(asides[1]), QByteArray("second"));
}

// 1,500 kept sendings written back while the window's event loop runs: the
// write-back's thread commits batch after batch, a timer of the window
// ticks meanwhile, and a sending kept on the window's thread during the
// write-back is neither lost nor written twice.
TEST_F(KeptSendings, ALargeFileIsWrittenBackInBatchesWhileTheEventLoopTurns)
{
    constexpr int kKept = 1500;
    writeBytes(filePath(), keptSendingsWithoutKeys(kKept, QStringLiteral("SF4")));
    T005WxExpressKeptWriteBack writeBack(db.ConnectionParams(), filePath());

    QList<int> leftAfterBatches;
    QList<T005WxExpressKeptStore::Result> finished;
    int ticks = 0;
    int ticksBetweenBatches = 0;
    bool keptMeanwhile = false;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!leftAfterBatches.isEmpty() && finished.isEmpty())
            ++ticksBetweenBatches;
    });
    QObject::connect(&writeBack, &T005WxExpressKeptWriteBack::BatchWritten,
                     [&](const T005WxExpressKeptStore::Result& soFar) {
                         leftAfterBatches << soFar.Left;
                         if (keptMeanwhile)
                             return;
                         // The server goes away for a moment: the window keeps a
                         // sending while the write-back goes on, and asks for one
                         // more round when the server is back.
                         keptMeanwhile = true;
                         ASSERT_TRUE(T005WxExpressPendingTracks(filePath()).Append(sending(QStringLiteral("SF5"))));
                         writeBack.Start();
                     });
    QObject::connect(&writeBack, &T005WxExpressKeptWriteBack::Finished,
                     [&](const T005WxExpressKeptStore::Result& result) {
                         finished << result;
                         if (!writeBack.IsRunning())
                             loop.quit();
                     });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    timer.start();
    writeBack.Start();
    EXPECT_TRUE(writeBack.IsRunning()) << "Start returns while the thread writes";
    loop.exec();
    timer.stop();

    ASSERT_EQ(finished.size(), 2) << "the first round and the one asked for meanwhile";
    EXPECT_TRUE(finished[0].Error.isEmpty()) << finished[0].Error.toStdString();
    EXPECT_EQ(finished[0].Written + finished[1].Written, kKept + 1);
    EXPECT_EQ(finished[0].AlreadyThere + finished[1].AlreadyThere, 0);
    EXPECT_EQ(finished[1].Left, 0);
    EXPECT_GE(leftAfterBatches.size(), kKept / T005WxExpressKeptStore::BatchSize) << "one report per batch";
    EXPECT_GT(ticksBetweenBatches, 0) << "the window handled events during the write-back";
    EXPECT_GT(ticks, ticksBetweenBatches);
    EXPECT_FALSE(QFileInfo::exists(filePath()));

    EXPECT_EQ(rows(), kKept + 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct WayBillNo) from t_005_WxExpress_Track")), kKept + 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct KeptKey) from t_005_WxExpress_Track")), kKept + 1);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("SF5")), 1);
}

TEST_F(KeptSendings, AWriteBackThatCannotConnectStillMovesAnUnreadableFileAside)
{
    writeBytes(filePath(), "{not json");
    TFirebirdConnectionParams nowhere;
    nowhere.FromLocal_UTF8(QDir(temp.Dir()).filePath(QStringLiteral("missing/none.fdb")));
    T005WxExpressKeptWriteBack writeBack(nowhere, filePath());
    QEventLoop loop;
    T005WxExpressKeptStore::Result result;
    QObject::connect(&writeBack, &T005WxExpressKeptWriteBack::Finished,
                     [&](const T005WxExpressKeptStore::Result& r) {
                         result = r;
                         loop.quit();
                     });
    writeBack.Start();
    loop.exec();
    EXPECT_FALSE(result.Error.isEmpty());
    ASSERT_FALSE(result.SetAsidePath.isEmpty());
    EXPECT_EQ(fileBytes(result.SetAsidePath), QByteArray("{not json"));
    EXPECT_FALSE(QFileInfo::exists(filePath()));
}

} // namespace

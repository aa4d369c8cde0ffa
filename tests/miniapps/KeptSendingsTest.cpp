#include "TrackDatabaseFixture.h"
#include "support/FileBytes.h"
#include "support/HangGuard.h"
#include "support/KeptSendingsFile.h"

#include "miniapps/wxexpress/logic/005WxExpressKeptStore.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptWriteBack.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "platform/Files.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

namespace {

using Entry = T005WxExpressPendingTracks::Entry;

// Builds a sending with fixed details, which the tests compare with the stored row. The minute
// wraps at 60 because QTime is invalid beyond 59, so entries 0 and 60 share a time.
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
        return QDir(temp.Dir())
            .entryList({QStringLiteral("PendingTracks.unreadable-*.json")}, QDir::Files | QDir::System);
    }
    QStringList rejectedFiles() const
    {
        return QDir(temp.Dir()).entryList({QStringLiteral("PendingTracks.rejected-*.json")}, QDir::Files);
    }
};

// A write-back killed after a batch's commit and before the file's update
// left rows in the table and their entries in the file; the next write-back
// recognises them by their keys.
struct CutShort
{
    // Also becomes the test's name, so it may hold letters, digits and underscores but no spaces.
    const char* name;
    int kept;
    QList<int> storedBefore; // entries committed by the write-back that was cut short
    // Batch size of the second write-back; the interrupted one stores its entries in a single
    // batch.
    int batchSize;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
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

// The stored entries cover none, some and all of the file, cross a batch boundary, and in the last
// case sit behind an entry that isn't stored yet. That last case would fail if the write-back
// merely skipped a leading run of stored entries.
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
    // Reading doesn't hand out keys. If it did, each read could give an entry a different key and
    // a stored row would no longer be recognised.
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
    // Stores the first of three entries behind the file's back; the write-back below then finds 1
    // already there and writes the other 2.
    ASSERT_EQ(T005WxExpressKeptStore::StoreBatch(db.Connection(), {keyed.first()}, &error).Written, 1);
    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_EQ(result.AlreadyThere, 1);
    EXPECT_EQ(result.Written, 2);
    for (const Entry& entry : keyed)
        EXPECT_EQ(rowsWithKey(entry.Key), 1);
    EXPECT_EQ(rows(), 3);
}

// A sending that meets every rule of the dialogs but that the database
// refuses for its values (here a CHECK the table was given) can never be
// stored: it is moved aside, told of, and the sendings after it are stored.
TEST_F(KeptSendings, ASendingTheDatabaseRefusesIsMovedAsideAndTheOnesAfterItAreStored)
{
    QSqlQuery check(db.Connection());
    ASSERT_TRUE(check.exec(QStringLiteral(
        "alter table t_005_WxExpress_Track add constraint CK_005_TEST_REFUSED check (Remark <> 'refused')")))
        << check.lastError().text().toStdString();
    db.ReopenConnection();

    T005WxExpressPendingTracks file(filePath());
    ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3000000000001"))));
    T005WxExpressTrack refused = sending(QStringLiteral("SF3000000000002"));
    refused.Remark = QStringLiteral("refused");
    ASSERT_TRUE(file.Append(refused));
    ASSERT_TRUE(file.Append(sending(QStringLiteral("SF3000000000003"))));
    ASSERT_EQ(file.Count(), 3) << "it meets the rules: kept as any other";

    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    EXPECT_EQ(result.Written, 2);
    EXPECT_EQ(result.Left, 0);
    EXPECT_EQ(result.Rejected, 1);
    ASSERT_FALSE(result.RejectedPath.isEmpty());
    EXPECT_TRUE(QFileInfo(result.RejectedPath).fileName().startsWith(QStringLiteral("PendingTracks.rejected-")));
    const QJsonArray aside = QJsonDocument::fromJson(fileBytes(result.RejectedPath)).array();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside[0].toObject().value(QStringLiteral("WayBillNo")).toString(), refused.WayBillNo);
    EXPECT_TRUE(aside[0]
                    .toObject()
                    .value(QStringLiteral("RejectedBecause"))
                    .toString()
                    .contains(QStringLiteral("CK_005_TEST_REFUSED")));
    EXPECT_TRUE(T005WxExpressPendingTracks::RejectedText(result.RejectedPath, 1)
                    .contains(QDir::toNativeSeparators(result.RejectedPath)));
    EXPECT_EQ(rowsWithNumber(QStringLiteral("SF3000000000001")), 1);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("SF3000000000003")), 1) << "the one after it is not held back";
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(QFileInfo::exists(filePath()));

    // Told once: the next write-back has nothing to say.
    const auto again = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_TRUE(again.RejectedPath.isEmpty());
    EXPECT_EQ(rejectedFiles().size(), 1);
}

// One kept sending as the file holds it, with the fields given replacing
// those of a good one.
QJsonObject keptEntry(const QString& number, const QJsonObject& changes = {})
{
    QJsonObject entry{
        {QStringLiteral("Key"), T005WxExpressPendingTracks::NewKey()},
        {QStringLiteral("CompanyID"), 1},
        {QStringLiteral("WayBillNo"), number},
        {QStringLiteral("ReceiverAddress"), QStringLiteral("王五 13800000000")},
        {QStringLiteral("Freight"), 12.5},
        {QStringLiteral("CreationDateTime"), QStringLiteral("2026-03-02 10:15:00.000")},
        {QStringLiteral("Remark"), QString()},
    };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

QByteArray keptFile(const QList<QJsonObject>& entries)
{
    QJsonArray array;
    for (const QJsonObject& entry : entries)
        array.append(entry);
    return QJsonDocument(array).toJson();
}

// A kept-sendings file made hostile, and what the reader must make of it:
// unreadable as a whole (moved aside as it is), or readable with the
// entries that break the rules moved aside and the others stored once.
struct Hostile
{
    const char* name;
    std::function<void(const QString& path)> make;
    bool unreadable;
    QStringList rejected; // numbers of the entries moved aside
    QStringList stored;   // numbers stored, once each
};

void PrintTo(const Hostile& c, std::ostream* os)
{
    *os << c.name;
}

class KeptSendingsHostile : public KeptSendings, public ::testing::WithParamInterface<Hostile>
{
};

TEST_P(KeptSendingsHostile, TheReaderNeitherWaitsNorStoresWhatBreaksTheRules)
{
    const Hostile& c = GetParam();
    c.make(filePath());
    const QFileInfo made(filePath());
    const bool madeALink = made.isSymLink();
    const qint64 madeSize = made.isFile() && !madeALink ? made.size() : -1;
    // Reading must never wait: a blocked open or an endless read ends the
    // test program instead of holding the run.
    THangGuard guard(std::chrono::seconds(120), std::string("reading the kept file ") + c.name);
    T005WxExpressPendingTracks file(filePath());
    EXPECT_EQ(file.IsUnreadable(), c.unreadable);
    EXPECT_EQ(file.Count(), c.stored.size()) << "only what can be stored counts";

    const auto result = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(filePath()) || QFileInfo(filePath()).isSymLink()) << "nothing stays";
    if (c.unreadable) {
        ASSERT_FALSE(result.SetAsidePath.isEmpty());
        ASSERT_EQ(setAsideFiles().size(), 1);
        const QFileInfo aside(result.SetAsidePath);
        // Moved as it was: a link stays a link, a FIFO a FIFO, a file keeps
        // its bytes.
        EXPECT_EQ(aside.isSymLink(), madeALink);
        EXPECT_EQ(aside.isFile() && !aside.isSymLink() ? aside.size() : -1, madeSize);
        EXPECT_TRUE(result.RejectedPath.isEmpty());
    } else {
        EXPECT_TRUE(result.SetAsidePath.isEmpty());
    }
    QStringList rejected;
    if (!result.RejectedPath.isEmpty()) {
        EXPECT_EQ(QFileInfo(result.RejectedPath).absolutePath(), QFileInfo(filePath()).absolutePath());
        for (const QJsonValue& value : QJsonDocument::fromJson(fileBytes(result.RejectedPath)).array()) {
            rejected << value.toObject().value(QStringLiteral("WayBillNo")).toString();
            EXPECT_FALSE(value.toObject().value(QStringLiteral("RejectedBecause")).toString().isEmpty());
        }
    }
    EXPECT_EQ(rejected, c.rejected);
    EXPECT_EQ(result.Rejected, c.rejected.size());
    EXPECT_EQ(result.Written, c.stored.size());
    for (const QString& number : c.stored)
        EXPECT_EQ(rowsWithNumber(number), 1) << number.toStdString();
    EXPECT_EQ(rows(), c.stored.size());
}

const QString kGood1 = QStringLiteral("SF3300000000001");
const QString kGood2 = QStringLiteral("SF3300000000002");
const QString kBad = QStringLiteral("SF3300000000009");

// A bad entry between two good ones.
std::function<void(const QString&)> between(const QJsonObject& changes, const QString& number = kBad)
{
    return [changes, number](const QString& path) {
        writeBytes(path, keptFile({keptEntry(kGood1), keptEntry(number, changes), keptEntry(kGood2)}));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptSendingsHostile,
    ::testing::Values(
        Hostile{"AFifo",
                [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
                true,
                {},
                {}},
        Hostile{"ALinkToDevZero", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, true, {}, {}},
        Hostile{"LargerThanTheLimit",
                [](const QString& path) {
                    // Good entries, padded past the limit: never parsed.
                    QByteArray bytes = keptFile({keptEntry(kGood1)});
                    bytes.insert(1, QByteArray(T005WxExpressPendingTracks::MaxFileBytes + 1 - bytes.size(), ' '));
                    writeBytes(path, bytes);
                },
                true,
                {},
                {}},
        Hostile{"AnUnknownCompany", between({{QStringLiteral("CompanyID"), 999}}), false, {kBad}, {kGood1, kGood2}},
        Hostile{"ACompanyThatIsNoNumber",
                between({{QStringLiteral("CompanyID"), QStringLiteral("1")}}),
                false,
                {kBad},
                {kGood1, kGood2}},
        Hostile{"A31CharacterNumber", between({}, QString(31, QLatin1Char('7'))), false, {QString(31, QLatin1Char('7'))},
                {kGood1, kGood2}},
        Hostile{"ANumberWithChinese", between({}, QStringLiteral("SF33单号")), false, {QStringLiteral("SF33单号")},
                {kGood1, kGood2}},
        Hostile{"AnEmptyNumber", between({}, QString()), false, {QString()}, {kGood1, kGood2}},
        Hostile{"A10MBReceiver",
                between({{QStringLiteral("ReceiverAddress"), QString(10 * 1024 * 1024, QLatin1Char('x'))}}),
                false,
                {kBad},
                {kGood1, kGood2}},
        Hostile{"ARemarkTooLong",
                between({{QStringLiteral("Remark"), QString(T005WxExpressTrack::MaxRemarkLength + 1, QChar(0x6613))}}),
                false,
                {kBad},
                {kGood1, kGood2}},
        Hostile{"AHugeNegativeFreight", between({{QStringLiteral("Freight"), -1e308}}), false, {kBad}, {kGood1, kGood2}},
        Hostile{"AFreightOfThreeDecimals", between({{QStringLiteral("Freight"), 12.345}}), false, {kBad},
                {kGood1, kGood2}},
        Hostile{"AFreightTooLarge", between({{QStringLiteral("Freight"), 1e13}}), false, {kBad}, {kGood1, kGood2}},
        Hostile{"AFreightThatIsText",
                between({{QStringLiteral("Freight"), QStringLiteral("12")}}),
                false,
                {kBad},
                {kGood1, kGood2}},
        Hostile{"TheZeroDate",
                between({{QStringLiteral("CreationDateTime"), QStringLiteral("1899-12-30 00:00:00.000")}}),
                false,
                {kBad},
                {kGood1, kGood2}},
        Hostile{"AGarbageTime",
                between({{QStringLiteral("CreationDateTime"), QStringLiteral("2026-13-45 99:99:99.999")}}),
                false,
                {kBad},
                {kGood1, kGood2}},
        Hostile{"OneKeyThreeTimes",
                [](const QString& path) {
                    const QJsonObject twice = keptEntry(kBad);
                    writeBytes(path, keptFile({keptEntry(kGood1), twice, twice, twice, keptEntry(kGood2)}));
                },
                false,
                {},
                {kGood1, kBad, kGood2}}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// A write-back replaces the file when it has stored a good part of what the
// file still holds, not after every batch (a large file would be rewritten
// once per hundred sendings): between two batches each sending is in the
// table or in the file, none is in the table twice; stopped (the window
// closing), it leaves the file holding exactly the sendings not yet
// stored, and the next write-back goes on from there.
TEST_F(KeptSendings, BetweenTwoBatchesEverySendingIsStoredOrKeptAndAStopLeavesTheRestExactly)
{
    constexpr int kKept = 2500;
    constexpr int kBatches = 8;
    writeBytes(filePath(), keptSendingsWithoutKeys(kKept, QStringLiteral("SF8")));
    T005WxExpressPendingTracks file(filePath());
    int batches = 0;
    QSet<qint64> replacements;
    const auto result =
        T005WxExpressKeptStore::WriteBack(db.Connection(), file, [&](const T005WxExpressKeptStore::Result& soFar) {
            ++batches;
            // The file as another program would read it now.
            const QJsonArray onDisk = QJsonDocument::fromJson(fileBytes(filePath())).array();
            EXPECT_EQ(rows(), soFar.Written);
            EXPECT_EQ(soFar.Left, kKept - batches * T005WxExpressKeptStore::BatchSize);
            EXPECT_GE(rows() + onDisk.size(), kKept) << "each sending in the table or in the file";
            EXPECT_EQ(scalar(QStringLiteral("select count(distinct WayBillNo) from t_005_WxExpress_Track")), rows());
            // A replaced file has a new change time (its inode may be an
            // earlier one's, used again).
            if (const auto stamp = wx::platform::fileStamp(filePath()))
                replacements.insert(stamp->changedNs);
            return batches < kBatches;
        });
    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    EXPECT_EQ(batches, kBatches) << "stopped between batches when asked";
    EXPECT_EQ(result.Written, kBatches * T005WxExpressKeptStore::BatchSize);
    EXPECT_LT(replacements.size(), kBatches - 1) << "the file was not replaced after every batch";
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes(filePath())).array().size(),
              kKept - kBatches * T005WxExpressKeptStore::BatchSize)
        << "the stop left exactly the rest";
    EXPECT_EQ(file.Count(), kKept - kBatches * T005WxExpressKeptStore::BatchSize);

    const auto rest = T005WxExpressKeptStore::WriteBack(db.Connection(), file);
    EXPECT_TRUE(rest.Error.isEmpty()) << rest.Error.toStdString();
    EXPECT_EQ(rest.AlreadyThere, 0);
    EXPECT_EQ(rows(), kKept);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct WayBillNo) from t_005_WxExpress_Track")), kKept);
    EXPECT_FALSE(QFileInfo::exists(filePath()));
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
    // Count alone can't tell a damaged file from one with nothing kept, as both give 0; this flag
    // makes the difference.
    EXPECT_TRUE(file.IsUnreadable());
    EXPECT_EQ(file.Count(), 0);

    // A sending kept now goes into a new file; the old one is kept apart.
    QString error;
    QString aside;
    // Append moves the damaged file aside before it writes a new one and reports the new path
    // through the last argument. The path stays empty when nothing was moved, as the second Append
    // below shows.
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
    // The file holds no entries to store, so the write-back just moves it aside. Unlike Append it
    // creates no new file in its place.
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
                      Unreadable{"Empty", QByteArray()}, Unreadable{"AnObject", QByteArray(R"({"WayBillNo": "SF1"})")},
                      Unreadable{"AnEntryThatIsNoObject", QByteArray(R"([1, 2])")},
                      Unreadable{"AnEntryWithoutItsTime", QByteArray(R"([{"WayBillNo": "SF1", "CompanyID": 1}])")},
                      Unreadable{"AKeyThatIsNoText",
                                 QByteArray(R"([{"Key": 5, "WayBillNo": "SF1",)"
                                            R"( "CreationDateTime": "2026-03-02 10:15:00.000"}])")}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

TEST_F(KeptSendings, TwoFilesMovedAsideInTheSameSecondKeepTheirOwnNames)
{
    // Stops the clock so that both files are moved aside at the same moment; names made from the
    // time alone would collide and the second file would replace the first.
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
    // Writes the whole file at once instead of appending 1,500 times. The entries have no keys, so
    // the write-back has to supply them as well.
    writeBytes(filePath(), keptSendingsWithoutKeys(kKept, QStringLiteral("SF4")));
    // Takes connection parameters rather than the open connection, because a Qt database
    // connection may be used only in the thread that created it.
    T005WxExpressKeptWriteBack writeBack(db.ConnectionParams(), filePath());

    QList<int> leftAfterBatches;
    QList<T005WxExpressKeptStore::Result> finished;
    int ticks = 0;
    int ticksBetweenBatches = 0;
    bool keptMeanwhile = false;
    QEventLoop loop;
    QTimer timer;
    // A zero interval fires each time the event loop has no other events waiting, so the ticks
    // show whether the loop is free to turn.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // Counts ticks between the first batch report and the end of the first round. They would
        // stay at zero if the write-back blocked the window's thread.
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
                         // Calling Start during a run asks for another round after the current
                         // one, which is why two Finished signals are expected below.
                         writeBack.Start();
                     });
    QObject::connect(&writeBack, &T005WxExpressKeptWriteBack::Finished,
                     [&](const T005WxExpressKeptStore::Result& result) {
                         finished << result;
                         // The first Finished arrives with the second round still to come, so
                         // IsRunning is true and the loop goes on; quitting there would end the
                         // test too early.
                         if (!writeBack.IsRunning())
                             loop.quit();
                     });
    // Ends the loop after five minutes if the write-back never finishes, so the test fails on the
    // count of rounds instead of hanging.
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    timer.start();
    writeBack.Start();
    EXPECT_TRUE(writeBack.IsRunning()) << "Start returns while the thread writes";
    loop.exec();
    timer.stop();

    ASSERT_EQ(finished.size(), 2) << "the first round and the one asked for meanwhile";
    EXPECT_TRUE(finished[0].Error.isEmpty()) << finished[0].Error.toStdString();
    // Which round picks up the extra sending depends on timing, so only the sum is fixed: 1,500
    // plus 1.
    EXPECT_EQ(finished[0].Written + finished[1].Written, kKept + 1);
    EXPECT_EQ(finished[0].AlreadyThere + finished[1].AlreadyThere, 0);
    EXPECT_EQ(finished[1].Left, 0);
    // A lower bound, because the extra sending and the second round can add reports.
    EXPECT_GE(leftAfterBatches.size(), kKept / T005WxExpressKeptStore::BatchSize) << "one report per batch";
    EXPECT_GT(ticksBetweenBatches, 0) << "the window handled events during the write-back";
    EXPECT_GT(ticks, ticksBetweenBatches);
    EXPECT_FALSE(QFileInfo::exists(filePath()));

    EXPECT_EQ(rows(), kKept + 1);
    // As many distinct numbers as rows means that no sending was written twice. The same count of
    // keys also rules out rows without one, since count(distinct) skips nulls.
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
    QObject::connect(&writeBack, &T005WxExpressKeptWriteBack::Finished, [&](const T005WxExpressKeptStore::Result& r) {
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

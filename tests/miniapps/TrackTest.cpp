/*
 * Tests stored tracks against a real Firebird database, from the schema step through keys, loading
 * and indexes to the composed text and the list. The tests store rows through insert, or through
 * raw SQL where they need chosen IDs or a damaged schema, and read them back through the logic
 * classes. Those classes and the schema hook are mostly given no connection, so they depend on the
 * database that the fixture has opened. Where the schema is damaged, the order is damage, look,
 * AlterDatabaseStruct, look again.
 */
#include "TrackDatabaseFixture.h"
#include "core/MiniAppInterface.h"
#include "data/AnyDB.h"
#include "data/FdConnectionUtils.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackDataSet.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "settings/Clock.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class TrackDatabase : public TTrackDatabaseTest
{
protected:
    // Returns the TrackID the new row was given. The address holds a line break on purpose:
    // loading must keep it, while the composed text and the list show it as "，".
    int insert(int company, const QString& number, const QDateTime& at = QDateTime(QDate(2026, 3, 15), QTime(10, 0)))
    {
        return storeTrack(company, number, QStringLiteral("王五\r\n某路8号"), at);
    }
};

} // namespace

TEST_F(TrackDatabase, SchemaHookCreatesTheTableOnce)
{
    // Firebird keeps unquoted names in capitals, so this spelling finds the table that the
    // statements write as t_005_WxExpress_Track.
    EXPECT_TRUE(TFdConnectionUtils::IsExistTable(db.Connection(), "T_005_WXEXPRESS_TRACK"));
    EXPECT_FALSE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct()) << "the table is there already";

    TWxExpressModule::Initialise();
    auto hook = TMiniAppInterfaceFactory::CreateForAppIDName("005_WxExpress");
    // The cast gives null for a missing hook as well as for one of another class, so this one
    // check covers both.
    EXPECT_NE(dynamic_cast<TMiniAppInterface_005_WxExpress*>(hook.get()), nullptr);
    EXPECT_TRUE(hook->Sub_Login());
}

TEST_F(TrackDatabase, TheStartsLookAtTheSchemaSeesEachMissingOrOldObject)
{
    // What the start's look in one transaction (the catalogue read at once)
    // says, against the looks one object at a time.
    const auto hook = TMiniAppInterface_005_WxExpress();
    ASSERT_TRUE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
    EXPECT_TRUE(T005WxExpressTrackSchema::IsCompleteInOneTransaction(db.Connection()));
    EXPECT_TRUE(hook.RunStartStepIfSchemaComplete(db.Connection()));
    // Five changes take away an index, a sequence, a trigger or a table. The last one adds a
    // sequence, so a schema with an outdated object left in it counts as incomplete too.
    const char* changes[] = {
        "drop index IX_005_TRACK_CREATIONDATETIME", "drop index IX_005_SEARCHKEY_K7",
        "drop sequence G_005_SEARCHKEY_V3_DOWNTO",  "drop trigger TR_005_TRACK_DELETE_SEARCHKEY",
        "drop table T_005_WxExpress_TrackBin",
        "create sequence G_005_TRACKKEY_UPTO", // left by an older version
    };
    // Each round relies on the repair at the end of the round before it; without that, a later
    // change would be hidden behind an earlier one that already makes the schema incomplete.
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        QSqlQuery query(db.Connection());
        ASSERT_TRUE(query.exec(QString::fromLatin1(change))) << query.lastError().text().toStdString();
        EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
        EXPECT_FALSE(T005WxExpressTrackSchema::IsCompleteInOneTransaction(db.Connection()));
        // With an object missing or outdated the start step must refuse, which sends the start to
        // the full AlterDatabaseStruct. The look has to come before the repair, since afterwards
        // it would succeed.
        EXPECT_FALSE(hook.RunStartStepIfSchemaComplete(db.Connection()));
        EXPECT_TRUE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct());
        EXPECT_TRUE(T005WxExpressTrackSchema::IsCompleteInOneTransaction(db.Connection()));
    }
}

TEST_F(TrackDatabase, InsertGivesTheNextIDAndStoresEveryField)
{
    EXPECT_EQ(insert(1, "SF1"), 1);
    EXPECT_EQ(insert(1, "SF1"), 2) << "the same waybill number is stored again";
    QSqlQuery q(db.Connection());
    // Stored past the sequence, which stands at 2 after the two inserts. Taking the highest ID
    // plus one would give 8 next, while the sequence gives 3.
    ASSERT_TRUE(q.exec("insert into t_005_WxExpress_Track(TrackID, CompanyID, WayBillNo) values(7, 2, 'DP7')"));
    // Keys come from the sequence G_005_TRACK_ID, not from the highest ID.
    EXPECT_EQ(insert(2, "DP3"), 3) << "a row stored by other means does not move the sequence";
    ASSERT_TRUE(db.DoDelete("t_005_WxExpress_Track", "TrackID", 3));
    EXPECT_EQ(insert(2, "DP4"), 4) << "a deleted track's key is not given again";
    // Uses up 5 and 6, so that the sequence's next value is the 7 already stored by hand. The
    // insert after the loop must then get past it and return 8.
    for (int id = 5; id <= 6; ++id)
        EXPECT_EQ(insert(2, "DP"), id);
    EXPECT_EQ(insert(2, "DP8"), 8) << "the row stored as 7 is skipped, not refused";

    T005WxExpressTrack loaded;
    ASSERT_TRUE(loaded.Load_ByID(2));
    EXPECT_EQ(loaded.TrackID, 2);
    EXPECT_EQ(loaded.CompanyID, 1);
    EXPECT_EQ(loaded.WayBillNo, "SF1");
    EXPECT_EQ(loaded.ReceiverAddress, QStringLiteral("王五\r\n某路8号")) << "line breaks kept";
    EXPECT_EQ(loaded.CreationDateTime, QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    // insert passes neither a freight nor a remark, and both must load as plain values, 0 and an
    // empty text.
    EXPECT_EQ(loaded.Freight, 0);
    EXPECT_EQ(loaded.Remark, "");

    // A load that finds no row returns false and leaves the fields as they were, so a caller has
    // to check the result before using the object.
    T005WxExpressTrack missing;
    missing.WayBillNo = "kept";
    EXPECT_FALSE(missing.Load_ByID(99));
    EXPECT_EQ(missing.WayBillNo, "kept");
}

TEST_F(TrackDatabase, LastTrackOfACompanyIsTheHighestID)
{
    const QDateTime early(QDate(2026, 1, 1), QTime(8, 0));
    const QDateTime late(QDate(2026, 6, 1), QTime(8, 0));
    QSqlQuery q(db.Connection());
    // Raw SQL, because insert takes its keys from the sequence and could not store the IDs chosen
    // here.
    q.prepare("insert into t_005_WxExpress_Track(TrackID, CompanyID, WayBillNo, CreationDateTime) values(?, ?, ?, ?)");
    // For company 1 the two orders disagree: ID 9 has the early time and ID 3 the late one. ID 10
    // is the highest of all but belongs to company 2, so a read that ignored the company would
    // return it.
    const QList<std::tuple<int, int, QString, QDateTime>> rows{
        {3, 1, "SF-3", late}, {9, 1, "SF-9", early}, {10, 2, "DP-10", late}};
    for (const auto& [id, company, number, at] : rows) {
        q.bindValue(0, id);
        q.bindValue(1, company);
        q.bindValue(2, number);
        q.bindValue(3, at);
        ASSERT_TRUE(q.exec());
    }
    T005WxExpressTrack t;
    ASSERT_TRUE(t.Load_Last_ByCompanyID(1));
    EXPECT_EQ(t.TrackID, 9) << "the highest ID, not the latest time";
    EXPECT_EQ(t.WayBillNo, "SF-9");
    EXPECT_FALSE(T005WxExpressTrack().Load_Last_ByCompanyID(5));
}

namespace {

// The plans Firebird chooses for the statements, read with isql-fb (the
// embedded engine lets one process hold the file, so the caller closes its
// connection first).
QStringList plansOf(const QString& fdbPath, const QStringList& statements)
{
    // isql gets the statements on its standard input and, with planonly set, prints the plan of
    // each without running it. The result has one entry per plan, in the order of the statements,
    // which lets the caller match them by position.
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", fdbPath});
    // The message is returned as if it were a plan. The caller then finds one entry instead of
    // seven and prints it with the failure.
    if (!isql.waitForStarted())
        return {QStringLiteral("isql-fb did not start")};
    isql.write("set planonly;\n");
    for (const QString& statement : statements)
        isql.write((statement + QStringLiteral(";\n")).toUtf8());
    // The end of the input is what makes isql finish; without it the wait below would run to its
    // limit of 60 seconds.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    QStringList plans;
    for (const QString& line : QString::fromUtf8(isql.readAll()).split(QLatin1Char('\n'))) {
        // Other output is dropped, so a statement that gives no plan leaves the list short and the
        // caller's size check fails.
        if (line.trimmed().startsWith(QLatin1String("PLAN")))
            plans << line.trimmed();
    }
    return plans;
}

} // namespace

// Every open completes the schema: a database made by an older version gets
// the indexes the list, the last number of a courier and the next key read
// through, and the reads use them instead of reading the whole table.
TEST_F(TrackDatabase, OpeningAddsTheIndexesTheReadsUse)
{
    const QStringList names = T005WxExpressTrackSchema::IndexNames();
    ASSERT_EQ(names.size(), 5);
    // Describes the indexes as one text, from one row per indexed column. Sorting by name and
    // position puts the columns of an index next to each other, so COMPANYID and then TRACKID
    // become "IX_005_TRACK_COMPANY_TRACKID 1 COMPANYID+TRACKID".
    const auto indexes = [this] {
        QStringList found;
        QSqlQuery q(db.Connection());
        // The catalogue pads names with blanks, hence trim, and may hold null as the type of an
        // ascending index, hence coalesce. The IX_ filter leaves out the index behind the primary
        // key.
        q.exec("select trim(i.RDB$INDEX_NAME), coalesce(i.RDB$INDEX_TYPE, 0), trim(s.RDB$FIELD_NAME)"
               " from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
               " where i.RDB$RELATION_NAME = 'T_005_WXEXPRESS_TRACK' and i.RDB$INDEX_NAME starting with 'IX_'"
               " order by 1, s.RDB$FIELD_POSITION");
        while (q.next()) {
            // The blank at the end matters for startsWith: it closes the type, so only rows of the
            // same index and direction are joined.
            const QString head = QStringLiteral("%1 %2 ").arg(q.value(0).toString(), q.value(1).toString());
            if (!found.isEmpty() && found.last().startsWith(head))
                found.last() += QLatin1Char('+') + q.value(2).toString();
            else
                found << head + q.value(2).toString();
        }
        return found.join(QLatin1String(", ")).toStdString();
    };
    // 1 marks a descending index.
    const std::string expected = "IX_005_TRACK_COMPANY_TRACKID 1 COMPANYID+TRACKID, "
                                 "IX_005_TRACK_CREATIONDATETIME 0 CREATIONDATETIME, "
                                 "IX_005_TRACK_KEPTKEY 0 KEPTKEY, "
                                 "IX_005_TRACK_TRACKID_DESC 1 TRACKID, "
                                 "IX_005_TRACK_WAYBILLNO 0 WAYBILLNO";
    EXPECT_EQ(indexes(), expected) << "a new database gets them";

    // Brings the table to the state of a database made before the indexes existed; the empty list
    // below confirms that none survived.
    for (const QString& name : names) {
        QSqlQuery drop(db.Connection());
        ASSERT_TRUE(drop.exec(QStringLiteral("drop index %1").arg(name))) << drop.lastError().text().toStdString();
    }
    ASSERT_EQ(indexes(), "");
    EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db.Connection()));

    EXPECT_TRUE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct()) << "the open adds them";
    EXPECT_EQ(indexes(), expected);
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
    EXPECT_FALSE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct()) << "and the next open finds them";

    struct Case
    {
        const char* read;
        QString statement;
        const char* index;
    };
    // The period includes its start and excludes its end, so midnight of the 16th belongs to the
    // next day.
    const QString period = QStringLiteral("select * from t_005_WxExpress_Track\r\n"
                                          "where CreationDateTime>='2026-03-15 00:00:00' "
                                          "and CreationDateTime<'2026-03-16 00:00:00'\r\n");
    const Case cases[] = {
        {"count of a period", QStringLiteral("select count(*) from (\r\n%1\r\n) q").arg(period),
         "IX_005_TRACK_CREATIONDATETIME"},
        {"first page of a period",
         QStringLiteral("select first 100 q.* from (\r\n%1\r\n) q order by q.TRACKID asc").arg(period),
         "IX_005_TRACK_CREATIONDATETIME"},
        {"last page of a list, keys from the end",
         QStringLiteral("select first 100 skip 0 q.TRACKID from (\r\nselect * from t_005_WxExpress_Track\r\n) q "
                        "order by q.TRACKID desc"),
         "IX_005_TRACK_TRACKID_DESC"},
        {"the next key", QStringLiteral("Select Max(TrackID) from t_005_WxExpress_Track"), "IX_005_TRACK_TRACKID_DESC"},
        {"a courier's last number",
         QStringLiteral("select first 1 * from t_005_WxExpress_Track\r\nwhere CompanyID=3\r\n"
                        "order by TrackID desc"),
         "IX_005_TRACK_COMPANY_TRACKID"},
        {"whether a number was sent before",
         QStringLiteral("select first 1 * from t_005_WxExpress_Track\r\nwhere WayBillNo='SF1'\r\n"
                        "order by TrackID desc"),
         "IX_005_TRACK_WAYBILLNO"},
        {"which kept sendings are stored",
         QStringLiteral("select KeptKey from t_005_WxExpress_Track where KeptKey in ('a', 'b')"),
         "IX_005_TRACK_KEPTKEY"},
    };
    QStringList statements;
    for (const Case& c : cases)
        statements << c.statement;
    ASSERT_TRUE(db.CloseConnection());
    const QStringList plans = plansOf(temp.FdbPath(), statements);
    // Opened again before the plans are checked, so that a failed check does not leave the test
    // with a closed connection.
    ASSERT_TRUE(db.OpenConnection());
    ASSERT_EQ(plans.size(), std::size(cases)) << plans.join('\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].read);
        EXPECT_TRUE(plans.at(static_cast<int>(i)).contains(QLatin1String(cases[i].index)))
            << plans.at(static_cast<int>(i)).toStdString();
        // NATURAL is Firebird's word for reading a whole table. A plan can name the right index
        // and still read naturally elsewhere, so both checks are needed.
        EXPECT_FALSE(plans.at(static_cast<int>(i)).contains(QLatin1String("NATURAL")))
            << plans.at(static_cast<int>(i)).toStdString();
    }
}

TEST_F(TrackDatabase, StoredTrackComposesWithItsRemark)
{
    const int id = insert(1, "SF1234567890123", QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    // The remark is set afterwards by SQL because insert has no parameter for it.
    ASSERT_TRUE(
        db.DoExecNonQuery(QStringLiteral("update t_005_WxExpress_Track set Remark='甲' where TrackID=%1").arg(id)));
    T005WxExpressTrack t;
    ASSERT_TRUE(t.Load_ByID(id));
    const QString text = t.MakeText_WxCodeWithRemark();
    EXPECT_TRUE(text.startsWith("\r\n" + QStringLiteral("【Quorvel - 顺丰微信填单】\r\n\r\n王五，某路8号\r\n")));
    // The date is shown without its time of 9:00, and the remark comes last. Only the two ends of
    // the text are compared; what stands between them is left open.
    EXPECT_TRUE(text.endsWith(QStringLiteral("寄件日期：2024-05-06\r\n\r\n\r\n备注：甲\r\n")));
}

TEST_F(TrackDatabase, ListColumnsAndCalculatedValues)
{
    // The words for today, yesterday and the day before depend on the current date, so the clock
    // is held at 15 March 2026, 10:00.
    TClock::SetFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    struct Row
    {
        int company;
        QDate day;
        const char* shown;
    };
    // The labels go by calendar day, not by hours passed: 23:59 on the 14th is only about ten
    // hours before the fixed time and is still yesterday, and 23:59 on the 15th lies ahead but is
    // today. The 12th and the 16th fall outside the three labelled days and get no word.
    const Row rows[] = {
        {1, {2026, 3, 15}, "2026-03-15 23:59(今天)"}, {2, {2026, 3, 14}, "2026-03-14 23:59(昨天)"},
        {1, {2026, 3, 13}, "2026-03-13 23:59(前天)"}, {1, {2026, 3, 12}, "2026-03-12 23:59"},
        {9, {2026, 3, 16}, "2026-03-16 23:59"},
    };
    for (const Row& r : rows)
        insert(r.company, "N", QDateTime(r.day, QTime(23, 59)));

    auto ds = T005WxExpressTrackList::OpenPeriod(db, QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                                 QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
    ASSERT_EQ(ds->RecordCount(), 5);
    const TDataSetFields columns = T005WxExpressTrackList::Columns(*ds);
    // The comparison covers the order as well. Raw columns such as FREIGHT are still in the data
    // set but hidden, since a calculated column is shown in their place.
    EXPECT_EQ(columns.VisibleFieldNames(), (QStringList{"Calc_CreationDateTime", "Calc_ReceiverAddress",
                                                        "Calc_CompanyName", "WAYBILLNO", "Calc_Freight", "REMARK"}));
    EXPECT_FALSE(columns.FindField("FREIGHT")->Visible);
    EXPECT_FALSE(columns.FindField("TRACKID")->Visible);
    EXPECT_EQ(columns.FindField("Calc_CompanyName")->DisplayLabel, QStringLiteral("快递公司"));

    // i walks through rows in step with the list, which must therefore come in the order of
    // storing. Sorted by time, the 12th or the 16th would be first instead of the 15th.
    int i = 0;
    ds->First();
    do {
        SCOPED_TRACE(i);
        const QSqlRecord row = ds->Record();
        EXPECT_EQ(T005WxExpressTrackDataSet::Calc_CreationDateTime(row), QString::fromUtf8(rows[i].shown));
        EXPECT_EQ(T005WxExpressTrackDataSet::Calc_ReceiverAddress(row), QStringLiteral("王五，某路8号"));
        // Company 9 stands for a number without a known courier, whose name must come out empty
        // while the row itself stays in the list.
        EXPECT_EQ(T005WxExpressTrackDataSet::Calc_CompanyName(row),
                  rows[i].company == 9
                      ? QString()
                      : (rows[i].company == 1 ? QStringLiteral("顺丰快递") : QStringLiteral("德邦快递")));
        ++i;
    } while (ds->Next());
}

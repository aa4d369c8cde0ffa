/*
 * Checks how TAnyDB puts statements and parameters together and how TAnyDB_QtSql_Firebird runs
 * them. One object carries the statement text, the parameters, the row counts and the last error
 * message from call to call, so the order of calls matters: statements that were run clear text
 * and parameters, while one refused for its missing "where" leaves its text behind. The first
 * tests look at this state alone, without a database. The later ones use a temporary database file
 * with a probe table that is created anew for each test.
 */
#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "settings/DayCount.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

// --- the statement buffer and the parameter list, no database needed

TEST(AnyDBBuffer, LinesJoinWithCrLfAndQuoteRule)
{
    TAnyDB db;
    db.AddSqlText("select * from T");
    // SqlNewLine turns #39 into a quote, so #39x#39 becomes 'x'. AddSqlText leaves the same marks
    // as they are, as the next line shows.
    db.SqlNewLine("where A=#39x#39");
    db.AddSqlText("and B=#39y#39");
    // An empty text adds no line at all; a "()" would break the statement.
    db.NewSqlLineWithBracket("");
    db.NewSqlLineWithBracket("C=1");
    EXPECT_EQ(db.SqlText(), "select * from T\r\nwhere A='x'\r\nand B=#39y#39\r\n(C=1)\r\n");
    // Replaces everything collected so far, and the last line gets its line end too.
    db.SetSqlText("a\r\nb");
    EXPECT_EQ(db.SqlText(), "a\r\nb\r\n");
    db.ClearSqlText();
    EXPECT_EQ(db.SqlText(), "");
}

TEST(AnyDBBuffer, WhereAndStatementKinds)
{
    // The two answers differ on purpose: "where" tells whether the buffer finds the word, "check"
    // whether the statement may run. A select without a condition is false and true, since the
    // guard concerns only update and delete.
    struct Case
    {
        const char* sql;
        bool where;
        bool check;
    };
    // Case does not matter and a line end counts as a word boundary, but "Awhere" is a column name
    // and no condition, so that update is refused.
    const Case cases[] = {
        {"update T set A=1", false, false},
        {"Update T set A=1 where B=2", true, true},
        {"update T set A=1\r\nwhere B=2", true, true},
        {"UPDATE T set A=1\r\nWHERE B=2", true, true},
        {"delete from T", false, false},
        {"Delete from T where 1=1", true, true},
        // The buffer's own "where" test misses a WHERE after a tab; the
        // guard reads the words and lets it through.
        {"delete from T\r\n\twhere 1=1", false, true},
        {"select * from T", false, true},
        {"insert into T(A) values(1)", false, true},
        {"update T set Awhere=1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TAnyDB db;
        db.SetSqlText(c.sql);
        EXPECT_EQ(db.ExistWhereSQL(), c.where);
        EXPECT_EQ(db.CheckSQL_UpdateDeleteExistWhere(), c.check);
    }
}

TEST(AnyDBBuffer, GuardReadsTheStatementAsTheEngineDoes)
{
    struct Case
    {
        const char* sql;
        bool allowed;
    };
    // Comments, strings and quoted names are stepped over as a whole. The doubled quote in 'it''s
    // where' does not end the string, and q'{ }' is the engine's other way of quoting. A comment
    // or string left open takes in the rest of the text, so a "where" in it does not count.
    // "updated_rows" passes because whole words are compared, not beginnings.
    const Case cases[] = {
        // Blanks, line ends and comments in front do not hide the statement.
        {" delete from T", false},
        {"\r\n\tupdate T set A=1", false},
        {"/* tidy up */ delete from T", false},
        {"-- tidy up\r\ndelete from T", false},
        {"\n  /* a */ -- b\r\n UPDATE T set A=1", false},
        // A "where" that is no condition.
        {"delete from T /* where */", false},
        {"delete from T -- where A=1", false},
        {"delete from T /* where */ where A=1", true},
        {"update T set A='where'", false},
        {"update T set A='it''s where'", false},
        {"update T set A=q'{ where }'", false},
        {"update T set \"where\"=1", false},
        {"update T set A='x' where B='y'", true},
        {"delete from T where(A=1)", true},
        {"  delete from T\twhere A=1", true},
        {"delete from T /* where", false},
        {"update T set A='where", false},
        // Other statements pass, whatever they contain.
        {" select * from T", true},
        {"/* delete */ select * from T", true},
        {"insert into T(A) values('delete from T')", true},
        {"", true},
        {"updated_rows", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TAnyDB db;
        db.SetSqlText(c.sql);
        EXPECT_EQ(db.CheckSQL_UpdateDeleteExistWhere(), c.allowed);
    }
}

TEST(AnyDBBuffer, ParameterTexts)
{
    TAnyDB db;
    // Without parameters both texts are empty, so a statement put together from them gets no
    // dangling "where" or empty column list.
    EXPECT_EQ(db.Params().GetWhereText(), "");
    EXPECT_EQ(db.Params().GetInsertText("T"), "");
    db.AddInParam("A", 1);
    db.AddInParam("B", "x");
    db.AddInParam("A", 2);
    // Where parameters add up instead of replacing each other, as one column may have several
    // conditions. The second is given the placeholder K2 in order to hold a value of its own.
    db.AddWhereParam("K", 7);
    db.AddWhereParam("K", "K2", 8);
    db.AddWhereParam("K", 9);
    // A was added twice but counts once, and it keeps its place in front of B.
    EXPECT_EQ(db.InParamsCount(), 2);
    EXPECT_EQ(db.Params().FindInParam("a")->VariantValue.toInt(), 2) << "a later value replaces the earlier one";
    EXPECT_EQ(db.Params().GetInsertText("T"), "Insert Into T(A,B) Values(:A,:B)");
    EXPECT_EQ(db.Params().GetUpdateText("T"), "Update T Set A=:A,B=:B ");
    EXPECT_EQ(db.Params().GetWhereText(), " where K=:K and K=:K2 and K=:K");
    // Names are compared without regard to case here too, so "k" finds K.
    EXPECT_TRUE(db.DeleteParam("k"));
    EXPECT_EQ(db.Params().GetWhereText(), " where K=:K and K=:K2") << "the last one of that name goes";
    // The third argument is a length the caller asks for, and the text is cut to it: five
    // characters become three. Text too long for its column is a different matter and is refused.
    db.AddInParam("S", QStringLiteral("一二三四五"), 3);
    EXPECT_EQ(db.Params().FindInParam("S")->VariantValue.toString(), QStringLiteral("一二三"));
    db.ClearSqlTextAndParams();
    EXPECT_EQ(db.Params().Count(), 0);
}

TEST(AnyDBBuffer, LikeBuilder)
{
    TAnyDB db;
    db.AddSqlText("select * from T where 1=1");
    // Commas and bars both separate the fields. The second "name" is dropped as a repetition and
    // the empty pieces are skipped, which leaves two of the five. Of the search text the outer
    // blanks go, the inner one stays, and the result has one percent sign at each end.
    db.AddSQLText_And_Likes("Name, Remark|name,,", " %ab c% ");
    EXPECT_EQ(db.SqlText(),
              "select * from T where 1=1\r\n and ((Upper(Name) Like :Key0) or (Upper(Remark) Like :Key1))\r\n");
    ASSERT_EQ(db.Params().Count(), 2);
    EXPECT_EQ(db.Params().FindWhereParam("Key0")->VariantValue.toString(), "%AB C%");
    EXPECT_EQ(db.Params().FindWhereParam("Key1")->FieldName, "Remark");

    TAnyDB limited;
    // Code is known to hold 5 characters, and the pattern with its two percent signs has to fit
    // in: "abcdefg" becomes %ABC%, five characters in all.
    limited.VarcharFieldList().Add({"T", "Code", 5});
    limited.AddSQLText_Likes("", "Code", "abcdefg");
    EXPECT_EQ(limited.SqlText(), "((Upper(Code) Like :Key0))\r\n");
    EXPECT_EQ(limited.Params().FindWhereParam("Key0")->VariantValue.toString(), "%ABC%");
}

TEST(AnyDBBuffer, SkipNumber)
{
    // The rows to pass over so that the last 30 remain: 100 - 30 = 70. With only 10 rows the
    // difference would be -20 and is raised to 0.
    EXPECT_EQ(TAnyDB::GetSkipNumber(100, 30), 70);
    EXPECT_EQ(TAnyDB::GetSkipNumber(10, 30), 0);
}

// --- statements on a real database file

namespace {

class AnyDBOnFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        db.SetConnectionParams_Local_UTF8(temp.FdbPath());
        ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
        // The column types are domains that the temporary database has to bring along. They are
        // quoted since Firebird allows no leading underscore in a plain name. The table has no
        // primary key; the test that needs one adds it.
        ASSERT_TRUE(exec("create table t_999_Probe (ProbeID \"_INTEGER\" not null, Num \"_INTEGER\", "
                         "Amount \"_NUM_15_2\", Ratio \"_DOUBLE\", CreationDateTime \"_TIMESTAMP\", "
                         "Name \"_VARCHAR_30\", NoteMemo \"_TEXT_1024\", Data \"_BIN_1024\", Flag \"_BOOL\")"));
    }

    bool exec(const QString& sql)
    {
        // Goes past the object under test: its text, parameters, row counts and messages stay as
        // they were, and its guard is not asked.
        QSqlQuery q(db.Connection());
        return q.exec(sql);
    }

    int insertProbe(int num)
    {
        // Clears first, so that nothing left from an earlier step gets into the row. Only Num is
        // set; the other columns apart from the key stay null. Returns the new key, or 0 when the
        // insert fails.
        db.ClearSqlTextAndParams();
        db.AddInParam("Num", num);
        return db.DoInsert_ReturnNewNextID("t_999_Probe", "ProbeID");
    }

    // Declared before the connection object and so destroyed after it: the connection is gone
    // before the temporary database is.
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
};

} // namespace

TEST_F(AnyDBOnFile, BindsEachKindAndReadsItBack)
{
    const QDateTime when(QDate(2024, 5, 6), QTime(13, 45, 30));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: four bytes and the seven of " binary" make 11.
    const QByteArray bytes("\x00\x01\xFE\xFF binary", 11);
    // The last two characters lie outside the basic plane: two units each in a QString, four bytes
    // each in UTF-8.
    const QString text = QStringLiteral("王五 Ünïcode 😀𠀀");
    db.AddInParam("ProbeID", 1);
    db.AddInParam("Num", 42);
    db.AddInParam("Amount", 12.345);
    db.AddInParam("Ratio", 0.125);
    // The parameter is a plain number of days. It has to arrive as a date-time because the column
    // is one, not because of the value's own type.
    db.AddInParam("CreationDateTime", wx::toDayCount(when));
    db.AddInParam("Name", text);
    db.AddInParam_Memo("NoteMemo", QStringLiteral("第一行\r\n第二行"));
    db.AddInParam_Stream("Data", bytes);
    db.AddInParam("Flag", true);
    ASSERT_TRUE(db.DoInsert("t_999_Probe")) << db.LastExceptionMessage.toStdString();
    EXPECT_EQ(db.LastInsertRowCount, 1);

    auto ds = db.DoSelect_DataSet("select * from t_999_Probe", "ProbeID", 1);
    ASSERT_FALSE(ds->IsEmpty()) << db.LastExceptionMessage.toStdString();
    // Field names are found in any spelling: num and AMOUNT here, Num and Amount in the table.
    EXPECT_EQ(ds->FieldValue("num").toInt(), 42);
    EXPECT_DOUBLE_EQ(ds->FieldValue("AMOUNT").toDouble(), 12.35) << "two decimals";
    EXPECT_DOUBLE_EQ(ds->FieldValue("Ratio").toDouble(), 0.125);
    EXPECT_EQ(ds->FieldValue("CreationDateTime").toDateTime(), when) << "a day count bound as a date-time";
    EXPECT_EQ(ds->FieldValue("Name").toString(), text);
    EXPECT_EQ(QString::fromUtf8(ds->FieldValue("NoteMemo").toByteArray()), QStringLiteral("第一行\r\n第二行"));
    EXPECT_EQ(ds->FieldValue("Data").toByteArray(), bytes);
    EXPECT_EQ(ds->FieldValue("Flag").toInt(), 1);

    db.ClearSqlTextAndParams();
    // A date without a time is stored as midnight of that day.
    db.AddInParam("CreationDateTime", QDate(2024, 1, 2));
    ASSERT_TRUE(db.DoUpdate("t_999_Probe", "ProbeID", 1));
    EXPECT_EQ(db.DoSelect_ScalarDateTime("select CreationDateTime from t_999_Probe"),
              QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
}

TEST_F(AnyDBOnFile, UpdateAndDeleteWithoutWhereAreRefused)
{
    insertProbe(1);
    db.SetSqlText("update t_999_Probe set Num=5");
    EXPECT_FALSE(db.DoUpdate());
    // -1 means the statement did not run. 0 would say that it ran and matched nothing, which
    // counts as success for an update.
    EXPECT_EQ(db.LastUpdateRowCount, -1);
    EXPECT_EQ(db.LastExceptionMessage, QStringLiteral("Update语句中Where条件不能为空"));
    EXPECT_EQ(db.SqlText(), "update t_999_Probe set Num=5\r\n") << "the refused statement stays";
    EXPECT_EQ(db.DoSelect_ScalarInt("select Num from t_999_Probe"), 1);

    db.SetSqlText("delete from t_999_Probe");
    EXPECT_FALSE(db.DoDelete());
    EXPECT_EQ(db.LastExceptionMessage, QStringLiteral("Delete语句中Where条件不能为空"));
    // The refused delete is still in the buffer and has to go before the next call.
    db.ClearSqlTextAndParams();
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_999_Probe", -1), 1);

    // A "where" in a comment or in front of the statement fools no one.
    for (const char* sql : {"delete from t_999_Probe /* where */", "\r\n delete from t_999_Probe",
                            "update t_999_Probe set Num=7 -- where ProbeID=1"}) {
        SCOPED_TRACE(sql);
        // The general call is guarded just like DoUpdate and DoDelete. The message starts with the
        // kind of statement, so only its end is compared.
        EXPECT_FALSE(db.DoExecNonQuery(sql));
        EXPECT_TRUE(db.LastExceptionMessage.endsWith(QStringLiteral("Where条件不能为空")));
        db.ClearSqlTextAndParams();
        EXPECT_EQ(db.GetRecordCount_ByTableName("t_999_Probe", -1), 1);
        EXPECT_EQ(db.DoSelect_ScalarInt("select Num from t_999_Probe"), 1);
    }

    db.ClearSqlTextAndParams();
    db.SetSqlText("update t_999_Probe set Num=6\r\nwhere ProbeID=1");
    EXPECT_TRUE(db.DoUpdate());
    EXPECT_EQ(db.LastUpdateRowCount, 1);
    // Emptying a table takes this call of its own; a delete without a condition is refused even
    // when all rows are meant.
    EXPECT_TRUE(db.DoDeleteAllRecords("t_999_Probe"));
    EXPECT_EQ(db.LastDeleteRowCount, 1);
}

TEST_F(AnyDBOnFile, RowCountsOfUpdateAndInsert)
{
    db.AddInParam("Num", 1);
    EXPECT_TRUE(db.DoUpdate("t_999_Probe", "ProbeID", 99)) << "an update that matches no row succeeds";
    EXPECT_EQ(db.LastUpdateRowCount, 0);

    // rdb$database is the engine's table with a single row, and 1=2 drops that one too. The
    // statement runs without an error but inserts nothing, which for an insert is a failure, with
    // a count of 0 instead of -1.
    db.SetSqlText("insert into t_999_Probe(ProbeID, Num) select 5, 1 from rdb$database where 1=2");
    EXPECT_FALSE(db.DoInsert()) << "no row inserted";
    EXPECT_EQ(db.LastInsertRowCount, 0);

    db.AddInParam("ProbeID", 1);
    db.AddInParam("Name", "x");
    // The table has no such column, so the engine refuses the statement: count -1 and a message,
    // and the buffer is cleared as after a success.
    db.AddInParam("Nonexistent", 1);
    EXPECT_FALSE(db.DoInsert("t_999_Probe"));
    EXPECT_EQ(db.LastInsertRowCount, -1);
    EXPECT_FALSE(db.LastExceptionMessage.isEmpty());
    EXPECT_EQ(db.SqlText(), "") << "cleared after an error too";
}

TEST_F(AnyDBOnFile, NextKeys)
{
    EXPECT_EQ(db.GetNextKeyID("t_999_Probe", "ProbeID"), 1);
    EXPECT_EQ(insertProbe(10), 1);
    // Leaves a gap from 3 to 6. The next key is the highest plus one, 8, and the gap stays open.
    for (int id : {2, 7})
        ASSERT_TRUE(exec(QStringLiteral("insert into t_999_Probe(ProbeID, Num) values(%1, 20)").arg(id)));
    EXPECT_EQ(insertProbe(20), 8);
    EXPECT_EQ(db.GetMaxKeyID("t_999_Probe", "ProbeID"), 8);
    ASSERT_TRUE(db.DoDelete("t_999_Probe", "ProbeID", 8));
    EXPECT_EQ(insertProbe(30), 8) << "the highest key is given again after deleting it";
    // Only the rows with the given Num count: the one with 10 has key 1, which gives 2; those with
    // 20 have keys 2 and 7, which gives 8.
    EXPECT_EQ(db.GetNextKeyID("t_999_Probe", "ProbeID", "Num", 10), 2);
    EXPECT_EQ(db.GetNextKeyID("t_999_Probe", "ProbeID", "Num", 20), 8);
    // Several tables can share one run of keys. The highest key in the table that can be read is
    // 8, so the next is 9.
    EXPECT_EQ(db.GetNextKeyID("t_999_Probe, t_000_Missing", "ProbeID"), 9) << "a table that fails is ignored";

    db.ClearSqlTextAndParams();
    // Taken as given, this key would store a second row with ID 1, as the probe table has no
    // primary key to prevent it.
    db.AddInParam("ProbeID", 1);
    db.AddInParam("Num", 40);
    EXPECT_EQ(db.DoInsert_ReturnNewNextID("t_999_Probe", "ProbeID"), 9) << "a pending key parameter is replaced";
}

TEST_F(AnyDBOnFile, OverlongTextIsRefusedNotCut)
{
    // 30 characters fit a 30-character column, a four-byte character
    // counting as one; 31 are refused whole, by insert and update alike.
    const QString fits = QString(28, QChar(0x738B)) + QStringLiteral("😀😀");
    const QString overlong = fits + QStringLiteral("😀");
    db.AddInParam("Num", 1);
    db.AddInParam("Name", fits);
    const int id = db.DoInsert_ReturnNewNextID("t_999_Probe", "ProbeID");
    ASSERT_GT(id, 0) << db.LastExceptionMessage.toStdString();
    EXPECT_EQ(db.DoSelect_ScalarStr("select Name from t_999_Probe", "ProbeID", id), fits);

    db.ClearSqlTextAndParams();
    db.AddInParam("Num", 2);
    db.AddInParam("Name", overlong);
    EXPECT_EQ(db.DoInsert_ReturnNewNextID("t_999_Probe", "ProbeID"), 0);
    EXPECT_TRUE(db.LastExceptionMessage.contains("Name")) << db.LastExceptionMessage.toStdString();
    // The message gives the length in characters, 31, and not the 34 units of the QString.
    EXPECT_TRUE(db.LastExceptionMessage.contains("31")) << db.LastExceptionMessage.toStdString();
    EXPECT_EQ(db.InParamsCount(), 0) << "the refused statement is cleared like a failed one";

    db.AddInParam("Num", 3);
    db.AddInParam("Name", overlong);
    EXPECT_FALSE(db.DoInsert("t_999_Probe"));
    EXPECT_EQ(db.LastInsertRowCount, -1);
    EXPECT_FALSE(db.LastExceptionMessage.isEmpty());

    // The failed insert has cleared the parameters, so the name has to be added again.
    db.AddInParam("Name", overlong);
    EXPECT_FALSE(db.DoUpdate("t_999_Probe", "ProbeID", id));
    EXPECT_FALSE(db.LastExceptionMessage.isEmpty());
    EXPECT_EQ(db.DoSelect_ScalarStr("select Name from t_999_Probe", "ProbeID", id), fits) << "the row is unchanged";
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_999_Probe", -1), 1) << "nothing cut was stored";
}

TEST_F(AnyDBOnFile, StatementsInACallersTransactionWaitForItsEnd)
{
    // Outside a transaction every statement is committed on its own; inside
    // the caller's, nothing is committed before the caller says so.
    ASSERT_EQ(insertProbe(1), 1);
    ASSERT_TRUE(db.BeginTrans());
    ASSERT_TRUE(db.InTransaction());
    // The rows not yet committed count when the next key is looked up, hence 2 and then 3.
    EXPECT_EQ(insertProbe(2), 2);
    EXPECT_EQ(insertProbe(3), 3);
    EXPECT_TRUE(db.RollbackTrans());
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_999_Probe", -1), 1);
    ASSERT_TRUE(db.BeginTrans());
    // With the rolled back rows gone, the highest key is 1 again, so 2 is given a second time.
    EXPECT_EQ(insertProbe(4), 2);
    EXPECT_TRUE(db.CommitTrans());
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(db.CommitTrans()) << "nothing to commit outside a transaction";
    EXPECT_EQ(db.DoSelect_IntegerList("select Num from t_999_Probe order by ProbeID"), (QList<int>{1, 4}));
}

TEST_F(AnyDBOnFile, RowsOfARunTakeTheirKeysAheadAndEachKeepsItsOwnValues)
{
    ASSERT_TRUE(exec("create sequence G_999_PROBE"));
    ASSERT_TRUE(exec("alter table t_999_Probe add constraint PK_999_Probe primary key (ProbeID)"));
    // Rows stored without the sequence, as by an older version: keys 5 and 6 exist.
    for (int id : {5, 6})
        ASSERT_TRUE(exec(QStringLiteral("insert into t_999_Probe(ProbeID, Num) values(%1, 0)").arg(id)));
    // keysAhead is how many keys to take from the sequence when none are left over, this row's
    // included. While keys of an earlier block remain, it has no effect.
    const auto insert = [&](int num, const QVariant& name, int keysAhead) {
        db.ClearSqlTextAndParams();
        db.AddInParam("Num", num);
        db.AddInParam("Name", name);
        return db.DoInsert_ReturnSequenceIDAhead("t_999_Probe", "ProbeID", "G_999_PROBE", keysAhead);
    };
    ASSERT_TRUE(db.BeginTrans());
    EXPECT_EQ(insert(1, "a", 4), 1);
    // gen_id with a step of 0 reads the sequence without moving it. It stands at 4 after the first
    // row; the next three rows use 2 to 4.
    EXPECT_EQ(db.DoSelect_ScalarInt("select gen_id(G_999_PROBE, 0) from rdb$database"), 4) << "four keys at once";
    // Had the text of the row before stayed in place, the list further down would show 2=a instead
    // of 2=-.
    EXPECT_EQ(insert(2, QVariant(), 3), 2) << "a null after a text";
    EXPECT_EQ(insert(3, "c", 2), 3);
    EXPECT_EQ(insert(4, "d", 1), 4);
    // The block 5..7 meets the existing keys: the sequence is raised above
    // the highest key and a new block taken.
    EXPECT_EQ(insert(5, "e", 3), 8) << "the existing keys are skipped, not refused";
    // Takes key 9 of the block 8 to 10 and stores nothing. The transaction stays usable: the rows
    // after it go in and are committed.
    EXPECT_EQ(insert(6, QString(31, QLatin1Char('x')), 2), 0) << "an overlong text is refused";
    EXPECT_TRUE(db.LastExceptionMessage.contains("Name")) << db.LastExceptionMessage.toStdString();
    EXPECT_EQ(insert(7, "g", 2), 10) << "the refused row's key is not given again";
    // The block is used up with 10, so five new keys are taken, 11 to 15, of which only 11 gets a
    // row.
    EXPECT_EQ(insert(8, "h", 5), 11);
    ASSERT_TRUE(db.CommitTrans());
    // Each entry is the first column, an equals sign and the second column. The condition on Num
    // leaves out the two rows stored at the start.
    EXPECT_EQ(db.DoSelect_ValueList("select ProbeID, coalesce(Name, '-') from t_999_Probe where Num > 0 "
                                    "order by ProbeID"),
              (QStringList{"1=a", "2=-", "3=c", "4=d", "8=e", "10=g", "11=h"}));

    // At the end of the transaction the keys taken ahead are given up.
    EXPECT_EQ(insert(9, "i", 1), 16);
    ASSERT_TRUE(db.BeginTrans());
    EXPECT_EQ(insert(10, "j", 1), 17);
    ASSERT_TRUE(db.RollbackTrans());
    // The two rows from the start, the seven of the transaction and the one with key 16 make 10.
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_999_Probe", -1), 10) << "the rolled back row is gone";
}

TEST_F(AnyDBOnFile, ReadingOperations)
{
    for (int num : {3, 1, 3, 2, 3, 1})
        insertProbe(num);
    EXPECT_EQ(db.DoSelect_IntegerList("select Num from t_999_Probe order by ProbeID"), (QList<int>{3, 1, 3, 2, 3, 1}));
    QStringList frequent;
    db.DoSelect_Strings_FrequentlyUsed(frequent, "Num", "t_999_Probe", 2);
    // 3 occurs three times and 1 twice, so these two are the most frequent. They come back in
    // order of value, not of frequency.
    EXPECT_EQ(frequent, (QStringList{"1", "3"}));
    EXPECT_EQ(db.GetRecordCount_ByForeignID("t_999_Probe", "Num", 3), 3);
    EXPECT_TRUE(db.DoSelect_ExistRecord("t_999_Probe", "Num", 2));
    EXPECT_FALSE(db.DoSelect_ExistRecord("t_999_Probe", "Num", 9));
    EXPECT_TRUE(db.IsExistRecord_ByFieldNameValue("t_999_Probe", "Num", 1));

    QVariant a, b;
    // The two results are the first two columns of the row. Key 4 belongs to the fourth number
    // inserted, 2.
    db.SetSqlText("select ProbeID, Num from t_999_Probe where ProbeID=:ProbeID");
    db.AddWhereParam("ProbeID", 4);
    ASSERT_TRUE(db.DoSelect_ScalarVariant(a, b));
    EXPECT_EQ(a.toInt(), 4);
    EXPECT_EQ(b.toInt(), 2);

    EXPECT_EQ(db.DoSelect_ScalarInt("select Num from t_999_Probe where ProbeID=99"), 0) << "no row reads 0";
    // A statement that fails reads 0 just as a missing row does; only the error message tells the
    // two apart.
    EXPECT_EQ(db.DoSelect_ScalarInt("select Nope from t_999_Probe"), 0);
    EXPECT_FALSE(db.LastExceptionMessage.isEmpty());
    // A failed select still returns a dataset, inactive and empty, so callers can ask it before
    // reading.
    auto broken = db.DoSelect_DataSet("select Nope from t_999_Probe");
    EXPECT_FALSE(broken->Active());
    EXPECT_TRUE(broken->IsEmpty());

    TDataSet ds;
    ASSERT_TRUE(db.OpenDataSet_ByID(ds, "t_999_Probe", "ProbeID", 2));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldValue("NUM").toInt(), 1);
    // The same dataset object is opened again, and the row it held before is gone.
    ASSERT_TRUE(db.OpenDataSet_NoRecord(ds, "t_999_Probe"));
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_GE(ds.Fields().IndexOf("Flag"), 0) << "an empty result still has the table's fields";
}

// Rows are read by index from the column layout taken when the dataset
// opened: asking the driver for each row's record costs a system-table query
// and a committed transaction per NUMERIC column, so listing 1,000 rows would
// start (and write) 1,000 transactions.
TEST_F(AnyDBOnFile, ReadingRowsStartsNoTransactionPerRow)
{
    // One statement adds the 1,000 rows on the server, with amounts from 0.25 to 250. NUMERIC is
    // the column type in question, so Amount has to be among the columns read.
    ASSERT_TRUE(exec("execute block as declare i integer = 1; begin "
                     "while (i <= 1000) do begin "
                     "insert into t_999_Probe (ProbeID, Num, Amount, Name) values (:i, :i, :i * 0.25, 'n' || :i); "
                     "i = i + 1; end end"));
    const auto nextTransaction = [this] {
        return db.DoSelect_ScalarInt("select MON$NEXT_TRANSACTION from MON$DATABASE");
    };
    const int before = nextTransaction();
    // 0 is what a failed query reads, and the comparison at the end would then mean nothing.
    ASSERT_GT(before, 0) << db.LastExceptionMessage.toStdString();

    auto ds = db.DoSelect_DataSet("select ProbeID, Amount, Name from t_999_Probe order by ProbeID");
    ASSERT_TRUE(ds->Active());
    ASSERT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->Columns().count(), 3);
    EXPECT_TRUE(ds->Columns().value(1).isNull()) << "the layout carries no values";
    int rows = 0;
    double total = 0;
    // The dataset stands on its first row when opened, so the row is read before moving on. The
    // check for an empty result above is what makes this loop valid.
    do {
        ++rows;
        const QSqlRecord row = ds->Record();
        ASSERT_EQ(row.count(), 3);
        EXPECT_EQ(row.fieldName(1), "AMOUNT");
        EXPECT_EQ(row.value("PROBEID").toInt(), rows);
        EXPECT_EQ(ds->FieldValue("name").toString(), QStringLiteral("n%1").arg(rows));
        EXPECT_EQ(ds->Value(0).toInt(), rows);
        total += row.value(1).toDouble();
    } while (ds->Next());
    EXPECT_EQ(rows, 1000);
    // The numbers 1 to 1000 add up to 500,500, and a quarter of that is 125,125.
    EXPECT_DOUBLE_EQ(total, 1000.0 * 1001 / 2 / 4);
    EXPECT_FALSE(ds->Value(3).isValid()) << "no column 3";
    EXPECT_FALSE(ds->FieldValue("Nope").isValid());
    // The dataset is closed before counting, so whatever its closing costs is part of the
    // measurement.
    ds.reset();

    const int after = nextTransaction();
    // The select and the counting queries need a few transactions themselves, hence 10 and not 0;
    // one per row would make at least 1,000.
    EXPECT_LT(after - before, 10) << "transactions started while reading 1,000 rows";
}

// Lists and exports read their rows once, through a cursor that keeps no
// row behind it.
TEST_F(AnyDBOnFile, ForwardOnlyDataSetReadsEachRowOnce)
{
    for (int num : {3, 1, 2})
        insertProbe(num);
    auto ds = db.DoSelect_DataSetForwardOnly("select Num from t_999_Probe order by ProbeID");
    ASSERT_TRUE(ds->Active());
    EXPECT_TRUE(ds->IsForwardOnly());
    EXPECT_EQ(ds->Columns().fieldName(0), "NUM");
    QList<int> nums;
    ASSERT_TRUE(ds->First()) << "on the first row while the cursor has not moved";
    do
        nums << ds->Record().value(0).toInt();
    while (ds->Next());
    EXPECT_EQ(nums, (QList<int>{3, 1, 2}));
    EXPECT_TRUE(ds->Eof());
    // Reports false instead of starting over, so code that wants to read a list twice needs the
    // default dataset or a second query.
    EXPECT_FALSE(ds->First()) << "no way back";
    EXPECT_FALSE(ds->Last());
    EXPECT_TRUE(ds->Record().isEmpty());

    auto none = db.DoSelect_DataSetForwardOnly("select Num from t_999_Probe where Num > 5");
    // No match is not a failure: the dataset is active and empty, whereas a broken statement
    // leaves it inactive.
    EXPECT_TRUE(none->Active());
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_FALSE(none->First());
    EXPECT_FALSE(db.DoSelect_DataSet("select Num from t_999_Probe")->IsForwardOnly()) << "the default moves both ways";
}

TEST_F(AnyDBOnFile, RunningNumbersAndServerTime)
{
    ASSERT_TRUE(exec("create table t_999_No (DocNo \"_VARCHAR_30\", No_Date \"_VARCHAR_10\", No_ID \"_INTEGER\")"));
    const QDateTime day(QDate(2026, 3, 15), QTime(10, 0));
    // The number is made of the prefix, the day as yyyyMMdd and a four-digit count that starts at
    // 0001 when the day has no row yet.
    EXPECT_EQ(db.GetNextKeyNo("t_999_No", "DocNo", day, "RK"), "RK202603150001");
    ASSERT_TRUE(exec("insert into t_999_No(DocNo, No_Date, No_ID) values('RK202603150041', '20260315', 41)"));
    // The row of that day carries 41, so 42 follows. GetNextNo gives the same count without a
    // prefix, and another day starts again at 1.
    EXPECT_EQ(db.GetNextKeyNo("t_999_No", "DocNo", day, "RK"), "RK202603150042");
    EXPECT_EQ(db.GetNextNo("t_999_No", "No", day), "202603150042");
    EXPECT_EQ(db.GetNextNo("t_999_No", "No", day.addDays(1)), "202603160001");

    const QDateTime server = db.GetServerDateTime();
    // Five minutes of difference are allowed either way; what matters is that the time is the
    // present one and not shifted by hours.
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 300);
}

TEST_F(AnyDBOnFile, ParametersMatchPlaceholdersWithoutRegardToCase)
{
    insertProbe(5);
    db.SetSqlText("select Num from t_999_Probe where ProbeID=:PROBEID and Num>:lower");
    db.AddWhereParam("ProbeID", 1);
    // The placeholder has a name of its own, since Num is compared with a lower bound. "Lower"
    // still finds :lower.
    db.AddWhereParam("Num", "Lower", 1);
    // No placeholder has this name. The parameter is passed over and the select runs all the same.
    db.AddWhereParam("Unused", 3);
    EXPECT_EQ(db.DoSelect_ScalarInt(), 5) << db.LastExceptionMessage.toStdString();
}

TEST(AnyDBConnection, FailureMessageNamesTheDatabase)
{
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    // The folder "none" does not exist, so the open has to fail.
    const QString missing = temp.Dir() + "/none/mini005.fdb";
    db.SetConnectionParams_Local_UTF8(missing);
    EXPECT_FALSE(db.OpenConnection());
    const QStringList lines = db.LastConnectionErrorText().split("\r\n");
    // Heading, a rule of 49 dashes, the database path, and at least two more lines.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("数据库连接失败！"));
    EXPECT_EQ(lines.at(1), QString(49, '-'));
    EXPECT_EQ(lines.at(2), missing);

    EXPECT_EQ(db.ConnectionParams().UserName, "SYSDBA");
    EXPECT_EQ(db.ConnectionParams().lc_ctype, "UTF8");
    EXPECT_EQ(db.Connection().connectOptions(), "ISC_DPB_LC_CTYPE=UTF8");
    db.SetConnectionParams_127_0_0_1("/data/x.fdb", "pw");
    // The form is host/port:file, with Firebird's usual port 3050. The setting takes effect on the
    // connection at once, without opening it.
    EXPECT_EQ(db.Connection().databaseName(), "127.0.0.1/3050:/data/x.fdb");
}

#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "data/ServerErrors.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// The texts the client gives when the server is gone, as they come through
// Qt (the engine's words first, Qt's after), and texts of refusals that
// have nothing to do with the server.
TEST(ServerErrors, TheEnginesWordsForAServerThatIsGone)
{
    const struct
    {
        const char* text;
        bool gone;
    } cases[] = {
        {"Error reading data from the connection. Could not start transaction", true},
        {"Error writing data to the connection. send errno = 32 Unable to execute query", true},
        {"Unable to complete network request to host \"127.0.0.1\". - Failed to establish a connection. - "
         "connect errno = 111",
         true},
        {"connection shutdown - Engine is shutdown. Could not prepare statement", true},
        {"Connection lost to database", true},
        {"invalid database handle (no active connection)", true},
        {"", false},
        {"violation of PRIMARY or UNIQUE KEY constraint \"PK_T\" on table \"T\"", false},
        {"arithmetic exception, numeric overflow, or string truncation - string right truncation", false},
        {"Dynamic SQL Error - SQL error code = -204 - Table unknown - T", false},
        {"lock conflict on no wait transaction - deadlock", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TServerErrors::MeansServerIsGone(QString::fromUtf8(c.text)), c.gone);
    }
}

class ServerErrorsOnFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        db.SetConnectionParams_Local_UTF8(temp.FdbPath());
        ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
        QSqlQuery make(db.Connection());
        ASSERT_TRUE(make.exec("create table t_999_Refusal (ID integer not null primary key, Name varchar(5), "
                              "Amount numeric(4,2), Checked integer check (Checked > 0))"));
    }

    // The error of a statement run now.
    QSqlError errorOf(const QString& sql)
    {
        QSqlQuery query(db.Connection());
        EXPECT_FALSE(query.exec(sql)) << sql.toStdString();
        return query.lastError();
    }

    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
};

// What the database refuses for the values is told apart from what it
// refuses for other reasons: only the first is never stored however often
// it is tried.
TEST_F(ServerErrorsOnFile, RefusalsOfTheValuesAreToldApartByTheEnginesCode)
{
    ASSERT_TRUE(QSqlQuery(db.Connection()).exec("insert into t_999_Refusal (ID) values (1)"));
    const struct
    {
        const char* sql;
        bool values;
    } cases[] = {
        {"insert into t_999_Refusal (ID, Name) values (2, 'longer')", true},
        {"insert into t_999_Refusal (ID, Amount) values (3, 12345678.9)", true},
        {"insert into t_999_Refusal (ID, Checked) values (4, 0)", true},
        {"insert into t_999_Refusal (ID, Amount) values (5, 'abc')", true},
        {"insert into t_999_Refusal (ID) values (null)", true},
        {"insert into t_999_Refusal (ID) values (1)", false},
        {"insert into t_999_Nowhere (ID) values (6)", false},
        {"insert into t_999_Refusal (ID values (7)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QSqlError error = errorOf(QString::fromUtf8(c.sql));
        EXPECT_EQ(TServerErrors::RefusesTheValues(error), c.values)
            << error.nativeErrorCode().toStdString() << " " << error.text().toStdString();
        EXPECT_FALSE(TServerErrors::MeansServerIsGone(error, db.Connection()));
    }
}

// Qt refuses a statement on a closed connection without a word: the
// reason says so, with the engine's text of the last failed attempt to
// connect, and the error counts as a server that is gone.
TEST_F(ServerErrorsOnFile, AStatementOnAClosedConnectionSaysWhy)
{
    db.CloseConnection();
    QSqlQuery query(db.Connection());
    EXPECT_FALSE(query.exec("select 1 from rdb$database"));
    ASSERT_TRUE(query.lastError().text().trimmed().isEmpty()) << "Qt says nothing";
    EXPECT_TRUE(TServerErrors::MeansServerIsGone(query.lastError(), db.Connection()));
    EXPECT_EQ(TServerErrors::TextOf(query.lastError(), db.Connection()), TServerErrors::NotConnectedText);
    const QString engine = QStringLiteral("数据库连接失败！\r\n-----\r\n127.0.0.1/1:x.fdb\r\n-----\r\n"
                                          "Unable to complete network request to host \"127.0.0.1\".");
    const QString text = TServerErrors::TextOf(query.lastError(), db.Connection(), engine);
    EXPECT_TRUE(text.startsWith(TServerErrors::NotConnectedText)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Unable to complete network request"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "one line";

    // The database object fills its reasons the same way, for the key's
    // sequence too, and never takes the embedded file for a lost server.
    db.ClearSqlTextAndParams();
    db.AddInParam("ID", 9);
    EXPECT_EQ(db.DoInsert_ReturnSequenceID("t_999_Refusal", "ID", "G_NOWHERE"), 0);
    EXPECT_TRUE(db.LastExceptionMessage.contains(TServerErrors::NotConnectedText))
        << db.LastExceptionMessage.toStdString();
    EXPECT_FALSE(db.ServerIsGone(db.LastExceptionMessage));
}

} // namespace

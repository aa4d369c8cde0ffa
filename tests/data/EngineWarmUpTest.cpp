/*
 * Checks that a database connection opened ahead on another thread can be taken over, once, by the
 * thread that asks for it. Start gets the connection parameters and two checks to run on the new
 * connection; Take gives back the connection with the answers of the checks, or nothing when there
 * is no match or the file did not open. RecordedChecks supplies answers set by the test and notes
 * which thread asked. The warm-up is reached through static calls and outlives a test body, so
 * Finish ends it after each test.
 */
#include "data/AnyDB.h"
#include "data/EngineWarmUp.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

TFirebirdConnectionParams localParams(const QString& path)
{
    TFirebirdConnectionParams params;
    params.FromLocal_UTF8(path);
    return params;
}

// The checks of a start, noting the thread they ran on.
struct RecordedChecks
{
    // Atomic because the warm-up's thread writes it while the test's thread reads it; nullptr
    // means the check never ran.
    std::atomic<QThread*> repairThread{nullptr};
    std::atomic<QThread*> schemaThread{nullptr};
    bool repairAnswer = true;
    QString repairError;
    bool schemaAnswer = true;

    // The lambdas hold this object's address, so it must stay alive for as long as the warm-up may
    // still run them.
    TEngineWarmUp::Checks Make()
    {
        TEngineWarmUp::Checks checks;
        checks.repair = [this](const QSqlDatabase& db, QString* error) {
            repairThread = QThread::currentThread();
            EXPECT_TRUE(db.isOpen());
            if (!repairAnswer)
                *error = repairError;
            return repairAnswer;
        };
        checks.schemaComplete = [this](const QSqlDatabase& db) {
            schemaThread = QThread::currentThread();
            // The check reads through the connection it is given.
            QSqlQuery query(db);
            return query.exec(QStringLiteral("select count(*) from RDB$RELATIONS")) && query.next() && schemaAnswer;
        };
        return checks;
    }
};

// Gives -1 when the query fails, so a test for more than 0 also catches a connection that does not
// work.
int relationCount(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select count(*) from RDB$RELATIONS")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

class EngineWarmUp : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString(); }
    // Runs before the member temp is destroyed, so the warm-up is over before its database goes.
    void TearDown() override { TEngineWarmUp::Finish(); }

    TTempDatabase temp;
};

} // namespace

TEST_F(EngineWarmUp, TheConnectionOpenedBesideIsTakenOverAndServesThisThread)
{
    RecordedChecks recorded;
    // The counter may have moved in earlier tests, so only the difference is checked.
    const int before = TEngineWarmUp::HandedOver();
    TEngineWarmUp::Start(localParams(temp.FdbPath()), recorded.Make());
    // These parameters are built anew, so the match goes by what they contain, not by the object
    // given to Start.
    auto handed = TEngineWarmUp::Take(localParams(temp.FdbPath()));
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(TEngineWarmUp::HandedOver(), before + 1);
    EXPECT_TRUE(handed->repaired);
    EXPECT_TRUE(handed->schemaComplete);
    // Both checks ran on the warm-up's own thread, not on the one that takes.
    ASSERT_NE(recorded.repairThread.load(), nullptr);
    EXPECT_NE(recorded.repairThread.load(), QThread::currentThread());
    EXPECT_EQ(recorded.schemaThread.load(), recorded.repairThread.load());

    TAnyDB_QtSql_Firebird db;
    db.SetConnectionParams(localParams(temp.FdbPath()));
    // The connection moves into db before the hand-over is dropped; all that follows shows it
    // works without the object it came in.
    db.TakeConnectionFrom(*handed->db);
    handed.reset();
    ASSERT_TRUE(db.IsConnected());
    EXPECT_GT(relationCount(db.Connection()), 0) << db.Connection().lastError().text().toStdString();
    // Writes and a transaction on the connection, from this thread.
    QSqlQuery query(db.Connection());
    // Stands before BeginTrans because Firebird takes rows into a new table only once its creation
    // is committed.
    ASSERT_TRUE(query.exec(QStringLiteral("create table T_WARM (N integer)")))
        << query.lastError().text().toStdString();
    ASSERT_TRUE(db.BeginTrans());
    EXPECT_TRUE(query.exec(QStringLiteral("insert into T_WARM values (7)"))) << query.lastError().text().toStdString();
    EXPECT_TRUE(db.CommitTrans());
    ASSERT_TRUE(query.exec(QStringLiteral("select N from T_WARM")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 7);
    // Lets go of the statement, which would otherwise still be using the connection when it is
    // closed below.
    query = QSqlQuery();
    // Taken once: a second look hands over nothing.
    EXPECT_FALSE(TEngineWarmUp::Take(localParams(temp.FdbPath())).has_value());
    EXPECT_TRUE(db.CloseConnection());
}

TEST_F(EngineWarmUp, WhatTheChecksSayIsHandedOverWithTheConnection)
{
    RecordedChecks recorded;
    recorded.repairAnswer = false;
    recorded.repairError = QStringLiteral("数据库文件停在备份冻结状态");
    TEngineWarmUp::Start(localParams(temp.FdbPath()), recorded.Make());
    auto handed = TEngineWarmUp::Take(localParams(temp.FdbPath()));
    ASSERT_TRUE(handed.has_value());
    EXPECT_FALSE(handed->repaired);
    EXPECT_EQ(handed->repairError, recorded.repairError);
    // A file that cannot be used is not looked at further.
    EXPECT_FALSE(handed->schemaComplete);
    EXPECT_EQ(recorded.schemaThread.load(), nullptr);

    RecordedChecks incomplete;
    incomplete.schemaAnswer = false;
    TEngineWarmUp::Start(localParams(temp.FdbPath()), incomplete.Make());
    handed = TEngineWarmUp::Take(localParams(temp.FdbPath()));
    ASSERT_TRUE(handed.has_value());
    EXPECT_TRUE(handed->repaired);
    EXPECT_FALSE(handed->schemaComplete);
}

TEST_F(EngineWarmUp, NothingIsHandedOverThatWasNotMadeForTheCaller)
{
    struct Case
    {
        const char* what;
        QString startedFor; // empty: no warm-up started
        QString takenFor;
    };
    const QString missing = QDir(temp.Dir()).filePath("missing.fdb");
    // The last case asks for the very path it started with, so only the failed open can explain
    // the empty answer.
    const Case cases[] = {
        {"no warm-up", {}, temp.FdbPath()},
        {"another database file", temp.FdbPath(), QDir(temp.Dir()).filePath("other.fdb")},
        {"a file that cannot be opened", missing, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedChecks recorded;
        if (!c.startedFor.isEmpty())
            TEngineWarmUp::Start(localParams(c.startedFor), recorded.Make());
        // Asked twice, as an empty first answer must not leave something behind for the second.
        EXPECT_FALSE(TEngineWarmUp::Take(localParams(c.takenFor)).has_value());
        EXPECT_FALSE(TEngineWarmUp::Take(localParams(c.takenFor)).has_value());
        if (c.startedFor == missing) {
            EXPECT_EQ(recorded.repairThread.load(), nullptr) << "no check without a connection";
        }
        // Must come before recorded goes out of scope, since the checks point into it; it also
        // keeps this case's warm-up out of the next one.
        TEngineWarmUp::Finish();
    }
    // The database stays free for a connection of this thread.
    QSqlDatabase db = temp.Open("after");
    EXPECT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
    db = {};
    temp.Close("after");
}

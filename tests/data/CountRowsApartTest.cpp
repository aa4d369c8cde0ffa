/*
 * Checks the row counts that a helper program takes of a Firebird database in its own process. The
 * fixture fills two tables and closes the database; the tests then pass file paths to
 * CountRowsApart and hold its answer against OpenAndCountRows, which counts in this process. Where
 * no count is possible both must come back empty, and CountRowsApart must give a reason. The
 * helper's path is static state shared by the tests, so the test that changes it puts it back.
 */
#include "data/DatabaseSnapshot.h"
#include "data/FirebirdLockFolder.h"
#include "support/DamagedPage.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// A database with tables whose names need quoting, filled, then closed: the
// counting process must have the file to itself.
class CountRowsApart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        QSqlDatabase db = temp.Open("fill");
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        for (const QString& sql :
             {QStringLiteral("create table T_PLAIN (N integer)"),
              QStringLiteral("create table \"寄件 表%\" (N integer)"), QStringLiteral("insert into T_PLAIN values (1)"),
              QStringLiteral("insert into T_PLAIN values (2)"),
              QStringLiteral("insert into \"寄件 表%\" values (3)")}) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
        // Drop this handle first, so that no copy of the connection is left here when its name is
        // closed; the queries went with the loop.
        db = {};
        temp.Close("fill");
    }

    // The checking folders of the counting processes below the engine's
    // base folder.
    static QStringList checkFolders()
    {
        return QDir(TFirebirdLockFolder::BaseFolder()).entryList({"check-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    TTempDatabase temp;
};

} // namespace

TEST_F(CountRowsApart, CountsEveryTableAsTheEngineInThisProcessDoes)
{
    const QStringList foldersBefore = checkFolders();
    QString error;
    const auto apart = TDatabaseSnapshot::CountRowsApart(temp.FdbPath(), &error);
    ASSERT_TRUE(apart) << error.toStdString();
    // The -1 tells a table missing from the answer apart from one counted with 0 rows.
    EXPECT_EQ(apart->value("T_PLAIN", -1), 2);
    EXPECT_EQ(apart->value(QStringLiteral("寄件 表%"), -1), 1);
    const auto here = TDatabaseSnapshot::OpenAndCountRows(temp.FdbPath(), &error);
    ASSERT_TRUE(here) << error.toStdString();
    EXPECT_EQ(*apart, *here);
    EXPECT_EQ(checkFolders(), foldersBefore) << "the counting process's lock folder goes with it";
}

TEST_F(CountRowsApart, AFileTheEngineCannotReadGivesItsReason)
{
    const QString damaged = QDir(temp.Dir()).filePath("damaged.fdb");
    ASSERT_TRUE(QFile::copy(temp.FdbPath(), damaged));
    {
        QSqlDatabase db = temp.Open("relation");
        QSqlQuery id(db);
        ASSERT_TRUE(id.exec("select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = 'T_PLAIN'") &&
                    id.next());
        // The id read from the original holds for its byte copy too. At least one page must be
        // hit, or the test would prove nothing about damage.
        ASSERT_GT(damageDataPagesOf(damaged, id.value(0).toInt()), 0);
    }
    temp.Close("relation");
    const QString missing = QDir(temp.Dir()).filePath("missing.fdb");
    const QString notADatabase = QDir(temp.Dir()).filePath("text.fdb");
    {
        // The end of this block closes the file, so its bytes are written out before the loop
        // reads it.
        QFile text(notADatabase);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(65536, 'x'));
    }
    for (const QString& path : {damaged, missing, notADatabase}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(TDatabaseSnapshot::CountRowsApart(path, &error));
        EXPECT_FALSE(error.isEmpty());
        QString here;
        EXPECT_FALSE(TDatabaseSnapshot::OpenAndCountRows(path, &here)) << "the engine here refuses it too";
    }
}

TEST_F(CountRowsApart, WithoutTheProgramNothingCountsAndTheReasonSaysSo)
{
    // Kept to be put back at the end; the loop uses EXPECT, not ASSERT, so a failed check still
    // gets there.
    const QString program = TDatabaseSnapshot::HelperProgram;
    for (const QString& helper : {QString(), QDir(temp.Dir()).filePath("no-such-program")}) {
        TDatabaseSnapshot::HelperProgram = helper;
        QString error;
        EXPECT_FALSE(TDatabaseSnapshot::CountRowsApart(temp.FdbPath(), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("程序"))) << error.toStdString();
    }
    TDatabaseSnapshot::HelperProgram = program;
}

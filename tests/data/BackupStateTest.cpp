#include "data/BackupState.h"
#include "data/DatabaseSnapshot.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    const bool ok = query.exec(sql);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return ok;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The rows of the probe table in a plain byte copy of the file, as a folder
// moved to another machine would have them; -1 when the copy does not open.
qint64 rowsInPlainCopy(const QString& fdbPath)
{
    QTemporaryDir elsewhere;
    const QString copy = QDir(elsewhere.path()).filePath("copy.fdb");
    if (!QFile::copy(fdbPath, copy))
        return -1;
    const auto counts = TDatabaseSnapshot::OpenAndCountRows(copy);
    return counts ? counts->value(QStringLiteral("T_PROBE"), -1) : -1;
}

class BackupState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        QSqlDatabase db = temp.Open("setup");
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        exec(db, "create table T_PROBE (N integer)");
        exec(db, "insert into T_PROBE values (1)");
        db = {};
        temp.Close("setup");
    }

    QString delta() const { return TBackupState::DeltaPathFor(temp.FdbPath()); }

    TTempDatabase temp;
};

} // namespace

// What a backup killed between freeze and thaw leaves: the file frozen, the
// sendings stored since then only in the delta.
TEST_F(BackupState, AFreezeNobodyEndsIsEndedAtTheNextOpenWithNothingLost)
{
    {
        QSqlDatabase db = temp.Open("killed-backup");
        ASSERT_TRUE(exec(db, "ALTER DATABASE BEGIN BACKUP"));
        exec(db, "insert into T_PROBE values (2)");
        exec(db, "insert into T_PROBE values (3)");
    }
    temp.Close("killed-backup");
    ASSERT_TRUE(QFileInfo(delta()).size() > 0) << "the changes went to the delta";
    EXPECT_NE(rowsInPlainCopy(temp.FdbPath()), 3) << "a plain copy misses them while frozen";

    QSqlDatabase db = temp.Open("next-open");
    ASSERT_EQ(TBackupState::Read(db), TBackupState::Stalled);
    QString error;
    ASSERT_TRUE(TBackupState::RepairAtOpen(db, temp.FdbPath(), &error)) << error.toStdString();
    EXPECT_EQ(TBackupState::Read(db), TBackupState::Normal);
    exec(db, "insert into T_PROBE values (4)");
    db = {};
    temp.Close("next-open");

    EXPECT_FALSE(QFileInfo::exists(delta()));
    EXPECT_TRUE(TBackupState::DeltaProblem(temp.FdbPath()).isEmpty());
    EXPECT_EQ(rowsInPlainCopy(temp.FdbPath()), 4);
}

// Deltas beside a file that is not frozen: the engine reads nothing from
// them. An empty one (a failed backup) goes; one with bytes is kept aside,
// never deleted, and never left where the next freeze would start over it.
TEST_F(BackupState, DeltasOfANormalFileAreRemovedWhenEmptyAndKeptAsideOtherwise)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool keptAside;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"foreign pages", QByteArray(8192, 'd'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(delta(), c.bytes);
        EXPECT_FALSE(TBackupState::DeltaProblem(temp.FdbPath()).isEmpty()) << "backup and restore refuse it";

        QSqlDatabase db = temp.Open("open");
        ASSERT_EQ(TBackupState::Read(db), TBackupState::Normal);
        QString error;
        EXPECT_TRUE(TBackupState::RepairAtOpen(db, temp.FdbPath(), &error)) << error.toStdString();
        db = {};
        temp.Close("open");

        EXPECT_FALSE(QFileInfo::exists(delta()));
        const QStringList aside =
            QDir(temp.Dir()).entryList({QFileInfo(delta()).fileName() + ".unused-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0);
        if (c.keptAside) {
            EXPECT_EQ(readAll(QDir(temp.Dir()).filePath(aside.first())), c.bytes);
            QFile::remove(QDir(temp.Dir()).filePath(aside.first()));
        }
        EXPECT_EQ(rowsInPlainCopy(temp.FdbPath()), 1);
    }
}

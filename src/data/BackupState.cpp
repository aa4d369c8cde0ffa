/*
 * Reads a Firebird database's backup state and brings a file left in a frozen state back to normal
 * when it is opened. RepairAtOpen first ends the interrupted backup through the connection, and
 * only once the state reads as normal does it touch the delta file beside the database.
 * DeltaProblem looks at the file system alone, so it can report a leftover delta without a
 * connection.
 */
#include "BackupState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

TBackupState::State TBackupState::Read(const QSqlDatabase& connection)
{
    QSqlQuery query(connection);
    if (query.exec(QStringLiteral("select MON$BACKUP_STATE from MON$DATABASE")) && query.next()) {
        const int state = query.value(0).toInt();
        // A failed query, no row or a number outside the known range all end as Unknown, so the
        // cast never yields an undefined state.
        if (state >= Normal && state <= Merge)
            return static_cast<State>(state);
    }
    return Unknown;
}

QString TBackupState::DeltaPathFor(const QString& fdbPath)
{
    return fdbPath + QStringLiteral(".delta");
}

QString TBackupState::KeptDeltaPathFor(const QString& fdbPath)
{
    return DeltaPathFor(fdbPath) + QStringLiteral(".unused-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool TBackupState::RepairAtOpen(const QSqlDatabase& connection, const QString& fdbPath, QString* error)
{
    State state = Read(connection);
    if (state == Stalled || state == Merge) {
        // A merge that was cut off is finished by the same statement.
        QSqlQuery end(connection);
        const bool ended = end.exec(QStringLiteral("ALTER DATABASE END BACKUP"));
        const QString reason = ended ? QString() : end.lastError().text();
        // The state is read again because it, and not the statement's own result, decides whether
        // the repair worked.
        state = Read(connection);
        if (state != Normal) {
            setError(error, QStringLiteral("数据库文件停在备份冻结状态，无法恢复正常（请检查磁盘剩余空间）：%1")
                                .arg(reason.isEmpty() ? QStringLiteral("状态 %1").arg(int(state)) : reason));
            return false;
        }
    }
    if (state != Normal)
        return true; // not readable: nothing is moved on a guess

    const QString delta = DeltaPathFor(fdbPath);
    const QFileInfo info(delta);
    if (!info.exists())
        return true;
    // An empty delta holds no pages, so deleting it loses nothing.
    if (info.size() == 0) {
        QFile::remove(delta);
        return true;
    }
    // The file is not frozen, so the engine reads nothing from this delta;
    // kept, never deleted, in case it is what somebody looks for.
    QString kept = KeptDeltaPathFor(fdbPath);
    // The kept name is only exact to the second, so a name already taken gets -2, then -3, until
    // one is free.
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = KeptDeltaPathFor(fdbPath) + QStringLiteral("-%1").arg(n);
    QFile::rename(delta, kept);
    return true;
}

QString TBackupState::DeltaProblem(const QString& fdbPath)
{
    const QString delta = DeltaPathFor(fdbPath);
    // An empty result means that no delta exists; a delta of any size, even zero, gives the
    // message.
    if (!QFileInfo::exists(delta))
        return {};
    return QStringLiteral("数据库文件旁有一个备份增量文件（%1），其中可能有尚未写回数据库的寄件记录，"
                          "为免丢失，本次不执行。请重新启动程序后再试")
        .arg(QDir::toNativeSeparators(delta));
}

#include "DatabaseSnapshot.h"

#include "data/AnyDB.h"
#include "data/BackupState.h"
#include "data/DatabaseFile.h"
#include "data/EngineWatchdog.h"
#include "data/FirebirdLockFolder.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString systemError(int code)
{
    // strerror() answers in the locale's encoding, hence fromLocal8Bit().
    return QString::fromLocal8Bit(std::strerror(code));
}

bool exec(const QSqlDatabase& connection, const QString& sql, QString* error)
{
    QSqlQuery query(connection);
    if (query.exec(sql))
        return true;
    setError(error, query.lastError().text());
    return false;
}

// Ends the freeze whatever happens between; the engine then merges the delta
// file back into the main file.
class Freeze
{
public:
    Freeze(const QSqlDatabase& connection, const QString& fdbPath) : m_connection(connection), m_fdbPath(fdbPath) {}
    ~Freeze()
    {
        // Still set when the caller leaves before End(), or when Begin() sent its statement but
        // did not find the file stalled. A destructor has no way to report, so the error text is
        // dropped.
        if (m_frozen)
            exec(m_connection, QStringLiteral("ALTER DATABASE END BACKUP"), nullptr);
    }
    bool Begin(QString* error)
    {
        // A freeze an earlier copy of this process could not end is ended
        // first (merging its delta); a second BEGIN BACKUP would be refused.
        const TBackupState::State state = TBackupState::Read(m_connection);
        // Both states belong to a backup that was not finished. The result is not looked at here:
        // if the file is still not back to normal, the BEGIN BACKUP below fails and gives the
        // reason.
        if (state == TBackupState::Stalled || state == TBackupState::Merge)
            exec(m_connection, QStringLiteral("ALTER DATABASE END BACKUP"), nullptr);
        // A delta that is not this freeze's may hold changes that are not in
        // the file; BEGIN BACKUP would start a new one over it.
        if (const QString problem = TBackupState::DeltaProblem(m_fdbPath); !problem.isEmpty()) {
            setError(error, problem);
            return false;
        }
        // Set before the state is verified, so that when the check below fails the destructor
        // still sends END BACKUP.
        m_frozen = exec(m_connection, QStringLiteral("ALTER DATABASE BEGIN BACKUP"), error);
        // Inside an open transaction the statement would only take effect
        // at its commit: the file must be frozen now.
        if (m_frozen && TBackupState::Read(m_connection) != TBackupState::Stalled) {
            if (error)
                *error = QStringLiteral("数据库文件未进入冻结状态");
            return false;
        }
        return m_frozen;
    }
    bool End(QString* error)
    {
        // Cleared before the statement runs, so the destructor does not send END BACKUP a second
        // time, even when this one fails.
        m_frozen = false;
        return exec(m_connection, QStringLiteral("ALTER DATABASE END BACKUP"), error);
    }

private:
    // QSqlDatabase is a shared handle: this copy speaks to the caller's own connection, so freeze
    // and thaw go over the same attachment.
    QSqlDatabase m_connection;
    QString m_fdbPath;
    bool m_frozen = false;
};

// The system copies the bytes where it can: as fast as cp, and a reflink on
// file systems that share blocks.
bool copyBytes(const QString& from, const QString& to, QString* error)
{
    using Failure = wx::platform::FileCopy::Failure;
    const wx::platform::FileCopy copy = wx::platform::copyFileBytes(from, to);
    switch (copy.failure) {
    case Failure::None:
        return true;
    case Failure::OpenSource:
        setError(error, QStringLiteral("无法读取数据库文件：%1").arg(systemError(copy.error)));
        return false;
    case Failure::CreateTarget:
        setError(error, QStringLiteral("无法创建备份文件：%1").arg(systemError(copy.error)));
        return false;
    // Leaves the switch for the message below, which also serves any value the switch does not
    // name.
    case Failure::Write:
        break;
    }
    setError(error, QStringLiteral("写入备份文件失败：%1").arg(systemError(copy.error)));
    return false;
}

// Checks each table that was counted before the freeze: its rows in the copy must lie between the
// two live counts, ends included, whichever way they moved. With 10 rows before and 7 after, the
// copy may hold 7 to 10; with 10 and 10 it must hold exactly 10. Tables found only in the copy or
// only in the later count are not looked at.
bool countsWithin(const TDatabaseSnapshot::RowCounts& copy, const TDatabaseSnapshot::RowCounts& before,
                  const TDatabaseSnapshot::RowCounts& after, QString* error)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // A table without a later count uses its earlier one for both ends, so low equals high.
        const qint64 low = std::min(it.value(), after.value(it.key(), it.value()));
        const qint64 high = std::max(it.value(), after.value(it.key(), it.value()));
        // Tested by itself because value() gives 0 for an absent table, which would pass as the
        // count of an empty one.
        if (!copy.contains(it.key())) {
            setError(error, QStringLiteral("备份文件中缺少数据表 %1").arg(it.key()));
            return false;
        }
        const qint64 rows = copy.value(it.key());
        if (rows < low || rows > high) {
            setError(error,
                     QStringLiteral("备份文件中数据表 %1 有 %2 条记录，应为 %3 条")
                         .arg(it.key())
                         .arg(rows)
                         .arg(low == high ? QString::number(low) : QStringLiteral("%1 到 %2").arg(low).arg(high)));
            return false;
        }
    }
    return true;
}

} // namespace

QString TDatabaseSnapshot::LocalFilePath(const TAnyDB_QtSql_Firebird& db)
{
    // With no server named, AliasName holds the path of the file. CopyChecked refuses to go on
    // when the answer is empty.
    const TFirebirdConnectionParams& params = db.ConnectionParams();
    return params.ServerIP.isEmpty() ? params.AliasName : QString();
}

QString TDatabaseSnapshot::NbackupPath()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("nbackup"));
    // A process may run with a PATH that lacks /usr/bin, so that folder is searched by name.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("nbackup"), {QStringLiteral("/usr/bin")});
    return path;
}

bool TDatabaseSnapshot::ClearBackupState(const QString& copyPath, QString* error)
{
    const QString tool = NbackupPath();
    if (tool.isEmpty()) {
        setError(error, QStringLiteral("找不到 Firebird 的 nbackup 工具（Debian 软件包 firebird3.0-utils），"
                                       "无法完成备份"));
        return false;
    }
    // "-F" works on the file itself; the engine is not involved.
    QProcess process;
    // Merged so that the one readAll() below collects what the tool wrote to either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The path is an argument of its own with no shell in between, so blanks or quotes in it need
    // no escaping.
    process.start(tool, {QStringLiteral("-F"), copyPath});
    // Failing to start, running longer than 60 seconds, crashing and a non-zero exit code all
    // count as failure. After an overrun the tool is killed and waited for, so that it no longer
    // works on the copy when the caller removes it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        const QString output = QString::fromLocal8Bit(process.readAll()).simplified();
        // With no output, as when the tool could not be started, QProcess's own error text is
        // used.
        setError(error,
                 QStringLiteral("nbackup -F 未能完成：%1").arg(output.isEmpty() ? process.errorString() : output));
        return false;
    }
    return true;
}

std::optional<TDatabaseSnapshot::RowCounts> TDatabaseSnapshot::CountRows(const QSqlDatabase& connection, QString* error)
{
    QSqlQuery tables(connection);
    tables.setForwardOnly(true);
    if (!tables.exec(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                    "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"))) {
        setError(error, tables.lastError().text());
        return std::nullopt;
    }
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    // The names are gathered and this query is finished before counting starts, so no catalogue
    // cursor stays open while the other statements run.
    tables.finish();
    RowCounts counts;
    for (const QString& name : names) {
        // The name comes from the catalogue; quoted so that any name counts.
        QString quoted = name;
        // A quote inside a name is doubled, so A"B is sent as "A""B". Without the outer quotes the
        // engine would also fold names to upper case.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        QSqlQuery count(connection);
        if (!count.exec(QStringLiteral("select count(*) from \"%1\"").arg(quoted)) || !count.next()) {
            setError(error, count.lastError().text());
            // One failed count gives up the whole result: a part-filled map would make
            // countsWithin() pass over tables or report them as missing.
            return std::nullopt;
        }
        counts.insert(name, count.value(0).toLongLong());
    }
    return counts;
}

std::optional<TDatabaseSnapshot::RowCounts> TDatabaseSnapshot::OpenAndCountRows(const QString& fdbPath, QString* error)
{
    TAnyDB_QtSql_Firebird copy;
    copy.SetConnectionParams_Local_UTF8(fdbPath);
    if (!copy.OpenConnection()) {
        setError(error, copy.LastConnectionErrorText().simplified());
        return std::nullopt;
    }
    auto counts = CountRows(copy.Connection(), error);
    // Closed before returning, so this connection no longer holds the file when CopyChecked
    // renames or removes it.
    copy.CloseConnection();
    return counts;
}

std::optional<TDatabaseSnapshot::RowCounts> TDatabaseSnapshot::CountRowsApart(const QString& fdbPath, QString* error)
{
    if (HelperProgram.isEmpty()) {
        setError(error, QStringLiteral("没有检查备份文件的程序"));
        return std::nullopt;
    }
    // The engine's lock files of the copy stay apart from those of the
    // database this process holds: a counting process that dies cannot
    // leave them held.
    QTemporaryDir lockFolder(QDir(TFirebirdLockFolder::BaseFolder()).filePath(QStringLiteral("check-XXXXXX")));
    if (!lockFolder.isValid()) {
        setError(error, QStringLiteral("无法创建检查备份文件用的文件夹：%1").arg(lockFolder.errorString()));
        return std::nullopt;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(HelperProgram, {CountRowsOption, fdbPath});
    // As long as it takes, as a count in this process would: the engine's
    // watchdog in that process ends an attachment that stops answering.
    process.waitForFinished(-1);
    const QString problem = QString::fromUtf8(process.readAllStandardError()).simplified();
    if (process.error() == QProcess::FailedToStart) {
        setError(error, QStringLiteral("无法启动检查备份文件的程序：%1").arg(process.errorString()));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        setError(error, problem.isEmpty() ? QStringLiteral("检查备份文件的程序异常结束") : problem);
        return std::nullopt;
    }
    RowCounts counts;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        const qint64 rows = tab > 0 ? line.left(tab).toLongLong(&ok) : 0;
        if (!ok || rows < 0) {
            setError(error, QStringLiteral("检查备份文件的程序给出了无法识别的结果"));
            return std::nullopt;
        }
        counts.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(tab + 1))), rows);
    }
    return counts;
}

int TDatabaseSnapshot::RunCountRows(const QString& fdbPath)
{
    // Like every process of the program, it never waits for ever for an
    // engine held by a dead process.
    TEngineWatchdog::Start(TDatabaseFile::PrepareFirebirdEnvironment(fdbPath));
    QString reason;
    const auto counts = OpenAndCountRows(fdbPath, &reason);
    if (!counts) {
        std::fputs(reason.toUtf8().append('\n').constData(), stderr);
        return 1;
    }
    QByteArray lines;
    for (auto it = counts->cbegin(); it != counts->cend(); ++it)
        lines += QByteArray::number(it.value()) + '\t' + it.key().toUtf8().toPercentEncoding() + '\n';
    return std::fwrite(lines.constData(), 1, static_cast<size_t>(lines.size()), stdout) ==
                       static_cast<size_t>(lines.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}

int TDatabaseSnapshot::AttachmentCount(const QSqlDatabase& connection)
{
    QSqlQuery query(connection);
    // System attachments (the garbage collector, the cache writer) carry
    // no user.
    if (query.exec(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0")) && query.next())
        return query.value(0).toInt();
    // An unreadable count is 0 and not 1, so CopyChecked then assumes company on the database and
    // takes the second row count.
    return 0;
}

bool TDatabaseSnapshot::CopyChecked(TAnyDB_QtSql_Firebird& db, const QString& destPath, QString* error, Timing* timing)
{
    const QString source = LocalFilePath(db);
    if (source.isEmpty()) {
        setError(error, QStringLiteral("数据库在服务器上，不能按文件备份"));
        return false;
    }
    if (!db.IsConnected()) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 copyMs = 0;
    const QSqlDatabase connection = db.Connection();
    // Alone on the database nobody can change it while this call runs: one
    // count is the count of the frozen file. Another connection may commit
    // meanwhile, so then the copy must lie between a count before and one
    // after the freeze.
    bool alone = AttachmentCount(connection) == 1;
    QString reason;
    const auto before = CountRows(connection, &reason);
    if (!before) {
        setError(error, QStringLiteral("读取数据库失败：%1").arg(reason));
        return false;
    }

    const QFileInfo dest(destPath);
    // The process's own temporary name: another program folder may be
    // backing up to the same name in the same second.
    const QString part =
        QStringLiteral("%1.%2.part").arg(dest.absoluteFilePath()).arg(QCoreApplication::applicationPid());
    bool copied = false;
    {
        const qint64 copyStart = clock.elapsed();
        Freeze freeze(connection, source);
        if (!freeze.Begin(&reason)) {
            setError(error, QStringLiteral("无法冻结数据库文件：%1").arg(reason));
            return false;
        }
        if (WhileFrozen)
            WhileFrozen();
        copied = copyBytes(source, part, &reason);
        if (!freeze.End(copied ? &reason : nullptr) && copied) {
            QFile::remove(part);
            setError(error, QStringLiteral("无法结束数据库冻结：%1").arg(reason));
            return false;
        }
        copyMs = clock.elapsed() - copyStart;
    }
    if (!copied) {
        QFile::remove(part);
        setError(error, reason);
        return false;
    }
    alone = alone && AttachmentCount(connection) == 1;
    std::optional<RowCounts> after = before;
    if (!alone)
        after = CountRows(connection, &reason);
    if (!after) {
        QFile::remove(part);
        setError(error, QStringLiteral("读取数据库失败：%1").arg(reason));
        return false;
    }

    if (!ClearBackupState(part, &reason)) {
        QFile::remove(part);
        setError(error, reason);
        return false;
    }
    const auto inCopy = CountRowsApart(part, &reason);
    if (!inCopy) {
        QFile::remove(part);
        setError(error, QStringLiteral("备份文件无法打开：%1").arg(reason));
        return false;
    }
    if (!countsWithin(*inCopy, *before, *after, &reason)) {
        QFile::remove(part);
        setError(error, reason);
        return false;
    }
    if (const int code = wx::platform::replaceFile(part, dest.absoluteFilePath()); code != 0) {
        QFile::remove(part);
        setError(error, QStringLiteral("无法保存备份文件：%1").arg(systemError(code)));
        return false;
    }
    if (timing) {
        timing->CopyMs = copyMs;
        timing->CheckMs = clock.elapsed() - copyMs;
    }
    return true;
}

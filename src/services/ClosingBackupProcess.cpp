#include "ClosingBackupProcess.h"

#include "core/AppDatabase.h"
#include "data/AnyDB.h"
#include "data/DatabaseFile.h"
#include "data/DatabaseSnapshot.h"
#include "data/EngineWatchdog.h"
#include "services/DatabaseBackupUtils.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

// A command may hold the file for a moment after the window let go of it.
constexpr int kBusyWaitMs = 10000;

bool openWaiting(TAnyDB_QtSql_Firebird& db, const QString& fdbPath, QString* error)
{
    db.SetConnectionParams_Local_UTF8(fdbPath);
    const QDeadlineTimer deadline(kBusyWaitMs);
    while (!db.OpenConnection()) {
        const QString reason = db.LastConnectionErrorText();
        if (!TAppDatabase::IsHeldByAnotherProcess(reason) || deadline.hasExpired()) {
            *error = reason.simplified();
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

void writeLine(const char* kind, const QString& text)
{
    const QByteArray line = QByteArray(kind) + '\t' + text.toUtf8().toPercentEncoding() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

bool TClosingBackupProcess::Run(const QString& fdbPath, QStringList* failureTexts, QStringList* made)
{
    const QList<QPair<QString, QString>> copies = TDatabaseBackupUtils::ClosingCopies();
    QStringList arguments{Option, fdbPath};
    for (const auto& [disk, path] : copies)
        arguments << disk << path;
    QStringList lines;
    if (!TDatabaseSnapshot::HelperProgram.isEmpty()) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(TDatabaseSnapshot::HelperProgram, arguments);
        // As long as the copies take, as they would in this process.
        process.waitForFinished(-1);
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                lines << QString::fromUtf8(line);
        }
    }
    bool all = true;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QStringList parts = lines.value(i).split(QLatin1Char('\t'));
        // A copy the process said it made is there, checked, even when the
        // process ended badly afterwards; a copy it said nothing of failed.
        // (The reason of a failure is for whoever runs the process by hand:
        // the box names the copy, as it always did.)
        if (parts.size() == 2 && parts.first() == QLatin1String("made")) {
            if (made)
                *made << QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(1).toUtf8()));
            continue;
        }
        all = false;
        if (failureTexts)
            *failureTexts << TDatabaseBackupUtils::ExitFailureText(copies.at(i).second);
    }
    return all;
}

int TClosingBackupProcess::Work(const QStringList& args)
{
    if (args.size() % 2 != 1)
        return 1;
    const QString fdbPath = args.first();
    // Like every process of the program, it never waits for ever for an
    // engine held by a dead process.
    TEngineWatchdog::Start(TDatabaseFile::PrepareFirebirdEnvironment(fdbPath));
    TAnyDB_QtSql_Firebird db;
    QString openError;
    const bool opened = openWaiting(db, fdbPath, &openError);
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        QString error = openError;
        QString path;
        if (opened && TDatabaseBackupUtils::BackupToDisk(args.at(i), args.at(i + 1), &error, &db, &path))
            writeLine("made", path);
        else
            writeLine("failed", error);
    }
    db.CloseConnection();
    return 0;
}

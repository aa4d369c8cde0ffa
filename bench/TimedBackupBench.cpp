// The timed backup of a database of a million sendings (years of a busy
// shop) as the window makes it at 8, 12, 16 and 20 o'clock, and the longest
// the window's event loop stood still meanwhile: once made on the window's
// thread, as it was, once beside the window (TBackgroundBackup), as it is.
// Goal: no stall over 100 ms beside the window. BENCH_TRACKS sets the size.
#include "BenchTrackDatabase.h"
#include "core/AppGlobals.h"
#include "core/StallMeter.h"
#include "services/BackgroundBackup.h"
#include "services/DatabaseBackupUtils.h"
#include "settings/Options.h"
#include "support/TempDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct Fixture
{
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    QTemporaryDir drive;
    TOptions options{5};
    bool ready = false;
};
Fixture* fixture = nullptr;

bool fill(Fixture& f, int tracks)
{
    if (!openTrackDatabase(f.temp, f.db))
        return false;
    auto query = std::make_unique<QSqlQuery>(f.db.Connection());
    const QString block =
        QStringLiteral("execute block as declare variable i integer = 1; begin while (i <= %1) do begin "
                       "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, "
                       "CreationDateTime, Remark) values (:i, mod(:i, 2) + 1, 'SF' || (1000000000 + :i), "
                       "'收件人' || :i || ' 广东省深圳市南山区某路' || mod(:i, 997) || '号', 12.5, "
                       "dateadd(:i minute to timestamp '2023-01-01 08:00:00'), ''); i = i + 1; end end")
            .arg(tracks);
    if (!query->exec(block)) {
        std::fprintf(stderr, "%s\n", qPrintable(query->lastError().text()));
        return false;
    }
    query.reset();
    f.options.DatabaseBackup->TimerBackupUsed = true;
    f.options.DatabaseBackup->TimerBackupDisk1 = f.drive.path();
    f.options.DatabaseBackup->ForcedBackupDisk = f.drive.path();
    TAppGlobals::Options = &f.options;
    return true;
}

// Runs the event loop with the stall meter until done() says so.
template <class Work> qint64 longestStallWhile(Work work)
{
    TStallMeter meter;
    QEventLoop loop;
    meter.Start();
    QTimer::singleShot(0, [&] { work(loop); });
    loop.exec();
    meter.Stop();
    return meter.LongestMs();
}

// One timed backup per iteration, each of another hour, made by backUp,
// which ends the loop when its copies are made; the longest stall of all.
template <class BackUp> void timedBackups(benchmark::State& state, int day, BackUp backUp)
{
    if (!fixture || !fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    qint64 stall = 0;
    int hour = 8;
    for (auto _ : state) {
        const QDateTime fired(QDate(2025, 6, day), QTime(hour, 0));
        hour = hour == 20 ? 8 : hour + 4;
        bool ok = false;
        stall = std::max(stall, longestStallWhile([&](QEventLoop& loop) { backUp(fired, loop, ok); }));
        if (!ok)
            state.SkipWithError("the backup failed");
    }
    state.counters["longest_stall_ms"] = static_cast<double>(stall);
}

void BM_TimedBackupOnTheWindowsThread(benchmark::State& state)
{
    timedBackups(state, 2, [](const QDateTime& fired, QEventLoop& loop, bool& ok) {
        ok = TDatabaseBackupUtils::TryBackup_OnTimer(fired);
        loop.quit();
    });
}

void BM_TimedBackupBesideTheWindow(benchmark::State& state)
{
    TBackgroundBackup backup;
    timedBackups(state, 3, [&backup](const QDateTime& fired, QEventLoop& loop, bool& ok) {
        QObject::disconnect(&backup, nullptr, nullptr, nullptr);
        QObject::connect(&backup, &TBackgroundBackup::Finished, &loop, [&loop, &ok](bool allOk) {
            ok = allOk;
            loop.quit();
        });
        if (!backup.StartTimed(fired))
            loop.quit();
    });
}

BENCHMARK(BM_TimedBackupOnTheWindowsThread)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TimedBackupBesideTheWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Fixture f;
    f.ready = fill(f, benchTrackCount());
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    TAppGlobals::Options = nullptr;
    TAnyDB::SetGlobal(nullptr);
    return f.ready ? 0 : 1;
}

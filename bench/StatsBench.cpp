// The statistics over a year of 200 sendings a day (73,000 tracks): the
// counts per day, per month and per courier of the whole year, as the
// statistics view and "wxexpress stats" ask the engine for them.
#include "BenchTrackDatabase.h"
#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressStats.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Together 73,000 tracks, the number countYear expects back whatever the grouping.
constexpr int kDays = 365;
constexpr int kPerDay = 200;
const QDateTime kStart(QDate(2025, 1, 1), QTime(0, 0));

// As members are destroyed in reverse, the connection goes before the temporary database.
struct Fixture
{
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    bool ready = false;
};
Fixture* fixture = nullptr;

// One track every 86400 / 200 = 432 seconds, so each day gets exactly 200. The first, i = 0, lies
// at midnight of 1 January and the last, i = 72,999, at 23:52:48 on 31 December: all fall within
// the year counted.
bool fill(Fixture& f)
{
    if (!openTrackDatabase(f.temp, f.db))
        return false;
    QSqlQuery query(f.db.Connection());
    // Spread evenly over the year's seconds, couriers 1 and 2 alternating.
    const QString block =
        QStringLiteral("execute block as declare variable i integer = 0; begin while (i < %1) do begin "
                       "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight, "
                       "CreationDateTime, Remark) values (:i + 1, mod(:i, 2) + 1, 'SF' || (1000000000 + :i), "
                       "'收件人' || :i, 12.5, dateadd(:i * %2 second to timestamp '2025-01-01 00:00:00'), ''); "
                       "i = i + 1; end end")
            .arg(kDays * kPerDay)
            .arg(86400 / kPerDay);
    if (!query.exec(block)) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// Shared body of the three benchmarks, which differ only in the grouping. The end of the range is
// midnight of 1 January 2026, a moment at which no track lies.
void countYear(benchmark::State& state, T005WxExpressStats::By by)
{
    if (!fixture || !fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    qint64 counted = 0;
    for (auto _ : state) {
        const auto result = T005WxExpressStats::Count(fixture->db.Connection(), kStart, kStart.addDays(kDays), by);
        counted = result.Count;
        benchmark::DoNotOptimize(result.Rows.size());
    }
    state.counters["tracks"] = static_cast<double>(counted);
    // A fast query that missed tracks would be a worthless measurement, so any total other than
    // 73,000 turns the run into an error.
    if (counted != kDays * kPerDay)
        state.SkipWithError("wrong count");
}

void BM_StatsYearByDay(benchmark::State& state)
{
    countYear(state, T005WxExpressStats::By::Day);
}
void BM_StatsYearByMonth(benchmark::State& state)
{
    countYear(state, T005WxExpressStats::By::Month);
}
void BM_StatsYearByCourier(benchmark::State& state)
{
    countYear(state, T005WxExpressStats::By::Courier);
}
// No iteration count is given, so the library chooses one from the time a query takes.
BENCHMARK(BM_StatsYearByDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsYearByMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsYearByCourier)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Fixture f;
    f.ready = fill(f);
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixture lives on main's stack, so both pointers to it are cleared before it is
    // destroyed. A failed filling shows in the exit code, since the benchmarks themselves only
    // skip.
    fixture = nullptr;
    TAnyDB::SetGlobal(nullptr);
    return f.ready ? 0 : 1;
}

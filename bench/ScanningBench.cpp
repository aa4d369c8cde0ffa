// The daily scanning flow on a large database (1,000,000 tracks unless
// BENCH_TRACKS says otherwise):
//   - the fill-in dialog made, filled with the courier's last number and
//     shown (goal: within 50 ms, so that a scan that starts at the click
//     is not kept waiting);
//   - a search over all sendings by a phone's last four digits, a name and
//     a number's beginning, as the list runs it: its first page, newest
//     first, and its count, which the list makes beside the window (goal:
//     the first page within 200 ms; bench_search has more kinds of search);
//   - the earlier receivers offered while a receiver is typed, by a name, a
//     city, a whole phone and its last four digits (goal: within 50 ms);
//   - once, the keying of tracks that were stored without search keys (a
//     database of an older version), reported as a one-time cost.
#include "BenchTrackDatabase.h"
#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "data/PagedRowSource.h"
#include "miniapps/wxexpress/logic/005ReceiverRecall.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct Fixture
{
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    bool ready = false;
    double keyingSeconds = 0;
};

Fixture* fixture = nullptr;

// Tracks as a shop stores them over years: one of 400 names, an address, a mobile
// number; written straight into the table, as an older version did, so the
// keys are made by the catch-up.
bool makeDatabase(Fixture& f, int tracks)
{
    if (!openTrackDatabase(f.temp, f.db))
        return false;
    // The engine runs an execute block as a procedure whose transaction ends
    // with its statement object: the rows are committed when it goes.
    auto query = std::make_unique<QSqlQuery>(f.db.Connection());
    const QString block =
        QStringLiteral("execute block as declare variable i integer = 1; begin "
                       "while (i <= %1) do begin "
                       "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, "
                       "Freight, CreationDateTime, Remark) values (:i, mod(:i, 2) + 1, "
                       "iif(mod(:i, 2) = 0, 'SF', 'DP') || (1357900000000 + :i), "
                       "substring('赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许' from mod(:i, 20) + 1 for 1) || "
                       "substring('伟芳娜敏静丽强磊军洋勇艳杰涛明超秀霞平刚' from mod(:i / 20, 20) + 1 for 1) || "
                       "ascii_char(13) || ascii_char(10) || "
                       "'广东省深圳市南山区某路' || mod(:i, 997) || '号' || ascii_char(13) || ascii_char(10) || "
                       "'138' || lpad(mod(:i * 7919, 100000000), 8, '0'), 0, "
                       "dateadd(:i minute to timestamp '2023-01-01 08:00:00'), ''); "
                       "i = i + 1; end end")
            .arg(tracks);
    if (!query->exec(block)) {
        std::fprintf(stderr, "%s\n", qPrintable(query->lastError().text()));
        return false;
    }
    query.reset();
    QElapsedTimer timer;
    timer.start();
    QString error;
    const int keyed = T005WxExpressTrackKeys::CatchUp(f.db.Connection(), 0, &error);
    if (keyed != tracks) {
        std::fprintf(stderr, "keying failed (%d of %d): %s\n", keyed, tracks, qPrintable(error));
        return false;
    }
    f.keyingSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return true;
}

void BM_FillInDialogReady(benchmark::State& state)
{
    if (!fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        TDlgWxExpressTrack dialog(nullptr);
        dialog.Init_ForAdd(static_cast<int>(state.range(0)));
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.cboWaybillNo->count());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}

void searchAsTheListDoes(benchmark::State& state, const QString& typed)
{
    if (!fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        TPagedRowSource source(&fixture->db);
        if (!source.Open(T005WxExpressTrackKeys::SearchQuery(typed))) {
            state.SkipWithError(qPrintable(source.LastError()));
            break;
        }
        // The list selects its first row: the newest match.
        if (source.RowCount() > 0)
            benchmark::DoNotOptimize(source.Row(0));
        if (!source.IsCountKnown())
            source.SetCount(source.CountNow());
        found = source.RowCount();
    }
    state.counters["found"] = found;
}

void BM_SearchPhoneTail(benchmark::State& state)
{
    searchAsTheListDoes(state, QStringLiteral("4321"));
}

void BM_SearchWholePhone(benchmark::State& state)
{
    searchAsTheListDoes(state, QStringLiteral("13800007919"));
}

void BM_SearchName(benchmark::State& state)
{
    // One of 400 names: about 2,500 sendings on a million.
    searchAsTheListDoes(state, QStringLiteral("王伟"));
}

void BM_SearchNumberBeginning(benchmark::State& state)
{
    searchAsTheListDoes(state, QStringLiteral("SF135790000123"));
}

void recallAsTheDialogDoes(benchmark::State& state, const QString& typed)
{
    if (!fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    qsizetype offered = 0;
    for (auto _ : state)
        offered = T005ReceiverRecall::Suggest(fixture->db.Connection(), typed).size();
    state.counters["offered"] = static_cast<double>(offered);
}

void BM_RecallName(benchmark::State& state)
{
    recallAsTheDialogDoes(state, QStringLiteral("王伟"));
}

void BM_RecallCity(benchmark::State& state)
{
    // Every track's address is in 深圳: the most common word there is.
    recallAsTheDialogDoes(state, QStringLiteral("深圳"));
}

void BM_RecallNameAndStreet(benchmark::State& state)
{
    recallAsTheDialogDoes(state, QStringLiteral("王伟 某路"));
}

void BM_RecallPhone(benchmark::State& state)
{
    recallAsTheDialogDoes(state, QStringLiteral("13800007919"));
}

void BM_RecallPhoneTail(benchmark::State& state)
{
    recallAsTheDialogDoes(state, QStringLiteral("4321"));
}

} // namespace

BENCHMARK(BM_FillInDialogReady)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchPhoneTail)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchWholePhone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchName)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchNumberBeginning)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RecallName)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RecallCity)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RecallNameAndStreet)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RecallPhone)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RecallPhoneTail)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TTempDatabase::PrepareEnvironment();
    auto f = std::make_unique<Fixture>();
    fixture = f.get();
    const int tracks = benchTrackCount();
    std::fprintf(stderr, "making a database with %d tracks...\n", tracks);
    f->ready = makeDatabase(*f, tracks);
    if (f->ready)
        std::fprintf(stderr, "keying %d tracks stored without search keys: %.1f s (once per database)\n", tracks,
                     f->keyingSeconds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TAnyDB::SetGlobal(nullptr);
    f.reset();
    return 0;
}

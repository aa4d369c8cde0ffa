// Opening the track list over 100,000 rows, measured against Firebird's own
// isql-fb reading the same rows, and the memory the list keeps.
//
// The list opens as the window opens it: the row count, the first page, the
// last row selected and the rows on screen painted (an offscreen QTableView
// over the grid's model). The embedded engine lets one process at a time hold
// the database file, so the list's connection is closed while isql-fb runs.
#include "BenchTrackDatabase.h"
#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackDataSet.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackList.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "data/DataSetTranslator.h"
#include "ui/DataGridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The block that fills the table, the scroll loop and the "rows" counter all use this number; the
// isql script has no limit of its own and reads whatever was stored.
constexpr int kTracks = 100000;

// The connection is declared after the temporary database, so it is destroyed first and no longer
// has the file open when temp goes.
struct Fixture
{
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    QString isqlScript;
    bool ready = false;
};

Fixture* fixture = nullptr;

// Time summed by hand beside the library's own clock, because main needs both means after the run
// to print their ratio. With no runs, as when a filter leaves a benchmark out, Mean gives 0
// instead of dividing by zero.
struct Totals
{
    double seconds = 0;
    long long runs = 0;
    double Mean() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
Totals openTotals;
Totals isqlTotals;

// Resident memory of this process, read from the kernel's status text. Of a line such as "VmRSS:
// 51200 kB" the six characters of the label are cut, the blanks trimmed and the first word, 51200,
// returned. Gives 0 if the file cannot be opened or has no such line.
long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Fills the table with one statement that loops inside the engine, which spares a round trip per
// row. Row 1 gets courier 2, number SF1000001 and the time 08:01; row 100,000 gets courier 1 and
// SF1100000. Each address holds a line break. On false the fixture stays not ready and the
// benchmarks skip themselves.
bool makeDatabase(Fixture& f)
{
    if (!openTrackDatabase(f.temp, f.db))
        return false;
    QSqlQuery query(f.db.Connection());
    const QString block =
        QStringLiteral("execute block as declare variable i integer = 1; begin "
                       "while (i <= %1) do begin "
                       "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, "
                       "Freight, CreationDateTime, Remark) values (:i, mod(:i, 2) + 1, 'SF' || (1000000 + :i), "
                       "'张三' || ascii_char(13) || ascii_char(10) || '北京市朝阳区某某路' || :i || '号', 12.5, "
                       "dateadd(:i minute to timestamp '2025-01-01 08:00:00'), '备注' || :i); "
                       "i = i + 1; end end")
            .arg(kTracks);
    if (!query.exec(block)) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    // isql-fb takes its statement from a file; leaving this function closes the file, so the text
    // is on disk before the process reads it.
    f.isqlScript = f.temp.Dir() + QStringLiteral("/read.sql");
    QFile script(f.isqlScript);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("select * from t_005_WxExpress_Track order by TrackID;\n");
    return true;
}

// Builds the field list from the table's own columns, then adds the calculated fields, which no
// column backs. The translator's lines are applied last, so they meet the complete list.
TDataSetFields trackFields(TPagedRowSource& source)
{
    TDataSetFields fields(source.DescribeColumns(QStringLiteral("select * from T_005_WxExpress_Track")));
    for (const QString& name : T005WxExpressTrackDataSet::CalcFieldNames()) {
        TFieldDisplay calc;
        calc.FieldName = name;
        calc.Type = QMetaType(QMetaType::QString);
        calc.Calculated = true;
        fields.Append(calc);
    }
    TDataSetTranslator::ApplyBlock(fields, T005WxExpressTrackList::TranslatorLines());
    return fields;
}

TRowSourceQuery allTracks()
{
    TRowSourceQuery query;
    query.SelectText = QStringLiteral("select * from t_005_WxExpress_Track");
    query.KeyFieldName = QStringLiteral("TrackID");
    return query;
}

// The grid's model under a real table view. The model is declared first and so outlives the view
// that points to it. It takes its connection from the fixture, which must be set before a ListView
// is made.
struct ListView
{
    TDataGridModel model{nullptr, &fixture->db};
    QTableView view;

    ListView()
    {
        model.SetFields(trackFields(model.Source()));
        model.SetCalcFunction([](const QString& field, const QSqlRecord& row) {
            return T005WxExpressTrackDataSet::CalcValue(field, row);
        });
        view.setModel(&model);
        // A fixed height keeps the view from measuring the contents of rows, which would fetch
        // them. At 18 pixels, about 27 rows fit into the 500 pixel window.
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(18);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(1000, 500);
        view.show();
        // Lets the events of showing the empty window run now, so that they do not fall into the
        // first timed opening.
        QApplication::processEvents();
    }

    // Count, first page, last row selected, rows on screen painted.
    void Open()
    {
        model.Open(allTracks());
        const int last = model.rowCount() - 1;
        view.selectRow(last);
        view.scrollTo(model.index(last, 0));
        // repaint() paints at once, where update() would only queue it; the cost of fetching and
        // drawing the visible rows therefore falls within Open.
        view.viewport()->repaint();
    }
};

void BM_OpenTrackList(benchmark::State& state)
{
    if (!fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    // BM_IsqlReadsSameRows closes this connection, so each benchmark that uses the list asks for
    // it to be open instead of relying on the order of runs.
    fixture->db.OpenConnection();
    ListView list;
    int pagesAfterOpen = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        list.Open();
        openTotals.seconds += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        ++openTotals.runs;
        benchmark::DoNotOptimize(list.model.rowCount());
        // Closing the model is left out of the time but is needed for the next iteration to open
        // the list anew. The page count has to be read before it.
        state.PauseTiming();
        pagesAfterOpen = list.model.Source().CachedPageCount();
        list.model.Close();
        state.ResumeTiming();
    }
    state.counters["rows"] = kTracks;
    state.counters["pages_cached"] = pagesAfterOpen;
}

void BM_IsqlReadsSameRows(benchmark::State& state)
{
    if (!fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    // The engine lets one process hold the file at a time.
    fixture->db.CloseConnection();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess isql;
        isql.setStandardOutputFile(QProcess::nullDevice());
        isql.setStandardErrorFile(QProcess::nullDevice());
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                    QStringLiteral("UTF8"), QStringLiteral("-i"), fixture->isqlScript, fixture->temp.FdbPath()});
        // The wait ends after ten minutes at the latest, and also fails if the program could not
        // be started. The loop is left with break, not return, so that the connection is still
        // reopened below.
        if (!isql.waitForFinished(600000) || isql.exitCode() != 0) {
            state.SkipWithError("isql-fb failed");
            break;
        }
        isqlTotals.seconds += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        ++isqlTotals.runs;
    }
    fixture->db.OpenConnection();
}

// Dragging the scroll bar from the top to the bottom of the list: the pages
// kept stay bounded, whatever the number of rows.
void BM_ScrollWholeList(benchmark::State& state)
{
    if (!fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    fixture->db.OpenConnection();
    ListView list;
    int maxCachedRows = 0;
    long peakGrowthKiB = 0;
    for (auto _ : state) {
        // Taken before the list opens, so the growth includes the pages of the opening as well as
        // those of the scrolling.
        const long before = rssKiB();
        list.Open();
        // Steps of 2,500 rows give 40 stops, the last at row 97,500. Each is painted at once,
        // which makes the model fetch the rows there before the caches are measured.
        for (int row = 0; row < kTracks; row += 2500) {
            list.view.scrollTo(list.model.index(row, 0), QAbstractItemView::PositionAtTop);
            list.view.viewport()->repaint();
            maxCachedRows = std::max(maxCachedRows, list.model.Source().CachedRowCount());
            peakGrowthKiB = std::max(peakGrowthKiB, rssKiB() - before);
        }
        state.PauseTiming();
        list.model.Close();
        state.ResumeTiming();
    }
    state.counters["max_cached_rows"] = maxCachedRows;
    state.counters["rss_growth_KiB"] = static_cast<double>(peakGrowthKiB);
}

} // namespace

// Fixed iteration counts keep the slow isql-fb reading to three runs; the totals are means, so the
// ratio holds although the counts differ.
BENCHMARK(BM_OpenTrackList)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IsqlReadsSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollWholeList)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks the platform then. A platform
    // already given in the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TTempDatabase::PrepareEnvironment();
    auto f = std::make_unique<Fixture>();
    fixture = f.get();
    std::fprintf(stderr, "making a database with %d tracks...\n", kTracks);
    f->ready = makeDatabase(*f);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both means are needed for a ratio: 50 ms for the list against 400 ms for isql-fb would print
    // 0.125.
    if (openTotals.runs && isqlTotals.runs) {
        std::printf("\nopen list (count + first page + last row selected, painted): %.1f ms\n",
                    openTotals.Mean() * 1000);
        std::printf("isql-fb reading the same %d rows:                           %.1f ms\n", kTracks,
                    isqlTotals.Mean() * 1000);
        std::printf("ratio open/isql: %.3f (the list must not be slower: ratio <= 1)\n",
                    openTotals.Mean() / isqlTotals.Mean());
    }
    // The global pointer is cleared before the fixture and its connection are destroyed, and the
    // fixture goes while the QApplication still exists.
    TAnyDB::SetGlobal(nullptr);
    f.reset();
    return 0;
}

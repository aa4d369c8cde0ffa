// The write-back of 1,500 kept sendings (a long loss of the server at a busy
// desk) as the window runs it: on its own thread and connection, 100 to a
// transaction, while the window's event loop turns. Prints the time until
// every one is stored and the longest the event loop waited between two
// turns meanwhile (goal: the window never waits noticeably, under 50 ms).
#include "BenchTrackDatabase.h"
#include "support/KeptSendingsFile.h"
#include "support/TempDatabase.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptWriteBack.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kKept = 1500;

struct Fixture
{
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    bool ready = false;
};
Fixture* fixture = nullptr;

bool writeFile(const QString& path)
{
    QFile file(path);
    const QByteArray bytes = keptSendingsWithoutKeys(kKept, QStringLiteral("SF7"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void BM_WriteBack1500KeptSendings(benchmark::State& state)
{
    if (!fixture || !fixture->ready) {
        state.SkipWithError("no database");
        return;
    }
    const QString path = QDir(fixture->temp.Dir()).filePath(QStringLiteral("PendingTracks.json"));
    qint64 longestGapMs = 0;
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QSqlQuery(fixture->db.Connection()).exec(QStringLiteral("delete from t_005_WxExpress_Track"));
        if (!writeFile(path)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        state.ResumeTiming();
        T005WxExpressKeptWriteBack writeBack(fixture->db.ConnectionParams(), path);
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(1);
        QElapsedTimer sinceTick;
        sinceTick.start();
        QObject::connect(&tick, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        QObject::connect(&writeBack, &T005WxExpressKeptWriteBack::Finished,
                         [&](const T005WxExpressKeptStore::Result& result) {
                             stored = result.Written;
                             loop.quit();
                         });
        tick.start();
        writeBack.Start();
        loop.exec();
    }
    state.counters["stored"] = stored;
    state.counters["longest_event_loop_wait_ms"] = static_cast<double>(longestGapMs);
    if (stored != kKept)
        state.SkipWithError("not every kept sending was stored");
}
BENCHMARK(BM_WriteBack1500KeptSendings)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Fixture f;
    f.ready = openTrackDatabase(f.temp, f.db);
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    TAnyDB::SetGlobal(nullptr);
    return f.ready ? 0 : 1;
}

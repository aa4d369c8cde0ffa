// The search over ten years of a shop's sendings (1,000,000 unless
// BENCH_TRACKS says otherwise), as the list runs it:
//   - the keying of tracks stored without search keys (a database of an
//     older version), beside the window in committed batches, with the
//     longest stall of the window's event loop meanwhile (goal: under
//     5 minutes for a million, no stall a person notices);
//   - the key table's size against the track table's (goal: at most about
//     the track table's own size), and the file's before and after;
//   - the schema step at the start, which drops an older version's key
//     table when the kept database has one;
//   - for a phone's last four digits, a whole phone, a name, a number's
//     beginning, a whole number, a common city, the commonest word and two
//     words: the time from the search to its first page (goal: within
//     200 ms) and to its count, made beside the window as the list makes it.
//
// The unkeyed database takes minutes to make: BENCH_SEARCH_DB names a file
// where it is kept (made there when missing, copied from there otherwise).
#include "BenchTrackDatabase.h"
#include "core/StallMeter.h"
#include "data/PagedRowSource.h"
#include "miniapps/wxexpress/logic/005WxExpressKeyCatchUp.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"
#include "ui/DataGridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

double megabytes(qint64 bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Tracks as a shop stores them over ten years (one every five minutes):
// one of 400 names, one of 12 cities of one province, a street, a mobile;
// written straight into the table, as an older version did.
bool fill(TAnyDB_QtSql_Firebird& db, int tracks)
{
    auto query = std::make_unique<QSqlQuery>(db.Connection());
    const QString block =
        QStringLiteral(
            "execute block as declare variable i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, "
            "Freight, CreationDateTime, Remark) values (:i, mod(:i, 2) + 1, "
            "iif(mod(:i, 2) = 0, 'SF', 'DP') || (1357900000000 + :i), "
            "substring('赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许' from mod(:i, 20) + 1 for 1) || "
            "substring('伟芳娜敏静丽强磊军洋勇艳杰涛明超秀霞平刚' from mod(:i / 20, 20) + 1 for 1) || "
            "ascii_char(13) || ascii_char(10) || '广东省' || "
            "substring('广州深圳东莞佛山珠海中山惠州汕头江门湛江肇庆茂名' from mod(:i / 3, 12) * 2 + 1 for 2) || "
            "'市' || substring('南山福田宝安龙岗罗湖' from mod(:i / 7, 5) * 2 + 1 for 2) || '区某路' || "
            "mod(:i, 997) || '号' || ascii_char(13) || ascii_char(10) || "
            "'138' || lpad(mod(:i * 7919, 100000000), 8, '0'), 12, "
            "dateadd(:i * 5 minute to timestamp '2016-01-01 08:00:00'), ''); "
            "i = i + 1; end end")
            .arg(tracks);
    if (!query->exec(block)) {
        std::fprintf(stderr, "%s\n", qPrintable(query->lastError().text()));
        return false;
    }
    return true;
}

// Pages of a table and of its indexes, as the engine's statistics count
// them (the file must not be open).
struct TableSize
{
    qint64 dataPages = 0;
    qint64 indexPages = 0;
};

std::map<QString, TableSize> tableSizes(const QString& fdbPath)
{
    QProcess stats;
    stats.start(QStringLiteral("fbsvcmgr"),
                {QStringLiteral("service_mgr"), QStringLiteral("user"), QStringLiteral("SYSDBA"),
                 QStringLiteral("action_db_stats"), QStringLiteral("dbname"), fdbPath, QStringLiteral("sts_data_pages"),
                 QStringLiteral("sts_idx_pages")});
    std::map<QString, TableSize> sizes;
    if (!stats.waitForFinished(600000))
        return sizes;
    const QStringList lines = QString::fromUtf8(stats.readAllStandardOutput()).split(QLatin1Char('\n'));
    static const QRegularExpression table(QStringLiteral("^(\\S+) \\(\\d+\\)\\s*$"));
    static const QRegularExpression data(QStringLiteral("Data pages: (\\d+)"));
    static const QRegularExpression index(QStringLiteral("depth: (\\d+), leaf buckets: (\\d+)"));
    QString current;
    for (const QString& line : lines) {
        if (const auto m = table.match(line); m.hasMatch())
            current = m.captured(1);
        else if (const auto d = data.match(line); d.hasMatch() && !current.isEmpty())
            sizes[current].dataPages += d.captured(1).toLongLong();
        else if (const auto x = index.match(line); x.hasMatch() && !current.isEmpty())
            // Leaf pages and roughly one page in a hundred above them.
            sizes[current].indexPages += x.captured(2).toLongLong() * 101 / 100 + 1;
    }
    return sizes;
}

void printSizes(const char* when, const QString& fdbPath)
{
    const auto sizes = tableSizes(fdbPath);
    constexpr double pageMB = 16384.0 / (1024.0 * 1024.0);
    std::printf("%s: file %.0f MB\n", when, megabytes(QFileInfo(fdbPath).size()));
    for (const char* name : {"T_005_WXEXPRESS_TRACK", "T_005_WXEXPRESS_SEARCHKEY"}) {
        const auto found = sizes.find(QString::fromLatin1(name));
        if (found == sizes.end())
            continue;
        std::printf("  %-26s rows %.0f MB + indexes %.0f MB = %.0f MB\n", name, found->second.dataPages * pageMB,
                    found->second.indexPages * pageMB, (found->second.dataPages + found->second.indexPages) * pageMB);
    }
}

// Keys the database beside an event loop, as the window does.
void key(const TAnyDB_QtSql_Firebird& db, int tracks)
{
    T005WxExpressKeyCatchUp catchUp;
    QEventLoop loop;
    bool ok = false;
    QString error;
    int lastPercent = -1;
    QObject::connect(&catchUp, &T005WxExpressKeyCatchUp::Finished, [&](bool done, const QString& why) {
        ok = done;
        error = why;
        loop.quit();
    });
    QElapsedTimer timer;
    // A store of a track's keys in the window waits for the batch under way.
    qint64 lastBatchAt = 0;
    qint64 longestBatch = 0;
    QObject::connect(&catchUp, &T005WxExpressKeyCatchUp::Progress, [&](int passed, int total) {
        longestBatch = std::max(longestBatch, timer.elapsed() - lastBatchAt);
        lastBatchAt = timer.elapsed();
        const int percent = total > 0 ? static_cast<int>(100LL * passed / total) : 0;
        if (percent / 10 != lastPercent / 10)
            std::fprintf(stderr, "  keyed %d of %d after %.1f s\n", passed, total, timer.elapsed() / 1000.0);
        lastPercent = percent;
    });
    TStallMeter meter;
    meter.Start();
    timer.start();
    catchUp.Start(db.ConnectionParams());
    loop.exec();
    const double seconds = timer.elapsed() / 1000.0;
    meter.Stop();
    std::printf("keying %d tracks beside the window: %.1f s (%s), %d per batch (the longest %lld ms), longest stall of "
                "the window %lld ms\n",
                tracks, seconds, ok ? "all keyed" : qPrintable(error), T005WxExpressKeyCatchUp::TracksPerBatch,
                static_cast<long long>(longestBatch), static_cast<long long>(meter.LongestMs()));
}

struct Timing
{
    double firstPageMs = 0;
    double countMs = 0;
    int rows = 0;
    bool capped = false;
};

// As the list does: the model opens on the first page, the count comes from
// beside the window (its own thread and connection).
Timing searchOnce(TAnyDB_QtSql_Firebird& db, const QString& typed)
{
    TDataGridModel model(nullptr, &db);
    Timing timing;
    QElapsedTimer timer;
    timer.start();
    const TRowSourceQuery query = T005WxExpressTrackKeys::SearchQuery(typed);
    if (!model.Open(query)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(typed), qPrintable(model.Source().LastError()));
        return timing;
    }
    // The row the list selects, painted.
    model.data(model.index(0, 0));
    model.Source().Row(0);
    timing.firstPageMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (model.IsCounting()) {
        QEventLoop loop;
        QObject::connect(&model, &TDataGridModel::Counted, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    timing.countMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timing.rows = model.RecordCount();
    timing.capped = model.Source().IsCountCapped();
    return timing;
}

// The matches counted by reading every track (the condition the keys stand
// for), to check the search's count against.
int scanned(TAnyDB_QtSql_Firebird& db, const QString& condition)
{
    QSqlQuery query(db.Connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select count(*) from t_005_WxExpress_Track where ") + condition) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void search(TAnyDB_QtSql_Firebird& db, const char* what, const QString& typed, const QString& condition = {})
{
    constexpr int runs = 5;
    std::vector<Timing> timings;
    searchOnce(db, typed); // the pages read once, as after the first search of a day
    for (int i = 0; i < runs; ++i)
        timings.push_back(searchOnce(db, typed));
    std::sort(timings.begin(), timings.end(),
              [](const Timing& a, const Timing& b) { return a.firstPageMs < b.firstPageMs; });
    const Timing& median = timings[runs / 2];
    double worstPage = 0;
    double worstCount = 0;
    for (const Timing& t : timings) {
        worstPage = std::max(worstPage, t.firstPageMs);
        worstCount = std::max(worstCount, t.countMs);
    }
    QString check;
    if (!condition.isEmpty()) {
        const int all = scanned(db, condition);
        const int shown = TPagedRowSource::RowsOfCount(T005WxExpressTrackKeys::SearchQuery(typed), all);
        const bool same = shown == median.rows && (all > T005WxExpressTrackKeys::CountCap) == median.capped;
        check = QStringLiteral("(a scan of all tracks: %1, %2)").arg(all).arg(same ? "the same" : "DIFFERENT");
    }
    std::printf("  %-24s %-22s first page %7.1f ms (worst %7.1f)   count %7.1f ms (worst %7.1f)   %s%d %s\n", what,
                qPrintable(typed), median.firstPageMs, worstPage, median.countMs, worstCount,
                median.capped ? "more than " : "", median.rows, qPrintable(check));
}

// In the window: from the text typed (the last key) until the list shows
// the first page and the strip its first words, the pause in the typing
// included.
void searchInTheWindow(const QList<QPair<const char*, QString>>& searches)
{
    TWxExpressMainForm form;
    form.show();
    QElapsedTimer started;
    started.start();
    while (form.IsFirstActive && started.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    TFrameWxExpressTrackGrid* grid = form.frmGrid;
    grid->OpenSearch();
    std::printf("in the window, from the last key to the first page shown (the pause of %d ms included):\n",
                TFrameWxExpressTrackGrid::SearchPauseMs);
    for (const auto& [what, typed] : searches) {
        double worst = 0;
        for (int run = 0; run < 3; ++run) {
            // An empty box and the period listed again, the pause stopped.
            grid->cboKey->lineEdit()->clear();
            grid->CloseSearch();
            QApplication::processEvents();
            grid->OpenSearch();
            QElapsedTimer timer;
            timer.start();
            grid->cboKey->lineEdit()->setText(typed);
            while (!grid->IsSearching() && timer.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            QApplication::processEvents();
            worst = std::max(worst, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("  %-24s %-22s %7.1f ms (worst of 3), %s\n", what, qPrintable(typed), worst,
                    qPrintable(grid->lblSearchCount->text()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TTempDatabase::PrepareEnvironment();
    const int tracks = benchTrackCount();
    const QString kept = qEnvironmentVariable("BENCH_SEARCH_DB");
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
    if (!kept.isEmpty() && QFileInfo::exists(kept)) {
        QFile::remove(temp.FdbPath());
        if (!QFile::copy(kept, temp.FdbPath())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(kept));
            return 1;
        }
        QFile(temp.FdbPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        std::fprintf(stderr, "the database of %s\n", qPrintable(kept));
    } else {
        std::fprintf(stderr, "making a database with %d tracks...\n", tracks);
        if (!openTrackDatabase(temp, db) || !fill(db, tracks))
            return 1;
        db.CloseConnection();
        if (!kept.isEmpty() && !QFile::copy(temp.FdbPath(), kept))
            std::fprintf(stderr, "cannot keep it in %s\n", qPrintable(kept));
    }
    printSizes("before keying", temp.FdbPath());
    // The schema step as the program runs it at its start: on a database of
    // an older version it drops that version's keys.
    QElapsedTimer schema;
    schema.start();
    const bool opened = openTrackDatabase(temp, db);
    std::printf("opening with the schema step: %.1f s\n", schema.elapsed() / 1000.0);
    if (!opened) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(db.LastConnectionErrorText()));
        return 1;
    }
    key(db, tracks);
    db.CloseConnection();
    printSizes("after keying", temp.FdbPath());
    if (!openTrackDatabase(temp, db))
        return 1;

    std::printf("search over %d sendings (median of 5, the count made beside the window, capped at %d):\n", tracks,
                T005WxExpressTrackKeys::CountCap);
    const QString tail = QStringLiteral("(ReceiverAddress like '%4321' or WayBillNo like '%4321' or "
                                        "WayBillNo starting with '4321')");
    search(db, "phone's last four digits", QStringLiteral("4321"), tail);
    search(db, "whole phone", QStringLiteral("13800007919"),
           QStringLiteral("ReceiverAddress containing '13800007919'"));
    search(db, "name", QStringLiteral("王伟"), QStringLiteral("ReceiverAddress containing '王伟'"));
    search(db, "number's beginning", QStringLiteral("SF13579001"),
           QStringLiteral("WayBillNo starting with 'SF13579001'"));
    search(db, "whole number", QStringLiteral("SF1357900123456"), QStringLiteral("WayBillNo = 'SF1357900123456'"));
    search(db, "common city", QStringLiteral("东莞"), QStringLiteral("ReceiverAddress containing '东莞'"));
    search(db, "commonest word", QStringLiteral("广东"), QStringLiteral("ReceiverAddress containing '广东'"));
    search(db, "two words", QStringLiteral("王伟 东莞"),
           QStringLiteral("ReceiverAddress containing '王伟' and ReceiverAddress containing '东莞'"));
    search(db, "two words, city first", QStringLiteral("东莞 王伟"));
    search(db, "city and phone tail", QStringLiteral("东莞 4321"),
           QStringLiteral("ReceiverAddress containing '东莞' and ") + tail);
    search(db, "number and city", QStringLiteral("SF13579001 东莞"),
           QStringLiteral("WayBillNo starting with 'SF13579001' and ReceiverAddress containing '东莞'"));
    searchInTheWindow({{"phone's last four digits", QStringLiteral("4321")},
                       {"name", QStringLiteral("王伟")},
                       {"number's beginning", QStringLiteral("SF13579001")},
                       {"common city", QStringLiteral("东莞")},
                       {"two words", QStringLiteral("王伟 东莞")}});
    TAnyDB::SetGlobal(nullptr);
    return 0;
}

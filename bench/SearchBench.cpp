// The search over ten years of a shop's sendings (1,000,000 unless
// BENCH_TRACKS says otherwise), as the list runs it:
//   - the keying of tracks stored without search keys (a database of an
//     older version), beside the window in committed batches, while the
//     window corrects a track five times a second near where the keying is,
//     with the longest stall of the window's event loop and the longest
//     correction meanwhile (goal: under 60 s for a million, no stall a
//     person notices);
//     then its floor, isql-fb inserting the same key rows in one transaction
//     into the database as it was before (BENCH_SEARCH_FLOOR=0 leaves it out);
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
#include <QDir>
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

// A correction in the window stores the track's keys again: five times a
// second (far more often than people correct), of a track just below the one the keying has reached (in the step
// under way or the next: it waits for that step at most) or just above it
// (keyed by the batch not yet committed: handed to the batch, or, while the
// batch commits, waiting for the commit). Its text stays, so the search
// finds what it found before.
class TCorrections
{
public:
    TCorrections(TAnyDB_QtSql_Firebird& db, const T005WxExpressKeyCatchUp& catchUp, int tracks)
        : m_db(db), m_catchUp(catchUp), m_tracks(tracks)
    {
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { correctOne(); });
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    bool Failed() const { return m_failed; }
    void Print() const
    {
        std::printf("  corrections in the window meanwhile%s:\n", m_failed ? " (SOME FAILED)" : "");
        static const char* const kinds[] = {"of tracks still to be keyed", "of tracks keyed by the open batch"};
        for (int k = 0; k < 2; ++k)
            std::printf("    %-34s %4d, %3d of them over 100 ms, the longest %lld ms\n", kinds[k], m_kinds[k].count,
                        m_kinds[k].over100Ms, static_cast<long long>(m_kinds[k].longestNs / 1000000));
    }

private:
    struct Kind
    {
        int count = 0;
        int over100Ms = 0;
        qint64 longestNs = 0;
    };

    void correctOne()
    {
        const int reached = m_tracks - m_catchUp.TracksPassed();
        const int kind = m_turn++ % 2;
        const int trackID = reached + (kind == 0 ? -500 : 100);
        if (trackID < 1 || trackID > m_tracks)
            return;
        QSqlQuery read(m_db.Connection());
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("select WayBillNo, ReceiverAddress from t_005_WxExpress_Track where TrackID = %1")
                           .arg(trackID)) ||
            !read.next())
            return;
        const QString number = read.value(0).toString();
        const QString receiver = read.value(1).toString();
        read.finish();
        QElapsedTimer timer;
        timer.start();
        m_failed = !T005WxExpressTrackKeys::Store(m_db.Connection(), trackID, number, receiver) || m_failed;
        const qint64 ns = timer.nsecsElapsed();
        Kind& counted = m_kinds[kind];
        counted.longestNs = std::max(counted.longestNs, ns);
        counted.over100Ms += ns > 100000000 ? 1 : 0;
        ++counted.count;
    }

    TAnyDB_QtSql_Firebird& m_db;
    const T005WxExpressKeyCatchUp& m_catchUp;
    const int m_tracks;
    QTimer m_timer;
    int m_turn = 0;
    Kind m_kinds[2];
    bool m_failed = false;
};

// Keys the database beside an event loop, as the window does, while the
// window corrects tracks.
void key(TAnyDB_QtSql_Firebird& db, int tracks)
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
    TCorrections corrections(db, catchUp, tracks);
    loop.exec();
    const double seconds = timer.elapsed() / 1000.0;
    corrections.Stop();
    meter.Stop();
    std::printf("keying %d tracks beside the window: %.1f s (%s; goal: under 60 s), %d per batch (the longest %lld ms) "
                "in steps of %d, longest stall of the window %lld ms\n",
                tracks, seconds, ok ? "all keyed" : qPrintable(error), T005WxExpressKeyCatchUp::TracksPerBatch,
                static_cast<long long>(longestBatch), T005WxExpressTrackKeys::TracksPerStep,
                static_cast<long long>(meter.LongestMs()));
    corrections.Print();
}

// The floor: isql-fb inserting the key rows the keying made, in one
// transaction, into the database as it was before the keying.
void insertTheKeysWithIsql(TAnyDB_QtSql_Firebird& db, const QString& unkeyedCopy, const QString& folder)
{
    const QString script = folder + QStringLiteral("/floor.sql");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(script));
        return;
    }
    QStringList columns{QStringLiteral("TrackID")};
    for (int c = 1; c <= T005WxExpressTrackKeys::KeyColumns; ++c)
        columns << QStringLiteral("K%1").arg(c);
    const QString head = QStringLiteral("insert into %1 (%2) values (")
                             .arg(T005WxExpressTrackKeys::TableName(), columns.join(QStringLiteral(", ")));
    file.write("set autoddl off;\n");
    QSqlQuery rows(db.Connection());
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select %1 from %2 order by TrackID desc")
                       .arg(columns.join(QStringLiteral(", ")), T005WxExpressTrackKeys::TableName()))) {
        std::fprintf(stderr, "%s\n", qPrintable(rows.lastError().text()));
        return;
    }
    int count = 0;
    while (rows.next()) {
        QStringList values;
        for (int c = 0; c < columns.size(); ++c)
            values << (rows.value(c).isNull() ? QStringLiteral("null") : QString::number(rows.value(c).toInt()));
        file.write((head + values.join(QStringLiteral(", ")) + QStringLiteral(");\n")).toLatin1());
        ++count;
    }
    file.write("commit;\n");
    file.close();
    const QString lock = folder + QStringLiteral("/floor-lock");
    QDir().mkpath(lock);
    QFile::setPermissions(lock, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess isql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
    isql.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                QStringLiteral("-user"), QStringLiteral("SYSDBA"), unkeyedCopy, QStringLiteral("-i"), script});
    const bool done = isql.waitForFinished(1800000) && isql.exitCode() == 0;
    const double seconds = timer.elapsed() / 1000.0;
    std::printf(
        "floor: isql-fb inserting the same %d key rows in one transaction: %.1f s%s\n", count, seconds,
        done ? ""
             : qPrintable(
                   QStringLiteral(" (FAILED: %1)").arg(QString::fromLocal8Bit(isql.readAllStandardError()).trimmed())));
    QFile::remove(script);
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
    // The floor's database: the file as it is before the keying.
    const QString unkeyedCopy = temp.Dir() + QStringLiteral("/floor.fdb");
    db.CloseConnection();
    const bool copied = QFile::copy(temp.FdbPath(), unkeyedCopy);
    if (!openTrackDatabase(temp, db))
        return 1;
    key(db, tracks);
    if (copied && qEnvironmentVariable("BENCH_SEARCH_FLOOR") != QLatin1String("0"))
        insertTheKeysWithIsql(db, unkeyedCopy, temp.Dir());
    QFile::remove(unkeyedCopy);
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

/*
 * Runs the commands that add, list, show and export sendings. Each one checks its options before
 * OpenDatabase is called, so bad input is refused without waiting for the database. Problems leave
 * as thrown BadInput, Busy, Failed or Stopped, and a method that returns has succeeded with 0.
 * List and export share periodRange for the time span and PeriodRows for the rows, which the table
 * writer pulls one at a time. In both, the database is declared before the rows, so the query is
 * destroyed first.
 */
#include "TrackCommands.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "core/MiniAppConfigList.h"
#include "cli/CommandLine.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSupport.h"
#include "data/AnyDB.h"
#include "data/EngineWatchdog.h"
#include "data/FirebirdLockFolder.h"
#include "data/TableExport.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackRules.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackList.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/Clock.h"
#include "settings/DateTimeRange.h"
#include "settings/TextUtils.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

using namespace wx::cli;

// The processes other than this one that use the database's lock folder,
// the window among them when there is one.
struct Holders
{
    // Every entry of windows is also in all; all alone names the holders when the wait runs out.
    QList<TFirebirdLockFolder::Process> all;
    QList<TFirebirdLockFolder::Process> windows;
};

// Empty lists mean that no holder could be named, not that the database is free: OpenDatabase then
// still waits and speaks of another process.
Holders databaseHolders()
{
    Holders holders;
    const QString folder = TEngineWatchdog::LockFolder();
    if (folder.isEmpty())
        return holders;
    holders.all = TFirebirdLockFolder::ProcessesUsing(folder);
    for (const TFirebirdLockFolder::Process& process : holders.all) {
        // A window is the program started without a command word.
        const QStringList words = process.CommandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "/usr/bin/wxexpress list" is a command and is left out, provided IsCommand knows the
        // word. value(1) gives an empty string when there is no second word, where at(1) would be
        // out of range.
        if (!words.isEmpty() && words.first().endsWith(QLatin1String("wxexpress")) &&
            !TCommandLine::IsCommand(words.value(1)))
            holders.windows.append(process);
    }
    return holders;
}

// Refuses a program folder without its database file, before the engine's
// preparation would make one.
void refuseMissingFile()
{
    // A server database has no local file to look for, so a missing one shows up only when it is
    // opened.
    if (TDatabaseLocation::Current().IsServer())
        return;
    TApp app;
    app.Init_FdbFilePath();
    if (!QFileInfo::exists(app.fdbFilePath))
        throw BadInput{QStringLiteral("数据库文件不存在：%1（请检查 --home）")
                           .arg(QDir::toNativeSeparators(QFileInfo(app.fdbFilePath).absoluteFilePath()))};
}

} // namespace

// Tries to open until it succeeds, fails for a reason other than being busy, meets a window or
// runs out of time. The caller owns the returned database, and it is never null, since every other
// way out throws.
std::unique_ptr<TAppDatabase> TTrackCommands::OpenDatabase(const TCommandOptions& options, IfMissing ifMissing,
                                                           const QString& whileTheWindowRuns)
{
    using namespace wx::cli;
    // Read first, so that a bad --wait is refused before the configuration is loaded or the engine
    // prepared.
    const int waitMs = waitMilliseconds(options);
    throwIfStopRequested();
    TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    if (ifMissing == IfMissing::Refuse)
        refuseMissingFile();
    QString blocked;
    // A refusal here ends the command at once; --wait covers only the opening attempts below.
    if (!TAppDatabase::PrepareEngine(&blocked))
        throw Busy{blocked};
    // The time starts after the preparation. As it is checked only after an attempt, --wait 0
    // still tries once.
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        throwIfStopRequested();
        auto database = std::make_unique<TAppDatabase>();
        const TAppDatabase::OpenResult result = database->OpenDatabase();
        if (result == TAppDatabase::OpenResult::Ok)
            return database;
        if (result != TAppDatabase::OpenResult::Busy) {
            // The file or the server failed, not the words typed: exit 1.
            QString error = database->ErrorText();
            // The error line turns CR and LF into a blank each, so an unreplaced pair would leave
            // two blanks.
            error.replace(QLatin1String("\r\n"), QLatin1String(" "));
            throw Failed{error};
        }
        // Looked up anew after each busy attempt, so a window opened during the wait also ends it.
        const Holders holders = databaseHolders();
        if (!holders.windows.isEmpty()) {
            QString text = QStringLiteral("数据库正被程序窗口使用（%1），请关闭窗口后重试")
                               .arg(TFirebirdLockFolder::DescribeProcesses(holders.windows));
            if (!whileTheWindowRuns.isEmpty())
                text += QStringLiteral("；") + whileTheWindowRuns;
            throw Busy{text};
        }
        // The division by 1000.0 keeps fractions: --wait 1.5 is held as 1500 ms and reported as
        // 1.5 seconds.
        if (deadline.hasExpired()) {
            const QString who = holders.all.isEmpty() ? QStringLiteral("另一个进程")
                                                      : TFirebirdLockFolder::DescribeProcesses(holders.all);
            throw Busy{QStringLiteral("数据库正被使用（%1），等待 %2 秒后仍未释放").arg(who).arg(waitMs / 1000.0)};
        }
        // The failed attempt is destroyed before the pause, so nothing of it is kept while
        // sleeping and the next attempt starts with a new object.
        database.reset();
        // Pauses of at most 100 ms let a stop request be noticed soon. With 30 ms left it sleeps
        // 30, and the lower bound of 1 covers a deadline that passed since the check above.
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
}

namespace {

using namespace wx::cli;

// Turns the period options into a start and an end. Both ways of naming a period exclude each
// other, and --from or --to alone is refused by requiredValue as a missing option.
TDateTimeRange periodRange(const TCommandOptions& options)
{
    const bool hasFrom = options.Has(QStringLiteral("from"));
    const bool hasTo = options.Has(QStringLiteral("to"));
    if (hasFrom || hasTo) {
        if (options.Has(QStringLiteral("period")))
            throw BadInput{QStringLiteral("--period 不能与 --from/--to 同时使用")};
        const QDate from = parseDate(requiredValue(options, QStringLiteral("from")));
        const QDate to = parseDate(requiredValue(options, QStringLiteral("to")));
        if (to < from)
            throw BadInput{QStringLiteral("结束日期早于开始日期")};
        // The end is the start of the day after --to, so that the last day counts in full: from
        // 2024-03-01 to 2024-03-02 gives 1 March 00:00 to 3 March 00:00. Equal dates give one
        // whole day.
        return {from.startOfDay(), to.addDays(1).startOfDay()};
    }
    static const QList<QPair<QString, TDateRangeType>> periods{
        {QStringLiteral("today"), dtToday},         {QStringLiteral("yesterday"), dtYesterday},
        {QStringLiteral("10days"), dtRecent10Days}, {QStringLiteral("30days"), dtRecent30Days},
        {QStringLiteral("thismonth"), dtThisMonth}, {QStringLiteral("premonth"), dtPreMonth},
        {QStringLiteral("all"), dtAllDays},
    };
    const QString name = options.Value(QStringLiteral("period")).value_or(QStringLiteral("today"));
    // Names must match exactly, case included: "Today" is refused. A new period also needs its
    // name in the message below.
    for (const auto& period : periods) {
        if (period.first == name)
            return TxDateTime::MakeDateTimeRange(period.second, TClock::Now());
    }
    throw BadInput{
        QStringLiteral("未知的时段：%1（可用 today、yesterday、10days、30days、thismonth、premonth、all）").arg(name)};
}

// The list of a period as the record grid shows it (TrackID, then the
// visible columns in order), read row by row from a forward-only query so
// that a list of any length is written without holding it.
class PeriodRows
{
public:
    // Opens the query at once and throws Failed if that did not work, so a constructed object is
    // ready to be read.
    PeriodRows(TAppDatabase& database, const TDateTimeRange& range, bool withTrackID)
        : m_dataSet(T005WxExpressTrackList::OpenPeriod(database.DB(), range.S_DateTime, range.E_DateTime, true)),
          m_withTrackID(withTrackID), m_today(TClock::Today())
    {
        if (!m_dataSet->Active())
            throw Failed{QStringLiteral("读取寄件记录失败：%1").arg(database.DB().LastExceptionMessage)};
        // The columns must be complete before the loop takes pointers to them, and must not change
        // afterwards, or m_visible would point at stale entries.
        m_columns = T005WxExpressTrackList::Columns(*m_dataSet);
        for (int i = 0; i < m_columns.Count(); ++i) {
            if (m_columns.At(i).Visible)
                m_visible.push_back(&m_columns.At(i));
        }
        m_trackIDColumn = m_dataSet->Columns().indexOf(QStringLiteral("TRACKID"));
        // True while the query stands on a row that Next has not handed out yet; an empty period
        // starts with false.
        m_atRow = !m_dataSet->IsEmpty();
    }

    // The order here must match the cells in Next: TrackID first when asked for, then the visible
    // columns.
    QStringList Captions() const
    {
        QStringList captions;
        if (m_withTrackID)
            captions << QStringLiteral("TrackID");
        for (const TFieldDisplay* field : m_visible)
            captions << field->DisplayLabel;
        return captions;
    }

    // Fills cells with the current row and then moves on, so the query is always one step ahead of
    // the caller. False means that no row was left, and cells is then untouched.
    bool Next(QStringList& cells)
    {
        if (!m_atRow)
            return false;
        // Checked at rows 1000, 2000 and so on, which keeps a long list stoppable at little cost.
        // Stopped is thrown through the writer that called the reader.
        if (++m_rowsRead % 1000 == 0)
            throwIfStopRequested();
        const QSqlRecord row = m_dataSet->Record();
        cells.clear();
        if (m_withTrackID)
            cells << row.value(m_trackIDColumn).toString();
        for (size_t i = 0; i < m_visible.size(); ++i) {
            const TFieldDisplay& field = *m_visible[i];
            // m_kinds is empty until TypedKinds is called, and value() then falls back to Text.
            // The index counts visible columns only, without TrackID.
            const TTableExport::CellKind kind = m_kinds.value(static_cast<int>(i), TTableExport::CellKind::Text);
            cells << TTableExport::ExportCellText(field, kind, row,
                                                  T005WxExpressTrackList::CellText(field, row, m_today), m_format);
        }
        m_atRow = m_dataSet->Next();
        return true;
    }

    // Numbers and date-times as cells of their type (for a workbook or CSV):
    // the kinds of the columns, from then on the cells of those kinds as the
    // format takes them.
    QList<TTableExport::CellKind> TypedKinds(TTableExport::Format format)
    {
        m_format = format;
        m_kinds.clear();
        for (const TFieldDisplay* field : m_visible)
            m_kinds << TTableExport::KindOfField(*field, m_dataSet->Columns());
        QList<TTableExport::CellKind> all = m_kinds;
        // Added only to the returned list, which must line up with the captions; in m_kinds it
        // would shift every kind by one column against Next.
        if (m_withTrackID)
            all.prepend(TTableExport::CellKind::Number);
        return all;
    }

    // The reader holds a pointer to this object, which must stay in place and outlive it. All
    // readers share one position, so the rows can be read only once.
    TTableExport::RowReader Reader()
    {
        return [this](QStringList& cells) { return Next(cells); };
    }

private:
    std::unique_ptr<TDataSet> m_dataSet;
    TDataSetFields m_columns;
    std::vector<const TFieldDisplay*> m_visible;
    QList<TTableExport::CellKind> m_kinds;
    TTableExport::Format m_format = TTableExport::Format::Text;
    bool m_withTrackID;
    // Taken once, so that a list written across midnight treats all its rows by the same day.
    QDate m_today;
    int m_trackIDColumn = -1;
    bool m_atRow = false;
    int m_rowsRead = 0;
};

} // namespace

TDateTimeRange TTrackCommands::PeriodRange(const TCommandOptions& options)
{
    return periodRange(options);
}

// Builds and checks the whole record first, then opens the database, inserts it and prints its
// TrackID, the number that the show command takes.
int TTrackCommands::RunAdd(const QStringList& args)
{
    const TCommandOptions options =
        parseOptions(args, {QStringLiteral("company"), QStringLiteral("waybill"), QStringLiteral("receiver"),
                            QStringLiteral("at"), QStringLiteral("freight"), QStringLiteral("wait")});
    T005WxExpressTrack track;
    track.CompanyID = parseCompanyID(requiredValue(options, QStringLiteral("company")));
    track.WayBillNo = waybillOption(options);
    track.ReceiverAddress = options.Value(QStringLiteral("receiver")).value_or(QString());
    track.CreationDateTime =
        options.Has(QStringLiteral("at")) ? parseDateTime(*options.Value(QStringLiteral("at"))) : TClock::Now();
    // The option can be present and still hold nothing but white space, which normalising may
    // reduce to an empty number.
    if (track.WayBillNo.isEmpty())
        throw BadInput{QStringLiteral("快递单号为空")};
    if (const QString problem = T005WxExpressTrackRules::TimeProblem(track.CreationDateTime); !problem.isEmpty())
        throw BadInput{problem};
    // The fill-in dialog's rules: optional, an amount of at most two decimals.
    const T005WxExpressFreight::Parsed freight =
        T005WxExpressFreight::Parse(options.Value(QStringLiteral("freight")).value_or(QString()));
    // Cents is used only after Problem proved empty; a missing --freight goes through the same
    // parser as an empty text.
    if (!freight.Problem.isEmpty())
        throw BadInput{freight.Problem};
    track.Freight = T005WxExpressFreight::ValueOfCents(freight.Cents);
    // Refused before anything is stored.
    checkTrackLengths(track);

    auto database = OpenDatabase(options, IfMissing::Create);
    // The last point where a signal stops the command: once the insert has
    // begun, its result is reported.
    throwIfStopRequested();
    if (!track.DB_Insert())
        throw Failed{QStringLiteral("保存寄件记录失败：%1").arg(database->DB().LastExceptionMessage)};
    writeOut(QString::number(track.TrackID) + QLatin1Char('\n'));
    return 0;
}

// Streams the period to stdout as text, or as CSV with --csv. TypedKinds is not called, so every
// cell stays text in both formats.
int TTrackCommands::RunList(const QStringList& args)
{
    const TCommandOptions options = parseOptions(
        args, {QStringLiteral("period"), QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("wait")},
        {QStringLiteral("csv")});
    const TDateTimeRange range = periodRange(options);
    auto database = OpenDatabase(options, IfMissing::Refuse);
    PeriodRows rows(*database, range, true);
    const auto format = options.Has(QStringLiteral("csv")) ? TTableExport::Format::Csv : TTableExport::Format::Text;
    bool head = true;
    TTableExport::Stream(rows.Captions(), rows.Reader(), format, [&](const QByteArray& bytes) {
        // The terminal gets no byte-order mark.
        const bool mark = head && bytes.startsWith("\xEF\xBB\xBF");
        // Only the first part can carry the mark; the same three bytes further on are content and
        // stay.
        head = false;
        writeOutBytes(mark ? bytes.mid(3) : bytes);
        return true;
    });
    // writeOutBytes leaves its bytes in the buffer of stdout, so they are flushed once here, after
    // the last part.
    flushOut();
    return 0;
}

// An unknown number counts as bad input, like a malformed one, and not as failed work.
int TTrackCommands::RunShow(const QStringList& args)
{
    const TCommandOptions options = parseOptions(args, {QStringLiteral("wait")}, {}, 1);
    if (options.Positional().isEmpty())
        throw BadInput{QStringLiteral("缺少寄件记录编号")};
    const int trackID = parsePositiveInt(options.Positional().first(), QStringLiteral("寄件记录编号"));
    auto database = OpenDatabase(options, IfMissing::Refuse);
    T005WxExpressTrack track;
    if (!track.Load_ByID(trackID))
        throw BadInput{QStringLiteral("没有编号为%1的寄件记录").arg(trackID)};
    writeOut(track.MakeText_WxCodeWithRemark());
    return 0;
}

int TTrackCommands::RunExport(const QStringList& args)
{
    const TCommandOptions options =
        parseOptions(args, {QStringLiteral("out"), QStringLiteral("period"), QStringLiteral("from"),
                            QStringLiteral("to"), QStringLiteral("wait")});
    const QString out = requiredValue(options, QStringLiteral("out"));
    TTableExport::Format format;
    // The file name's ending alone chooses the format, so an unsupported one is refused before the
    // database is opened.
    if (!TTableExport::FormatOfFileName(out, format))
        throw BadInput{QStringLiteral("不支持的导出格式（可用 .xlsx、.txt、.csv、.htm、.html、.rtf）：%1").arg(out)};
    const TDateTimeRange range = periodRange(options);
    auto database =
        OpenDatabase(options, IfMissing::Refuse, QStringLiteral("也可以在窗口中选好时段，点“导出”（Ctrl+E）导出列表"));
    QString error;
    PeriodRows rows(*database, range, false);
    // TypedKinds must run before Write starts reading, as it also sets how Next renders its cells.
    // For the other formats the list stays empty and all cells are text.
    const QList<TTableExport::CellKind> kinds =
        TTableExport::TypedCells(format) ? rows.TypedKinds(format) : QList<TTableExport::CellKind>{};
    if (!TTableExport::Write(rows.Captions(), rows.Reader(), out, format, &error, {}, kinds))
        throw Failed{error};
    return 0;
}

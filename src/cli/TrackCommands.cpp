#include "TrackCommands.h"

#include "app/AppDatabase.h"
#include "app/MiniAppConfigList.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSupport.h"
#include "data/AnyDB.h"
#include "data/TableExport.h"
#include "miniapps/wxexpress/005WxExpressTrack.h"
#include "miniapps/wxexpress/005WxExpressTrackList.h"
#include "miniapps/wxexpress/005WxExpressUtils.h"
#include "settings/Clock.h"
#include "settings/DateTimeRange.h"
#include "settings/TextUtils.h"

namespace {

using namespace wx::cli;

// Opens the database of the program folder; a failure is bad input of the
// command (a folder that cannot be written, a database held by a window).
std::unique_ptr<TAppDatabase> openDatabase()
{
    TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    auto database = std::make_unique<TAppDatabase>();
    if (!database->Open(false)) {
        QString error = database->ErrorText();
        error.replace(QLatin1String("\r\n"), QLatin1String(" "));
        throw BadInput{error};
    }
    return database;
}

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
        return {from.startOfDay(), to.addDays(1).startOfDay()};
    }
    static const QList<QPair<QString, TDateRangeType>> periods{
        {QStringLiteral("today"), dtToday},         {QStringLiteral("yesterday"), dtYesterday},
        {QStringLiteral("10days"), dtRecent10Days}, {QStringLiteral("30days"), dtRecent30Days},
        {QStringLiteral("thismonth"), dtThisMonth}, {QStringLiteral("premonth"), dtPreMonth},
        {QStringLiteral("all"), dtAllDays},
    };
    const QString name = options.Value(QStringLiteral("period")).value_or(QStringLiteral("today"));
    for (const auto& period : periods) {
        if (period.first == name)
            return TxDateTime::MakeDateTimeRange(period.second, TClock::Now());
    }
    throw BadInput{
        QStringLiteral("未知的时段：%1（可用 today、yesterday、10days、30days、thismonth、premonth、all）").arg(name)};
}

// The list of a period as the record grid shows it: TrackID, then the
// visible columns in order.
TExportTable periodTable(TAppDatabase& database, const TDateTimeRange& range, bool withTrackID)
{
    const auto dataSet = T005WxExpressTrackList::OpenPeriod(database.DB(), range.S_DateTime, range.E_DateTime);
    if (!dataSet->Active())
        throw BadInput{QStringLiteral("读取寄件记录失败：%1").arg(database.DB().LastExceptionMessage)};
    const TDataSetFields columns = T005WxExpressTrackList::Columns(*dataSet);
    std::vector<const TFieldDisplay*> visible;
    for (int i = 0; i < columns.Count(); ++i) {
        if (columns.At(i).Visible)
            visible.push_back(&columns.At(i));
    }
    TExportTable table;
    if (withTrackID)
        table.Captions << QStringLiteral("TrackID");
    for (const TFieldDisplay* field : visible)
        table.Captions << field->DisplayLabel;
    if (dataSet->IsEmpty())
        return table;
    dataSet->First();
    do {
        const QSqlRecord row = dataSet->Record();
        QStringList cells;
        if (withTrackID)
            cells << row.value(QStringLiteral("TRACKID")).toString();
        for (const TFieldDisplay* field : visible)
            cells << T005WxExpressTrackList::CellText(*field, row);
        table.Rows.push_back(cells);
    } while (dataSet->Next());
    return table;
}

} // namespace

int TTrackCommands::RunAdd(const QStringList& args)
{
    const TCommandOptions options = parseOptions(
        args, {QStringLiteral("company"), QStringLiteral("waybill"), QStringLiteral("receiver"), QStringLiteral("at")});
    T005WxExpressTrack track;
    track.CompanyID = parseCompanyID(requiredValue(options, QStringLiteral("company")));
    track.WayBillNo = T005WaybillNo::Normalise(requiredValue(options, QStringLiteral("waybill")));
    track.ReceiverAddress = options.Value(QStringLiteral("receiver")).value_or(QString());
    track.CreationDateTime =
        options.Has(QStringLiteral("at")) ? parseDateTime(*options.Value(QStringLiteral("at"))) : TClock::Now();
    if (track.WayBillNo.isEmpty())
        throw BadInput{QStringLiteral("快递单号为空")};
    // Refused before anything is stored.
    checkTrackLengths(track);

    auto database = openDatabase();
    if (!track.DB_Insert())
        throw BadInput{QStringLiteral("保存寄件记录失败：%1").arg(database->DB().LastExceptionMessage)};
    writeOut(QString::number(track.TrackID) + QLatin1Char('\n'));
    return 0;
}

int TTrackCommands::RunList(const QStringList& args)
{
    const TCommandOptions options = parseOptions(
        args, {QStringLiteral("period"), QStringLiteral("from"), QStringLiteral("to")}, {QStringLiteral("csv")});
    const TDateTimeRange range = periodRange(options);
    auto database = openDatabase();
    const TExportTable table = periodTable(*database, range, true);
    const auto format = options.Has(QStringLiteral("csv")) ? TTableExport::Format::Csv : TTableExport::Format::Text;
    QByteArray bytes = TTableExport::Render(table, format);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    writeOut(QString::fromUtf8(bytes));
    return 0;
}

int TTrackCommands::RunShow(const QStringList& args)
{
    const TCommandOptions options = parseOptions(args, {}, {}, 1);
    if (options.Positional().isEmpty())
        throw BadInput{QStringLiteral("缺少寄件记录编号")};
    const int trackID = parsePositiveInt(options.Positional().first(), QStringLiteral("寄件记录编号"));
    auto database = openDatabase();
    T005WxExpressTrack track;
    if (!track.Load_ByID(trackID))
        throw BadInput{QStringLiteral("没有编号为%1的寄件记录").arg(trackID)};
    writeOut(track.MakeText_WxCodeWithRemark());
    return 0;
}

int TTrackCommands::RunExport(const QStringList& args)
{
    const TCommandOptions options = parseOptions(
        args, {QStringLiteral("out"), QStringLiteral("period"), QStringLiteral("from"), QStringLiteral("to")});
    const QString out = requiredValue(options, QStringLiteral("out"));
    TTableExport::Format format;
    if (!TTableExport::FormatOfFileName(out, format))
        throw BadInput{QStringLiteral("不支持的导出格式（可用 .xlsx、.txt、.csv、.htm、.html、.rtf）：%1").arg(out)};
    const TDateTimeRange range = periodRange(options);
    auto database = openDatabase();
    QString error;
    if (!TTableExport::Write(periodTable(*database, range, false), out, format, &error))
        throw BadInput{error};
    return 0;
}

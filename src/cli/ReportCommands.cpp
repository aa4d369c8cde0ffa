/*
 * Produces two reports from the stored sendings: counts printed to stdout and a courier's handover
 * list written as a PDF. Both check their options first, then open the database through
 * TTrackCommands::OpenDatabase, which refuses a missing database file, load their data and render
 * it. Wrong words typed end as BadInput, failed reading or writing as Failed.
 */
#include "ReportCommands.h"

#include "core/AppDatabase.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSupport.h"
#include "cli/TrackCommands.h"
#include "data/AnyDB.h"
#include "data/TableExport.h"
#include "miniapps/wxexpress/logic/005WxExpressHandover.h"
#include "miniapps/wxexpress/logic/005WxExpressStats.h"
#include "miniapps/wxexpress/print/WxExpressHandoverPrint.h"
#include "settings/Clock.h"

#include <QFileInfo>

namespace {

using namespace wx::cli;

// "today", "yesterday" or YYYY-MM-DD.
QDate dayOf(const QString& text)
{
    // These words are matched exactly; anything else, "Today" included, goes to parseDate and is
    // refused there unless it is a date.
    if (text == QLatin1String("today"))
        return TClock::Today();
    if (text == QLatin1String("yesterday"))
        return TClock::Today().addDays(-1);
    return parseDate(text);
}

} // namespace

int TReportCommands::RunStats(const QStringList& args)
{
    // The period options and "wait" are not read in this function, but must be declared here:
    // PeriodRange and OpenDatabase look them up in the same options object.
    const TCommandOptions options = parseOptions(args,
                                                 {QStringLiteral("period"), QStringLiteral("from"),
                                                  QStringLiteral("to"), QStringLiteral("by"), QStringLiteral("wait")},
                                                 {QStringLiteral("csv")});
    const QString byName = options.Value(QStringLiteral("by")).value_or(QStringLiteral("day"));
    // An unknown name gives no value and is refused before the database is opened.
    const std::optional<T005WxExpressStats::By> by = T005WxExpressStats::ByOfName(byName);
    if (!by)
        throw BadInput{QStringLiteral("未知的分组：%1（可用 day、month、courier）").arg(byName)};
    const TDateTimeRange range = TTrackCommands::PeriodRange(options);
    auto database = TTrackCommands::OpenDatabase(options, TTrackCommands::IfMissing::Refuse);
    const T005WxExpressStats::Result result =
        T005WxExpressStats::Count(database->DB().Connection(), range.S_DateTime, range.E_DateTime, *by);
    if (!result.Ok)
        throw Failed{QStringLiteral("统计失败：%1").arg(result.Error)};
    // The whole table is rendered in memory before anything is written, so a failed count leaves
    // stdout empty.
    QByteArray bytes = TTableExport::Render(T005WxExpressStats::Table(result, *by), options.Has(QStringLiteral("csv"))
                                                                                        ? TTableExport::Format::Csv
                                                                                        : TTableExport::Format::Text);
    // The terminal gets no byte-order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    writeOutBytes(bytes);
    // writeOutBytes leaves the bytes in stdout's buffer; this hands them on before the command
    // returns.
    flushOut();
    return 0;
}

int TReportCommands::RunHandover(const QStringList& args)
{
    const TCommandOptions options =
        parseOptions(args, {QStringLiteral("date"), QStringLiteral("company"), QStringLiteral("out"),
                            QStringLiteral("shop"), QStringLiteral("wait")});
    // Without --date the list is for today.
    const QDate date = dayOf(options.Value(QStringLiteral("date")).value_or(QStringLiteral("today")));
    const int companyID = parseCompanyID(requiredValue(options, QStringLiteral("company")));
    const QString out = requiredValue(options, QStringLiteral("out"));
    // The file type is checked by name before the database is opened, so a wrong name costs no
    // waiting; ".PDF" is accepted too.
    if (!out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        throw BadInput{QStringLiteral("交接单只能保存为 .pdf 文件：%1").arg(out)};
    auto database = TTrackCommands::OpenDatabase(options, TTrackCommands::IfMissing::Refuse);
    T005WxExpressHandover list;
    QString error;
    if (!list.LoadDay(database->DB().Connection(), date, companyID, &error))
        throw Failed{QStringLiteral("读取寄件记录失败：%1").arg(error)};
    // An empty day is refused rather than printed as an empty list, so no file is made. The
    // message can use CompanyName because LoadDay has run.
    if (list.Lines.isEmpty())
        throw BadInput{
            QStringLiteral("%1没有%2的寄件记录").arg(date.toString(QStringLiteral("yyyy-MM-dd")), list.CompanyName)};
    // A --shop value applies to this list; without the option the stored shop name is used.
    // "--shop=" counts as given and leaves the name empty.
    list.ShopName = options.Value(QStringLiteral("shop")).value_or(T005WxExpressHandover::StoredShopName());
    // The last chance to stop before the output file is touched.
    throwIfStopRequested();
    if (!TWxExpressHandoverPrint::WritePdf(list, out, &error))
        throw Failed{error};
    // Prints the absolute path, so the file can be found whatever folder the command was started
    // in.
    writeOut(QStringLiteral("%1\n").arg(QFileInfo(out).absoluteFilePath()));
    return 0;
}

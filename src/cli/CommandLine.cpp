#include "CommandLine.h"

#include "cli/CommandOptions.h"
#include "cli/CommandOutput.h"
#include "miniapps/wxexpress/005ExpressCompanyList.h"
#include "miniapps/wxexpress/005WxExpressTrack.h"
#include "miniapps/wxexpress/005WxExpressUtils.h"
#include "settings/Clock.h"
#include "settings/TextUtils.h"

#include <QDate>

namespace {

struct BadInput
{
    QString message;
};

int parseCompanyID(const QString& text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok, 10);
    if (!ok || !T005ExpressCompanyList::Global().Find_ByCompanyID(id))
        throw BadInput{QStringLiteral("未知的快递公司编号：%1").arg(text)};
    return id;
}

QDate parseDate(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw BadInput{QStringLiteral("日期无法识别（应为 YYYY-MM-DD）：%1").arg(text)};
    return date;
}

QString requiredValue(const TCommandOptions& options, const QString& name)
{
    const auto value = options.Value(name);
    if (!value)
        throw BadInput{QStringLiteral("缺少选项 --%1").arg(name)};
    return *value;
}

TCommandOptions parseOptions(const QStringList& args, QSet<QString> valueOptions, QSet<QString> flagOptions = {})
{
    TCommandOptions options(std::move(valueOptions), std::move(flagOptions));
    if (!options.Parse(args.mid(1)))
        throw BadInput{options.Error()};
    if (!options.Positional().isEmpty())
        throw BadInput{QStringLiteral("多余的参数：%1").arg(options.Positional().first())};
    return options;
}

int runCompose(const QStringList& args)
{
    const TCommandOptions options =
        parseOptions(args, {QStringLiteral("company"), QStringLiteral("waybill"), QStringLiteral("receiver"),
                            QStringLiteral("date")});
    T005WxExpressTrack track;
    track.CompanyID = parseCompanyID(requiredValue(options, QStringLiteral("company")));
    track.WayBillNo = T005WaybillNo::Normalise(requiredValue(options, QStringLiteral("waybill")));
    if (track.WayBillNo.isEmpty())
        throw BadInput{QStringLiteral("快递单号为空")};
    track.ReceiverAddress = wx::trimBlanks(options.Value(QStringLiteral("receiver")).value_or(QString()));
    const QDateTime now = TClock::Now();
    track.CreationDateTime = options.Has(QStringLiteral("date"))
                                 ? QDateTime(parseDate(*options.Value(QStringLiteral("date"))), now.time())
                                 : now;
    const QString text = track.MakeText_WxCode();
    if (text.isEmpty())
        throw BadInput{QStringLiteral("无法生成寄件信息")};
    wx::cli::writeOut(text);
    return 0;
}

} // namespace

bool TCommandLine::IsCommand(const QString& firstArgument)
{
    return firstArgument == QLatin1String("compose");
}

int TCommandLine::Run(const QStringList& args)
{
    try {
        const QString command = args.value(0);
        if (command == QLatin1String("compose"))
            return runCompose(args);
        throw BadInput{QStringLiteral("未知的命令：%1").arg(command)};
    } catch (const BadInput& bad) {
        wx::cli::writeErrorLine(bad.message);
        return ExitBadInput;
    }
}

#include "CommandSupport.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackRules.h"
#include "settings/TextUtils.h"

#include <atomic>
#include <cmath>

namespace wx::cli {

namespace {

// 0 means that no signal has arrived. It is atomic because two threads use it, and it is not set
// back to 0.
std::atomic<int> g_stopSignal{0};

} // namespace

bool requestStop(int signalNumber)
{
    // The exchange succeeds just while the flag is still 0, so the first signal's number stays and
    // decides the exit status.
    int none = 0;
    return g_stopSignal.compare_exchange_strong(none, signalNumber);
}

bool stopRequested()
{
    return g_stopSignal.load() != 0;
}

void throwIfStopRequested()
{
    // Call this where leaving does no harm, such as before a write begins; the exception unwinds
    // the command and closes what it holds.
    if (const int signalNumber = g_stopSignal.load())
        throw Stopped{signalNumber};
}

int waitMilliseconds(const TCommandOptions& options)
{
    const auto text = options.Value(QStringLiteral("wait"));
    if (!text)
        return 5000;
    bool ok = false;
    const double seconds = text->trimmed().toDouble(&ok);
    // "nan" reads as a number that no comparison refuses.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
        throw BadInput{QStringLiteral("等待时间无效（应为 0 到 3600 秒）：%1").arg(*text)};
    return static_cast<int>(seconds * 1000);
}

TCommandOptions parseOptions(const QStringList& args, QSet<QString> valueOptions, QSet<QString> flagOptions,
                             int allowedPositional)
{
    TCommandOptions options(std::move(valueOptions), std::move(flagOptions));
    // mid(1) leaves out the command's own name, which would otherwise count as a bare argument.
    if (!options.Parse(args.mid(1)))
        throw BadInput{options.Error()};
    // The index of the first surplus argument equals the number allowed: with 1 allowed, "show 5
    // 6" names "6".
    if (options.Positional().size() > allowedPositional)
        throw BadInput{QStringLiteral("多余的参数：%1").arg(options.Positional().at(allowedPositional))};
    return options;
}

QString requiredValue(const TCommandOptions& options, const QString& name)
{
    const auto value = options.Value(name);
    // Tests for presence alone: "--out=" passes and gives an empty string, which the caller has to
    // judge.
    if (!value)
        throw BadInput{QStringLiteral("缺少选项 --%1").arg(name)};
    return *value;
}

int parseCompanyID(const QString& text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok, 10);
    if (!ok || !T005WxExpressTrackRules::CompanyProblem(id).isEmpty())
        throw BadInput{QStringLiteral("未知的快递公司编号：%1（可用 %2）").arg(text, companyChoices())};
    return id;
}

QString companyChoices()
{
    // Help is printed before the program's module is initialised.
    T005ExpressCompanyList& companies = T005ExpressCompanyList::Global();
    // Filled just when empty, so a list that is already loaded is left as it is.
    if (companies.Count() == 0)
        companies.ReadFromRes();
    QStringList choices;
    for (int i = 0; i < companies.Count(); ++i)
        choices << QStringLiteral("%1 %2").arg(companies.Item(i)->CompanyID).arg(companies.Item(i)->CompanyName);
    return choices.join(QStringLiteral(", "));
}

namespace {

// The years the database stores (a negative year reads as a date, and only
// the engine would refuse it).
bool storableYear(int year)
{
    return year >= 1 && year <= 9999;
}

} // namespace

QDate parseDate(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || !storableYear(date.year()))
        throw BadInput{QStringLiteral("日期无法识别（应为 YYYY-MM-DD）：%1").arg(text)};
    return date;
}

QDateTime parseDateTime(const QString& text)
{
    const QDateTime dateTime = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dateTime.isValid() || !storableYear(dateTime.date().year()))
        throw BadInput{QStringLiteral("时间无法识别（应为 YYYY-MM-DD HH:MM:SS）：%1").arg(text)};
    return dateTime;
}

int parsePositiveInt(const QString& text, const QString& what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // Zero, negative numbers and numbers too large for an int are all refused.
    if (!ok || value <= 0)
        throw BadInput{QStringLiteral("%1无效：%2").arg(what, text)};
    return value;
}

QString waybillOption(const TCommandOptions& options)
{
    const QString typed = requiredValue(options, QStringLiteral("waybill"));
    // White space around a number is dropped as the fill-in dialog drops
    // it; any other control character (a tab inside, an escape sequence) is
    // no part of a waybill number and refuses it.
    const QString inner = typed.trimmed();
    for (const QChar c : inner) {
        if (c.category() == QChar::Other_Control)
            throw BadInput{QStringLiteral("快递单号中不能有控制字符（\\x%1），请检查快递单号！")
                               .arg(c.unicode(), 2, 16, QLatin1Char('0'))};
    }
    return T005WaybillNo::Normalise(typed);
}

void checkTrackLengths(const T005WxExpressTrack& track)
{
    // The rules of the fill-in dialog: a character no waybill number holds,
    // or a number too long to be one, refuses the whole number.
    if (const QString problem = T005WxExpressTrackRules::WaybillProblem(track.WayBillNo); !problem.isEmpty())
        throw BadInput{problem};
    if (const QString problem = T005WxExpressTrackRules::ReceiverProblem(track.ReceiverAddress); !problem.isEmpty())
        throw BadInput{problem};
    // As an imported receiver: only line breaks among the control characters.
    if (const QString problem =
            T005WxExpressTrack::ControlCharacterProblem(track.ReceiverAddress, QStringLiteral("收件人信息"));
        !problem.isEmpty())
        throw BadInput{problem};
}

} // namespace wx::cli

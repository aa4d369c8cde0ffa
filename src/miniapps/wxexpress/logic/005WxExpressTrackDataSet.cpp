/*
 * Computes the display columns of one track row from its stored fields. CalcValue picks the
 * function by column name, ignoring case; the overloads without a date read TClock and pass the
 * day on, so both ways end in the same code. Nothing is kept between calls.
 */
#include "005WxExpressTrackDataSet.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/Clock.h"

#include <QDateTime>

namespace {

// A column absent from the row gives an invalid QVariant, which later converts to 0, an empty text
// or an invalid date, so a query that selects fewer fields still works.
QVariant columnValue(const QSqlRecord& row, const char* name)
{
    const int index = row.indexOf(QLatin1String(name));
    return index < 0 ? QVariant() : row.value(index);
}

} // namespace

QStringList T005WxExpressTrackDataSet::CalcFieldNames()
{
    return {QStringLiteral("Calc_CompanyName"), QStringLiteral("Calc_ReceiverAddress"),
            QStringLiteral("Calc_CreationDateTime"), QStringLiteral("Calc_Freight")};
}

QVariant T005WxExpressTrackDataSet::CalcValue(const QString& calcFieldName, const QSqlRecord& row)
{
    return CalcValue(calcFieldName, row, TClock::Today());
}

QVariant T005WxExpressTrackDataSet::CalcValue(const QString& calcFieldName, const QSqlRecord& row, const QDate& today)
{
    if (calcFieldName.compare(QLatin1String("Calc_CompanyName"), Qt::CaseInsensitive) == 0)
        return Calc_CompanyName(row);
    if (calcFieldName.compare(QLatin1String("Calc_ReceiverAddress"), Qt::CaseInsensitive) == 0)
        return Calc_ReceiverAddress(row);
    if (calcFieldName.compare(QLatin1String("Calc_CreationDateTime"), Qt::CaseInsensitive) == 0)
        return Calc_CreationDateTime(row, today);
    if (calcFieldName.compare(QLatin1String("Calc_Freight"), Qt::CaseInsensitive) == 0)
        return T005WxExpressFreight::Text(columnValue(row, "FREIGHT").toDouble());
    return {};
}

QString T005WxExpressTrackDataSet::Calc_CompanyName(const QSqlRecord& row)
{
    // A null or absent company is looked up as ID 0.
    const QVariant id = columnValue(row, "COMPANYID");
    return T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(id.isNull() ? 0 : id.toInt());
}

QString T005WxExpressTrackDataSet::Calc_ReceiverAddress(const QSqlRecord& row)
{
    return TMyUtil::GetLine_ReceiverAddress(columnValue(row, "RECEIVERADDRESS").toString());
}

QString T005WxExpressTrackDataSet::Calc_CreationDateTime(const QSqlRecord& row)
{
    return Calc_CreationDateTime(row, TClock::Today());
}

QString T005WxExpressTrackDataSet::Calc_CreationDateTime(const QSqlRecord& row, const QDate& today)
{
    const QDateTime created = columnValue(row, "CREATIONDATETIME").toDateTime();
    if (!created.isValid())
        return {};
    // The time of day is shown too: a shop checks what it sent this morning.
    QString text = created.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // daysTo counts calendar days, not spans of 24 hours: created on 2026-03-14 at 23:50, with
    // today 2026-03-15, gives 1. A date in the future gives a negative number and stays unmarked,
    // like one three or more days old.
    switch (created.date().daysTo(today)) {
    case 0:
        text += QStringLiteral("(今天)");
        break;
    case 1:
        text += QStringLiteral("(昨天)");
        break;
    case 2:
        text += QStringLiteral("(前天)");
        break;
    default:
        break;
    }
    return text;
}

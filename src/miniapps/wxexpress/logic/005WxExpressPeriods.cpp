/*
 * Maps an item name of the period tree to its date range by the name's ending, in any letter case.
 */
#include "005WxExpressPeriods.h"

std::optional<TDateRangeType> T005WxExpressPeriods::PeriodOfItemName(const QString& itemName)
{
    // Every ending starts with its only underscore, so no two can match one name:
    // "x_BeforeYesterday" does not end with "_Yesterday". Their order is therefore free.
    static const QList<QPair<QString, TDateRangeType>> endings{
        {QStringLiteral("_Today"), dtToday},
        {QStringLiteral("_Yesterday"), dtYesterday},
        {QStringLiteral("_Yesterday2"), dtBeforeYesterday},
        {QStringLiteral("_BeforeYesterday"), dtBeforeYesterday},
        {QStringLiteral("_10Days"), dtRecent10Days},
        {QStringLiteral("_30Days"), dtRecent30Days},
        {QStringLiteral("_ThisMonth"), dtThisMonth},
        {QStringLiteral("_PreMonth"), dtPreMonth},
        {QStringLiteral("_OtherDays"), dtCustom},
        {QStringLiteral("_AllDays"), dtAllDays},
    };
    for (const auto& [ending, type] : endings) {
        if (itemName.endsWith(ending, Qt::CaseInsensitive))
            return type;
    }
    return std::nullopt;
}

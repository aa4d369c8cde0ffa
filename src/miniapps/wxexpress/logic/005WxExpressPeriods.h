#pragma once

#include "settings/DateTimeRange.h"

#include <QString>

#include <optional>

// The period each item of the list window's period tree stands for, by the
// ending of its name.
class T005WxExpressPeriods
{
public:
    // dtCustom for "_OtherDays" (chosen in the range dialog); none for a name
    // with no known ending.
    static std::optional<TDateRangeType> PeriodOfItemName(const QString& itemName);
};

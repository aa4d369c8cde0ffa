#pragma once

#include <QDateTime>

enum TDateRangeType {
    dtToday,
    dtYesterday,
    dtBeforeYesterday,
    dtRecent10Days,
    dtRecent30Days,
    dtThisMonth,
    dtPreMonth,
    dtMonth1,
    dtMonth2,
    dtMonth3,
    dtMonth4,
    dtMonth5,
    dtMonth6,
    dtMonth7,
    dtMonth8,
    dtMonth9,
    dtMonth10,
    dtMonth11,
    dtMonth12,
    dtQuarter1,
    dtQuarter2,
    dtQuarter3,
    dtQuarter4,
    dtThisYear,
    dtPreYear,
    dtPreYear2,
    dtCustom,
    dtAllDays,
    dtNull,
};

// A period of time: the start belongs to it, the end does not.
struct TDateTimeRange
{
    QDateTime S_DateTime;
    QDateTime E_DateTime;
};

class TxDateTime
{
public:
    // The period of that type around the moment now; dtCustom and dtNull
    // leave the range unchanged.
    static void MakeDateTimeRange(TDateRangeType type, const QDateTime& now, QDateTime& s, QDateTime& e);
    static void MakeDateTimeRange(TDateRangeType type, QDateTime& s, QDateTime& e);
    static TDateTimeRange MakeDateTimeRange(TDateRangeType type, const QDateTime& now);
};

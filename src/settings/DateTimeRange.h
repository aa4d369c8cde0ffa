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

// The period arithmetic. The entry points that let the user pick a range in a
// dialog (SelectDateRange, SelectDateTimeRange) join this namespace in
// ui/DlgSelectDateTimeRange.h, which keeps this library free of widgets.
namespace TxDateTime {

// The moment of that day at that wall-clock time. Midnight is the start of
// the day, which is 01:00 where daylight saving starts at midnight
// (America/Santiago on 2024-09-08): QDateTime(date, 00:00) is invalid there.
// Another time that the day skips moves forward by the skipped hour.
QDateTime AtTimeOfDay(const QDate& date, const QTime& time);

// The period of that type around the moment now; dtCustom and dtNull leave
// the range unchanged.
void MakeDateTimeRange(TDateRangeType type, const QDateTime& now, QDateTime& s, QDateTime& e);
// The same around the clock's current moment.
void MakeDateTimeRange(TDateRangeType type, QDateTime& s, QDateTime& e);
TDateTimeRange MakeDateTimeRange(TDateRangeType type, const QDateTime& now);

} // namespace TxDateTime

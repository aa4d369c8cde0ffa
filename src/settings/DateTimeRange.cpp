/*
 * Turns named periods into local start and end moments, and a wall-clock time on a day into a
 * moment. The MakeDateTimeRange overloads all lead to the one with the switch, which works from
 * the day, month and year of the given moment.
 */
#include "DateTimeRange.h"

#include "settings/Clock.h"

namespace TxDateTime {

QDateTime AtTimeOfDay(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return {};
    if (!time.isValid() || time == QTime(0, 0))
        return date.startOfDay();
    const QDateTime exact(date, time);
    if (exact.isValid())
        return exact;
    // In the gap: read the time with the offset in force before the gap.
    const QDateTime dayBefore(date.addDays(-1), time);
    // With clocks going from 02:00 to 03:00 and an offset of +1 hour the day before, 02:30 is read
    // as 01:30 UTC and becomes 03:30 local time.
    const int offset = dayBefore.isValid() ? dayBefore.offsetFromUtc() : date.startOfDay().offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

void MakeDateTimeRange(TDateRangeType type, const QDateTime& now, QDateTime& s, QDateTime& e)
{
    const QDate d = now.date();
    const QDate m(d.year(), d.month(), 1);
    const QDate y(d.year(), 1, 1);
    // Periods are counted in dates and converted last, so days of 23 or 25 hours still end where
    // the next begins.
    const auto at = [](const QDate& date) { return date.startOfDay(); };
    const auto set = [&](const QDate& start, const QDate& end) {
        s = at(start);
        e = at(end);
    };
    switch (type) {
    case dtToday:
        set(d, d.addDays(1));
        break;
    case dtYesterday:
        set(d.addDays(-1), d);
        break;
    case dtBeforeYesterday:
        set(d.addDays(-2), d.addDays(-1));
        break;
    // Today is one of the ten, so on the 20th the range starts on the 11th.
    case dtRecent10Days:
        set(d.addDays(-9), d.addDays(1));
        break;
    case dtRecent30Days:
        set(d.addDays(-29), d.addDays(1));
        break;
    case dtThisMonth:
        set(m, m.addMonths(1));
        break;
    case dtPreMonth:
        set(m.addMonths(-1), m);
        break;
    case dtQuarter1:
    case dtQuarter2:
    case dtQuarter3:
    case dtQuarter4: {
        // Needs the quarters consecutive in the enum: dtQuarter3 adds 3 * 2 = 6 months and starts
        // on 1 July.
        const QDate start = y.addMonths(3 * (type - dtQuarter1));
        set(start, start.addMonths(3));
        break;
    }
    case dtThisYear:
        set(y, y.addMonths(12));
        break;
    case dtPreYear:
        set(y.addMonths(-12), y);
        break;
    case dtPreYear2:
        set(y.addMonths(-24), y.addMonths(-12));
        break;
    case dtAllDays:
        set(QDate(1899, 12, 30), QDate(2100, 1, 1));
        break;
    case dtCustom:
    case dtNull:
        break;
    default:
        // Needs the months consecutive too: dtMonth12 runs from 1 December to 1 January.
        if (type >= dtMonth1 && type <= dtMonth12) {
            const QDate start = y.addMonths(type - dtMonth1);
            set(start, start.addMonths(1));
        }
        break;
    }
}

void MakeDateTimeRange(TDateRangeType type, QDateTime& s, QDateTime& e)
{
    MakeDateTimeRange(type, TClock::Now(), s, e);
}

TDateTimeRange MakeDateTimeRange(TDateRangeType type, const QDateTime& now)
{
    TDateTimeRange range;
    MakeDateTimeRange(type, now, range.S_DateTime, range.E_DateTime);
    return range;
}

} // namespace TxDateTime

#include "DayCount.h"

#include <cmath>

namespace wx {

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// 1 January 100 and 31 December 9999 as day counts.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958466.0;
} // namespace

QDateTime zeroDateTime()
{
    return QDateTime(kDayZero, QTime(0, 0));
}

bool isZeroDateTime(const QDateTime& dateTime)
{
    return toDayCount(dateTime) == 0.0;
}

bool isDayCountInRange(double days)
{
    return std::isfinite(days) && days >= kFirstDay && days < kLastDay;
}

double toDayCount(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const qint64 days = kDayZero.daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before day 0 the fraction counts away from zero, as the day count always has.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDayCount(double days)
{
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    qint64 ms = std::llround(fraction * kMsPerDay);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        date = date.addDays(1);
        ms -= static_cast<qint64>(kMsPerDay);
    }
    // The fraction is the wall-clock time of that day, so a daylight-saving
    // change earlier in the day does not shift it.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace wx

#include "DayCount.h"

#include <cmath>

namespace wx {

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

QDateTime zeroDateTime()
{
    return QDateTime(kDayZero, QTime(0, 0));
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
    const QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    const int ms = static_cast<int>(std::llround(fraction * kMsPerDay));
    return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

} // namespace wx

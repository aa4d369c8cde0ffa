#include "LocalHours.h"

QDateTime TLocalHours::DateTime(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time);
    const Hour hour = hourOf(date, time.hour());
    if (!hour.kept)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, hour.offset);
}

TLocalHours::Hour TLocalHours::hourOf(QDate date, int hour)
{
    const qint64 key = date.toJulianDay() * 24 + hour;
    if (const auto known = m_hours.constFind(key); known != m_hours.constEnd())
        return *known;
    const QTime startTime(hour, 0);
    const QDate nextDate = hour < 23 ? date : date.addDays(1);
    const QTime nextTime((hour + 1) % 24, 0);
    const QDateTime start(date, startTime);
    const QDateTime next(nextDate, nextTime);
    Hour found;
    found.kept = start.isValid() && next.isValid() && start.date() == date && start.time() == startTime &&
                 next.date() == nextDate && next.time() == nextTime && start.secsTo(next) == 3600 &&
                 start.offsetFromUtc() == next.offsetFromUtc();
    found.offset = start.offsetFromUtc();
    if (m_hours.size() >= kMostHours)
        m_hours.clear();
    m_hours.insert(key, found);
    return found;
}

#pragma once

#include <QDateTime>

// Date-times stored as a day count with the time of day as fraction, day 0
// being 30 December 1899 (the form some files and callers keep them in).
// In memory the "zero" date-time is zeroDateTime(); an invalid QDateTime
// counts as day 0 as well.
namespace wx {

double toDayCount(const QDateTime& dateTime);
QDateTime fromDayCount(double days);
// The zero date: 30 December 1899, 00:00.
QDateTime zeroDateTime();
// True for a date-time whose day count is exactly 0 (zeroDateTime() or invalid).
bool isZeroDateTime(const QDateTime& dateTime);
// Whether fromDayCount can turn the number into a date (finite, years 100 to 9999).
bool isDayCountInRange(double days);

} // namespace wx

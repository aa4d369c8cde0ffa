#pragma once

#include <QDateTime>

// Date-times stored as a day count with the time of day as fraction, day 0
// being 30 December 1899 (the form some files and callers keep them in).
namespace wx {

double toDayCount(const QDateTime& dateTime);
QDateTime fromDayCount(double days);
// The zero date: 30 December 1899, 00:00.
QDateTime zeroDateTime();

} // namespace wx

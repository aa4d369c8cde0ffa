/*
 * Returns the system time unless a valid fixed moment is held in one shared static.
 */
#include "Clock.h"

namespace {

QDateTime& fixedNow()
{
    static QDateTime now;
    return now;
}

} // namespace

QDateTime TClock::Now()
{
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void TClock::SetFixed(const QDateTime& now)
{
    fixedNow() = now;
}

void TClock::Reset()
{
    fixedNow() = QDateTime();
}

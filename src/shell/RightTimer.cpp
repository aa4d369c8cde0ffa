/*
 * Polls the clock every 300 ms and signals once in each minute of the day that the interval
 * divides.
 */
#include "RightTimer.h"

#include "settings/Clock.h"

TRightTimer::TRightTimer(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &TRightTimer::Tick);
}

void TRightTimer::SetEnabled(bool enabled)
{
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

void TRightTimer::Tick()
{
    // Zero turns firing off and would otherwise divide by zero below.
    if (m_intervalMinutes == 0)
        return;
    const QDateTime now = TClock::Now();
    const int minuteOfDay = now.time().hour() * 60 + now.time().minute();
    if (minuteOfDay % m_intervalMinutes != 0)
        return;
    const QDateTime fired(now.date(), QTime(minuteOfDay / 60, minuteOfDay % 60));
    // Some 200 ticks fall into one matching minute. With 60, 14:00 is minute 840 and fires; the
    // ticks up to 14:00:59 give the same `fired` and stop here.
    if (fired == m_preRightDateTime)
        return;
    // Stored before the signal, so a slot that runs an event loop cannot make the same minute fire
    // again.
    m_preRightDateTime = fired;
    Q_EMIT OnRightTimer(this, fired);
}

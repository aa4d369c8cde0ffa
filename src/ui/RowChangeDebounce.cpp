/*
 * Delays an action with a single-shot timer: restarting it while it runs begins the full interval
 * anew, and its timeout reaches the action through fire().
 */
#include "RowChangeDebounce.h"

#include <QTimer>

TRowChangeDebounce::TRowChangeDebounce(QObject* parent, int milliseconds) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(milliseconds);
    connect(m_timer, &QTimer::timeout, this, &TRowChangeDebounce::fire);
}

void TRowChangeDebounce::Restart()
{
    m_timer->start();
}

void TRowChangeDebounce::Stop()
{
    m_timer->stop();
}

bool TRowChangeDebounce::IsPending() const
{
    return m_timer->isActive();
}

int TRowChangeDebounce::Interval() const
{
    return m_timer->interval();
}

void TRowChangeDebounce::fire()
{
    // Calling an empty std::function would throw, so a timeout without an action does nothing.
    if (m_action)
        m_action();
}

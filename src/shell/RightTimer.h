#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

// Fires at whole multiples of an interval of minutes of the day: with 60,
// once at each whole hour, midnight included, within 300 ms of its start.
class TRightTimer : public QObject
{
    Q_OBJECT

public:
    explicit TRightTimer(QObject* parent = nullptr);

    bool Enabled() const { return m_timer.isActive(); }
    void SetEnabled(bool enabled);
    int IntervalMinutes() const { return m_intervalMinutes; }
    void SetIntervalMinutes(int minutes) { m_intervalMinutes = minutes; }

    // One tick of the inner timer, reading the program's clock.
    void Tick();

Q_SIGNALS:
    void OnRightTimer(QObject* sender, const QDateTime& firedDateTime);

private:
    QTimer m_timer;
    int m_intervalMinutes = 60;
    QDateTime m_preRightDateTime;
};

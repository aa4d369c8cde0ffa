#pragma once

#include <QObject>

#include <functional>

class QTimer;

// Runs an action once, a fixed time after the last of a burst of row
// changes: every Restart() starts the wait again, so scrolling through many
// rows runs the action only for the row it stops on.
class TRowChangeDebounce : public QObject
{
    Q_OBJECT

public:
    explicit TRowChangeDebounce(QObject* parent = nullptr, int milliseconds = 100);

    void SetAction(std::function<void()> action) { m_action = std::move(action); }
    void Restart();
    void Stop();
    bool IsPending() const;
    int Interval() const;
    QTimer* Timer() const { return m_timer; }

private:
    void fire();

    QTimer* m_timer = nullptr;
    std::function<void()> m_action;
};

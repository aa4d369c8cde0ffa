#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the event loop of the thread it lives on stood still: a timer
// that should fire every 10 ms notes how late each firing came. A window
// whose thread only paints and handles input has no stall a person notices
// (over 100 ms).
class TStallMeter : public QObject
{
public:
    explicit TStallMeter(QObject* parent = nullptr);

    void Start();
    void Stop();
    // The longest time the loop went without turning beyond the timer's
    // interval, since Start().
    qint64 LongestMs() const { return m_longestMs; }
    // When it happened, in ms since Start().
    qint64 LongestAtMs() const { return m_longestAtMs; }

    // Stalls over this many ms are told to the error output as they end
    // ("stall-ms: N at-ms: T"); 0: none.
    void SetReportOver(int ms) { m_reportOverMs = ms; }

    // With WXEXPRESS_MEASURE_STALLS=1 in the environment, measures the
    // application's main thread from the first turn of its event loop until
    // the main window is asked to close (the closing and its backup are not
    // counted) and prints "longest-stall-ms: N at-ms: T" to stdout when the
    // event loop ends; every stall over 100 ms is told as it ends.
    static void InstallIfRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    static constexpr int IntervalMs = 10;
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
    qint64 m_longestAtMs = 0;
    int m_reportOverMs = 0;
};

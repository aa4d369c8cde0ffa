#include "StallMeter.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstdio>

TStallMeter::TStallMeter(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(IntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TStallMeter::tick);
}

void TStallMeter::Start()
{
    m_longestMs = 0;
    m_longestAtMs = 0;
    m_sinceStart.start();
    m_sinceTick.start();
    m_timer.start();
}

void TStallMeter::Stop()
{
    // The time since the last firing counts too: a loop that stood still
    // until the end never fired again.
    if (m_timer.isActive())
        tick();
    m_timer.stop();
}

void TStallMeter::tick()
{
    const qint64 late = std::max<qint64>(0, m_sinceTick.restart() - IntervalMs);
    if (m_reportOverMs > 0 && late > m_reportOverMs) {
        std::fprintf(stderr, "stall-ms: %lld at-ms: %lld\n", static_cast<long long>(late),
                     static_cast<long long>(m_sinceStart.elapsed()));
        std::fflush(stderr);
    }
    if (late > m_longestMs) {
        m_longestMs = late;
        m_longestAtMs = m_sinceStart.elapsed();
    }
}

void TStallMeter::InstallIfRequested()
{
    if (qEnvironmentVariableIntValue("WXEXPRESS_MEASURE_STALLS") != 1)
        return;
    auto* meter = new TStallMeter(QCoreApplication::instance());
    meter->SetReportOver(100);
    QCoreApplication::instance()->installEventFilter(meter);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, meter, [meter] {
        meter->Stop();
        std::printf("longest-stall-ms: %lld at-ms: %lld\n", static_cast<long long>(meter->LongestMs()),
                    static_cast<long long>(meter->LongestAtMs()));
        std::fflush(stdout);
    });
    // From the first turn of the event loop: the start before it is the
    // start's time (WXEXPRESS_MEASURE_START), not a stall of a window.
    QTimer::singleShot(0, meter, [meter] { meter->Start(); });
}

bool TStallMeter::eventFilter(QObject* watched, QEvent* event)
{
    // The main window's close ends the measurement.
    if (event->type() == QEvent::Close && watched->inherits("QMainWindow") && m_timer.isActive())
        Stop();
    return QObject::eventFilter(watched, event);
}

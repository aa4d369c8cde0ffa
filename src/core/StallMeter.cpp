#include "StallMeter.h"

#include <QCoreApplication>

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
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, meter, [meter] {
        meter->Stop();
        std::printf("longest-stall-ms: %lld at-ms: %lld\n", static_cast<long long>(meter->LongestMs()),
                    static_cast<long long>(meter->LongestAtMs()));
        std::fflush(stdout);
    });
    meter->Start();
}

#pragma once

#include <QElapsedTimer>
#include <QObject>

// A measurement aid for benchmarks: with WXEXPRESS_MEASURE_START=1 in the
// environment, the window prints to stdout how long it took from the start
// of main() until a list first painted rows ("measure-start-ms: N") and then
// closes itself the normal way, so that a script can time whole starts.
class TStartMeasure : public QObject
{
public:
    // Call first thing in main(); installs the watcher on the application
    // when the variable is set, does nothing otherwise.
    static void InstallIfRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStartMeasure();
    QElapsedTimer m_timer;
    bool m_done = false;
};

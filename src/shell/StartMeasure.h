#pragma once

#include <QElapsedTimer>
#include <QObject>

class QMainWindow;
class QWidget;

// A measurement aid for benchmarks: with WXEXPRESS_MEASURE_START=1 in the
// environment, the window prints to stdout how long it took from the start
// of main() until a list first painted rows ("measure-start-ms: N") and then
// closes itself the normal way, so that a script can time whole starts.
class TStartMeasure : public QObject
{
public:
    // Call first thing in main(); installs the watcher on the application
    // when the variable is set, and the ready announcement when its own is
    // (TReadyAnnouncement); does nothing otherwise.
    static void InstallIfRequested();

    // While measuring, prints "measure-step: <name> <ms>" (the time since
    // the start of main()), so that a benchmark can tell where a start goes.
    static void Step(const char* name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    ~TStartMeasure() override;

private:
    TStartMeasure();
    QElapsedTimer m_timer;
    bool m_done = false;
};

// For the process tests, which wait for the window instead of for a time
// that is never enough on a busy machine: with WXEXPRESS_ANNOUNCE_READY=1 in
// the environment the window prints lines to stdout, each flushed at once,
// and stays open.
//
//   window-ready  once, when the main window is on the screen, its first
//                 activation and that of its module windows have run, and
//                 it has painted its lists (or, without any, its contents)
//                 since. The database is open, the start-up is over: a
//                 termination request from now on closes the window.
//   box-ready     each time a modal box or dialog is shown; the events
//                 that come next are its own (keys answer it, a
//                 termination request makes it go).
class TReadyAnnouncement : public QObject
{
public:
    // Whether a paint of `painted` completes the start of `mainWindow`: see
    // the class comment.
    static bool CompletesStart(const QMainWindow& mainWindow, const QWidget& painted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TStartMeasure;
    TReadyAnnouncement() = default;
    static void announce(const char* line);
    bool m_windowAnnounced = false;
};

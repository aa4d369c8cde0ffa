#include "StartMeasure.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

TStartMeasure::TStartMeasure()
{
    m_timer.start();
}

void TStartMeasure::InstallIfRequested()
{
    if (qEnvironmentVariableIntValue("WXEXPRESS_MEASURE_START") != 1 || !qApp)
        return;
    qApp->installEventFilter(new TStartMeasure);
}

bool TStartMeasure::eventFilter(QObject* watched, QEvent* event)
{
    if (m_done || event->type() != QEvent::Paint)
        return false;
    // The viewport of a list that holds rows; the paint is timed once it is
    // done, so the filter lets it through first.
    auto* view = watched->parent() ? qobject_cast<QAbstractItemView*>(watched->parent()) : nullptr;
    if (!view || view->viewport() != watched || !view->model() || view->model()->rowCount() == 0)
        return false;
    m_done = true;
    QWidget* window = view->window();
    QTimer::singleShot(0, window, [this, window] {
        std::printf("measure-start-ms: %.1f\n", static_cast<double>(m_timer.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        qApp->removeEventFilter(this);
        window->close();
    });
    return false;
}

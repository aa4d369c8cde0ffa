#include "StartMeasure.h"

#include "shell/BaseChildForm.h"
#include "shell/MainForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// The list whose viewport the widget is, or none.
QAbstractItemView* listOfViewport(QObject* widget)
{
    auto* view = widget->parent() ? qobject_cast<QAbstractItemView*>(widget->parent()) : nullptr;
    return view && view->viewport() == widget ? view : nullptr;
}

TStartMeasure* measuring = nullptr;

} // namespace

void TStartMeasure::Step(const char* name)
{
    if (!measuring)
        return;
    std::printf("measure-step: %s %.1f\n", name, static_cast<double>(measuring->m_timer.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

TStartMeasure::TStartMeasure()
{
    m_timer.start();
}

TStartMeasure::~TStartMeasure()
{
    if (measuring == this)
        measuring = nullptr;
}

void TStartMeasure::InstallIfRequested()
{
    if (!qApp)
        return;
    // The application owns the filters: they go with it.
    const auto install = [](QObject* filter) {
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    };
    if (qEnvironmentVariableIntValue("WXEXPRESS_MEASURE_START") == 1)
        install(measuring = new TStartMeasure);
    if (qEnvironmentVariableIntValue("WXEXPRESS_ANNOUNCE_READY") == 1)
        install(new TReadyAnnouncement);
}

bool TStartMeasure::eventFilter(QObject* watched, QEvent* event)
{
    if (m_done || event->type() != QEvent::Paint)
        return false;
    // The viewport of a list that holds rows; the paint is timed once it is
    // done, so the filter lets it through first.
    QAbstractItemView* view = listOfViewport(watched);
    if (!view || !view->model() || view->model()->rowCount() == 0)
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

bool TReadyAnnouncement::CompletesStart(const QMainWindow& mainWindow, const QWidget& painted)
{
    // The contents are held from painting during the main window's first
    // activation: a paint in them after the module windows' own first
    // activation comes after both.
    const QWidget* contents = mainWindow.centralWidget();
    if (!mainWindow.isVisible() || !mainWindow.windowHandle() || !mainWindow.windowHandle()->isExposed() || !contents ||
        !contents->isAncestorOf(&painted))
        return false;
    bool anyModule = false;
    for (const TBaseChildForm* module : mainWindow.findChildren<TBaseChildForm*>()) {
        if (!module->isVisible())
            continue;
        if (module->IsFirstActive)
            return false;
        anyModule = true;
    }
    if (!anyModule)
        return false;
    bool anyList = false;
    for (const QAbstractItemView* list : mainWindow.findChildren<QAbstractItemView*>()) {
        if (!list->isVisible())
            continue;
        if (list->viewport() == &painted)
            return true;
        anyList = true;
    }
    return !anyList;
}

void TReadyAnnouncement::announce(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool TReadyAnnouncement::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget->isWindow() && widget->isModal()) {
        // Said as it is shown: keys already waiting may answer the box
        // before a later call would run.
        announce("box-ready");
    } else if (!m_windowAnnounced && event->type() == QEvent::Paint) {
        auto* mainWindow = qobject_cast<TMainForm*>(widget->window());
        if (mainWindow && CompletesStart(*mainWindow, *widget)) {
            m_windowAnnounced = true;
            // After the paint, from the window's own event loop.
            QTimer::singleShot(0, mainWindow, [] { announce("window-ready"); });
        }
    }
    return false;
}

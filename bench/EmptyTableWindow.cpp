// The floor of a window start: a Qt process that shows a main window with a
// table of rows, prints how long it took from QApplication's construction
// to the table's first paint with rows ("measure-start-ms: N", as the
// program does with WXEXPRESS_MEASURE_START=1) and closes. No database.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject
{
public:
    FirstPaint(QTableView* view, QElapsedTimer* timer) : m_view(view), m_timer(timer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done || event->type() != QEvent::Paint || watched != m_view->viewport())
            return false;
        m_done = true;
        QTimer::singleShot(0, m_view->window(), [this] {
            std::printf("measure-start-ms: %.1f\n", static_cast<double>(m_timer->nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            m_view->window()->close();
        });
        return false;
    }

private:
    QTableView* m_view;
    QElapsedTimer* m_timer;
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    QMainWindow window;
    auto* view = new QTableView(&window);
    auto* model = new QStandardItemModel(40, 7, view);
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("单元格 %1-%2").arg(r).arg(c)));
    view->setModel(model);
    window.setCentralWidget(view);
    FirstPaint watcher(view, &timer);
    view->viewport()->installEventFilter(&watcher);
    window.resize(1000, 700);
    window.show();
    return app.exec();
}

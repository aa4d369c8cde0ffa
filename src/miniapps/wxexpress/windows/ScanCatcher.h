#pragma once

#include "miniapps/wxexpress/logic/ScanDetector.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Catches a scan typed anywhere in one window while no input there takes
// text: the list, the period tree, a toolbar button, the help pane. The
// characters of a scan go to it, never to a view's type-ahead; its closing
// Enter hands the number on. Keys typed into a line edit, a text edit or an
// editable box stay there, and so does everything while a dialog is up.
class TScanCatcher : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QString& scanned)>;

    // Watches the window of `scope` while `scope` is visible. The handler
    // runs after the Enter has been handled, not from inside it.
    TScanCatcher(QWidget* scope, Handler onScan, int maxGapMs = TScanDetector::MaxGapFromOptions());
    ~TScanCatcher() override;

    // Whether keys for `focus` are the catcher's: a widget of the watched
    // window that does not take typed text.
    bool Watches(const QWidget* focus) const;
    static bool TakesText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_scope;
    Handler m_onScan;
    TScanDetector m_detector;
};

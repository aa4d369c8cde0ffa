#include "ScanCatcher.h"

#include "ui/KeyBuffer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

TScanCatcher::TScanCatcher(QWidget* scope, Handler onScan, int maxGapMs)
    : QObject(scope), m_scope(scope), m_onScan(std::move(onScan)), m_detector(maxGapMs)
{
    qApp->installEventFilter(this);
}

TScanCatcher::~TScanCatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TScanCatcher::TakesText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool TScanCatcher::Watches(const QWidget* focus) const
{
    if (!m_scope || !m_scope->isVisible() || !focus || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    if (focus->window() != m_scope->window())
        return false;
    // The viewport of a text view hands its keys to the view.
    for (const QWidget* w = focus; w && w != focus->window(); w = w->parentWidget()) {
        if (TakesText(w))
            return false;
    }
    return true;
}

bool TScanCatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_detector.Reset();
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // A key goes to the window first and then to its focus widget; it is
    // looked at once, at the focus widget.
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!Watches(focus)) {
        m_detector.Reset();
        return false;
    }
    const int modifiers = static_cast<int>(key->modifiers());
    const TScanDetector::KeyKind kind = TScanDetector::Classify(key->key(), key->text(), modifiers);
    const std::optional<QString> scanned = m_detector.FeedPress(key->key(), key->text(), modifiers, key->timestamp());
    if (scanned) {
        // What is typed next (the receiver) belongs to the dialog the scan
        // opens: kept from this key on, not eaten as the start of a scan.
        TKeyBuffer::Global().HoldForNext();
        QTimer::singleShot(0, this, [this, number = *scanned] {
            if (m_onScan)
                m_onScan(number);
        });
        return true;
    }
    // Typed characters are a scan's or nobody's: a view's type-ahead would
    // move the selection under the user.
    return kind == TScanDetector::KeyKind::Text;
}

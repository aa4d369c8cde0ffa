/*
 * Fits a row of buttons into the width its bar has, hiding those that do not fit and offering them
 * in a menu. An event filter on the bar calls Fit() when the width or the buttons change; Fit()
 * decides which buttons are hidden and remembers them in m_overflowed. That set tells buttons
 * hidden for lack of room from those hidden on purpose, and the menu is built from it each time it
 * opens.
 */
#include "ToolBarOverflow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

TToolBarOverflow::TToolBarOverflow(QFrame* bar, QHBoxLayout* layout) : QObject(bar), m_bar(bar), m_layout(layout)
{
    m_more = new QToolButton(bar);
    m_more->setObjectName(QStringLiteral("btnToolBarMore"));
    m_more->setText(QStringLiteral("»"));
    m_more->setToolTip(QStringLiteral("更多"));
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("popToolBarMore"));
    m_more->setMenu(m_menu);
    m_more->hide();
    layout->addWidget(m_more);
    connect(m_menu, &QMenu::aboutToShow, this, &TToolBarOverflow::fillMenu);
    // The strip takes the width it is given; the buttons adapt to it.
    QSizePolicy policy = bar->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    bar->setSizePolicy(policy);
    bar->installEventFilter(this);
}

QList<QAbstractButton*> TToolBarOverflow::wantedButtons() const
{
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < m_layout->count(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(m_layout->itemAt(i)->widget());
        // isVisibleTo() ignores whether the bar itself is on screen, so this also works before the
        // window is shown. A button hidden by Fit() counts through m_overflowed; without that it
        // could never come back.
        if (button && button != m_more && (button->isVisibleTo(m_bar) || m_overflowed.contains(button)))
            buttons << button;
    }
    return buttons;
}

QList<QAbstractButton*> TToolBarOverflow::Overflowed() const
{
    QList<QAbstractButton*> overflowed;
    for (QAbstractButton* button : wantedButtons()) {
        if (m_overflowed.contains(button))
            overflowed << button;
    }
    return overflowed;
}

void TToolBarOverflow::Forget(QAbstractButton* button)
{
    m_overflowed.remove(button);
}

void TToolBarOverflow::Fit()
{
    // Turns away a call that arrives while the loop below is showing and hiding buttons.
    if (m_fitting)
        return;
    m_fitting = true;
    const QList<QAbstractButton*> buttons = wantedButtons();
    const QMargins margins = m_layout->contentsMargins();
    const int room = m_bar->contentsRect().width() - margins.left() - margins.right();
    int needed = 0;
    for (QAbstractButton* button : buttons)
        needed += button->sizeHint().width() + m_layout->spacing();
    // With three buttons of 90, a spacing of 10 and a room of 280, needed is 300, so not all fit.
    // If the menu button takes 30, 250 remain: two buttons use 200 and the third would reach 300,
    // so it overflows.
    const bool allFit = needed <= room;
    const int roomBeforeMore = room - m_more->sizeHint().width();
    int used = 0;
    bool full = false;
    for (QAbstractButton* button : buttons) {
        const int width = button->sizeHint().width() + m_layout->spacing();
        // Once one button overflows, all after it do too, even a narrower one that would fit,
        // which keeps the strip's order.
        full = full || (!allFit && used + width > roomBeforeMore);
        if (full) {
            m_overflowed.insert(button);
            button->hide();
        } else {
            m_overflowed.remove(button);
            used += width;
            button->show();
        }
    }
    m_more->setVisible(!allFit && !m_overflowed.isEmpty());
    m_fitting = false;
}

void TToolBarOverflow::fillMenu()
{
    // Rebuilt at each opening, so texts, icons and enabled states match the buttons at that
    // moment.
    m_menu->clear();
    for (QAbstractButton* button : Overflowed()) {
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->menu()) {
            QMenu* sub = m_menu->addMenu(tool->text());
            // The submenu shares the button's own actions, so choosing one here triggers the same
            // action.
            sub->addActions(tool->menu()->actions());
            continue;
        }
        QAction* item = m_menu->addAction(button->icon(), button->text());
        item->setToolTip(button->toolTip());
        item->setEnabled(button->isEnabled());
        connect(item, &QAction::triggered, button, &QAbstractButton::click);
    }
}

bool TToolBarOverflow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            Fit();
        else if (event->type() == QEvent::LayoutRequest && !m_fitting)
            // A button shown, hidden or renamed by its frame.
            QTimer::singleShot(0, this, &TToolBarOverflow::Fit);
    }
    return QObject::eventFilter(watched, event);
}

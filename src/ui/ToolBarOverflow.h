#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QMenu;
class QToolButton;

// A toolbar strip that never pushes its window wider than the screen: the
// buttons that do not fit go, from the right, into the menu of a "»" button
// at its end, and come back when there is room again. The strip itself asks
// for no width of its own, so its window can be made as narrow as allowed.
class TToolBarOverflow : public QObject
{
    Q_OBJECT

public:
    TToolBarOverflow(QFrame* bar, QHBoxLayout* layout);

    // The "»" button; hidden while every button fits.
    QToolButton* MoreButton() const { return m_more; }
    // The buttons now in the "»" menu, in the strip's order.
    QList<QAbstractButton*> Overflowed() const;
    // A button hidden on purpose stays hidden when room comes.
    void Forget(QAbstractButton* button);
    // Lays the strip out for its current width.
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The strip's buttons in their order that are meant to show.
    QList<QAbstractButton*> wantedButtons() const;
    void fillMenu();

    QFrame* m_bar;
    QHBoxLayout* m_layout;
    QToolButton* m_more;
    QMenu* m_menu;
    QSet<QAbstractButton*> m_overflowed;
    bool m_fitting = false;
};

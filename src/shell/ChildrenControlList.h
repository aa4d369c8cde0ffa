#pragma once

#include <QList>
#include <QString>

class QWidget;

// A list of controls gathered from a container.
class TChildrenControlList : public QList<QWidget*>
{
public:
    // Every control of the container of that class (all without a class
    // name), descending into each child depth first in child order.
    void GetAllChildControls(QWidget* container, const char* className = nullptr);
    // The same without descending.
    void GetChildControls(QWidget* container, const char* className = nullptr);
    bool IsExistControlByClassName(const char* className) const;
    template <class T> bool IsExistControlByClass() const
    {
        for (QWidget* w : *this) {
            if (qobject_cast<T*>(w))
                return true;
        }
        return false;
    }
    // Focusable controls in focus-chain order, the rest after them.
    void Sort_ByTabOrder();
    void Sort_ByPositionTop();
};

/*
 * Gathers the child widgets of a container into the list itself and then orders them by focus
 * chain or by vertical position. The gathering methods append, so calls for several containers add
 * up, and gathering the same container twice lists its controls twice.
 */
#include "ChildrenControlList.h"

#include <QHash>
#include <QWidget>

namespace {

bool isOfClass(const QWidget* w, const char* className)
{
    // inherits() also matches classes derived from the named one; a null name lets every widget
    // through.
    return !className || w->inherits(className);
}

// A parent is appended before its own children. Children are searched even when the parent's class
// does not match, while objects that are not widgets are skipped.
void collect(QWidget* container, const char* className, bool descend, QList<QWidget*>& out)
{
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (isOfClass(w, className))
            out.append(w);
        if (descend)
            collect(w, className, descend, out);
    }
}

} // namespace

void TChildrenControlList::GetAllChildControls(QWidget* container, const char* className)
{
    if (container)
        collect(container, className, true, *this);
}

void TChildrenControlList::GetChildControls(QWidget* container, const char* className)
{
    if (container)
        collect(container, className, false, *this);
}

bool TChildrenControlList::IsExistControlByClassName(const char* className) const
{
    for (QWidget* w : *this) {
        if (w->inherits(className))
            return true;
    }
    return false;
}

void TChildrenControlList::Sort_ByTabOrder()
{
    if (isEmpty())
        return;
    // The position of each control in its window's focus chain.
    QHash<QWidget*, int> order;
    QWidget* start = first()->window();
    QWidget* w = start;
    int n = 0;
    // The focus chain is a ring, so the walk ends when it is back at the window it started from.
    do {
        order.insert(w, n++);
        w = w->nextInFocusChain();
    } while (w && w != start);
    // Controls that take Tab focus come first, then chain position decides. A control outside this
    // window's chain gets n, one past the last position, and so sorts behind the others of its
    // group; stable sorting keeps ties in gathered order.
    std::stable_sort(begin(), end(), [&](QWidget* a, QWidget* b) {
        const bool fa = a->focusPolicy() & Qt::TabFocus;
        const bool fb = b->focusPolicy() & Qt::TabFocus;
        if (fa != fb)
            return fa;
        return order.value(a, n) < order.value(b, n);
    });
}

void TChildrenControlList::Sort_ByPositionTop()
{
    // y() is relative to each control's own parent, so the order is meaningful among siblings.
    std::stable_sort(begin(), end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
}

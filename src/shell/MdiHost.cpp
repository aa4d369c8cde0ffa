/*
 * Finds, creates and closes the module windows in one QMdiArea. Each form is created through the
 * registry by class name, wrapped in a sub-window and tagged with that name in a property. A later
 * request searches for the tag first, so it brings the existing window forward instead of making
 * another. SetMdiArea must have run before; without an area the calls do nothing or return null.
 */
#include "MdiHost.h"

#include "core/App.h"
#include "shell/FormRegistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

QPointer<QMdiArea>& mdiArea()
{
    // The guarded pointer turns null when the area is destroyed, so calls made after that take the
    // null path.
    static QPointer<QMdiArea> area;
    return area;
}

// The registry name a module window was made from.
const char* const kFormClassProperty = "wxFormClass";

} // namespace

void TMdiHost::SetMdiArea(QMdiArea* area)
{
    mdiArea() = area;
}

QMdiArea* TMdiHost::MdiArea()
{
    return mdiArea();
}

QWidget* TMdiHost::FindMdiChildForm(const QString& formClass)
{
    QMdiArea* area = mdiArea();
    if (!area)
        return nullptr;
    // Stacking order: the last is the front-most.
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* form = (*it)->widget();
        if (form && form->property(kFormClassProperty).toString() == formClass)
            return form;
    }
    return nullptr;
}

QWidget* TMdiHost::ShowMdiChildForm(const QString& formClass)
{
    QMdiArea* area = mdiArea();
    if (!area)
        return nullptr;
    // Updates are off while the window is added and maximised, which avoids showing the steps
    // between. There is no return before they are switched on again, even when nothing could be
    // created; an early one would leave the area frozen.
    area->setUpdatesEnabled(false);
    QWidget* form = FindMdiChildForm(formClass);
    QMdiSubWindow* sub = nullptr;
    if (form) {
        // addSubWindow() made the sub-window the form's parent, so the way back is through
        // parentWidget().
        sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    } else if (auto created = TFormRegistry::Create(formClass, nullptr)) {
        // The form has no parent yet; ownership passes from the smart pointer to the sub-window
        // below.
        form = created.release();
        form->setProperty(kFormClassProperty, formClass);
        form->setAttribute(Qt::WA_DeleteOnClose);
        sub = area->addSubWindow(form, Qt::FramelessWindowHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (sub) {
        sub->setWindowTitle(QString());
        sub->showMaximized();
        area->setActiveSubWindow(sub);
        sub->raise();
        if (TApp* app = TApp::Global())
            app->LastModuleForm = form;
    }
    area->setUpdatesEnabled(true);
    area->update();
    return form;
}

void TMdiHost::CloseActiveMdiChild()
{
    if (QMdiArea* area = mdiArea()) {
        if (QMdiSubWindow* sub = area->currentSubWindow())
            sub->close();
    }
}

void TMdiHost::CloseAll()
{
    QMdiArea* area = mdiArea();
    if (!area)
        return;
    area->setUpdatesEnabled(false);
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        // If closing already destroys the window, this pointer becomes null and the delete does
        // nothing. A window that refuses to close is deleted all the same.
        QPointer<QMdiSubWindow> sub = *it;
        sub->close();
        // close() only schedules the deletion, which would come after the
        // main window has written the options and freed what the module
        // windows use: they are freed here and now instead.
        delete sub.data();
    }
    area->setUpdatesEnabled(true);
}

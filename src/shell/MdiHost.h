#pragma once

#include <QString>

class QMdiArea;
class QWidget;

// Shows module windows inside the main window's multi-document area.
class TMdiHost
{
public:
    static void SetMdiArea(QMdiArea* area);
    static QMdiArea* MdiArea();

    // The module window of that registered class: the front-most existing
    // one, or a new one; shown maximised and in front. None when there is no
    // main window or the class is not registered.
    static QWidget* ShowMdiChildForm(const QString& formClass);
    // The front-most module window of that class, or none.
    static QWidget* FindMdiChildForm(const QString& formClass);
    // Closes the front-most module window.
    static void CloseActiveMdiChild();
    // Closes and frees every module window, from the last to the first; all
    // are gone when it returns (their grids have saved their layouts).
    static void CloseAll();
};

/*
 * Holds one process-wide pointer to the main window's parts, which is only stored here and not
 * owned, and shows or hides the left panel through it.
 */
#include "MainFormInstance.h"

#include <QSplitter>
#include <QWidget>

namespace {

TMainFormInstance*& globalInstance()
{
    static TMainFormInstance* instance = nullptr;
    return instance;
}

} // namespace

bool TMainFormInstance::LeftPanelVisible() const
{
    // isHidden() reports an explicit hide only, so the panel counts as visible even while its
    // window is not yet shown.
    return LayoutLeft && !LayoutLeft->isHidden();
}

void TMainFormInstance::SetLeftPanelVisible(bool visible)
{
    if (!LayoutLeft)
        return;
    LayoutLeft->setVisible(visible);
    if (SplitterLeft) {
        // The splitter's handle only shows with the panel.
        SplitterLeft->handle(1)->setVisible(visible);
        if (visible) {
            QList<int> sizes = SplitterLeft->sizes();
            if (sizes.size() == 2) {
                const int total = sizes.at(0) + sizes.at(1);
                // A total of 1000 becomes 200 and 800; below 200 the second part stops at 0
                // instead of going negative.
                SplitterLeft->setSizes({200, std::max(0, total - 200)});
            }
        }
    }
}

TMainFormInstance* TMainFormInstance::Global()
{
    return globalInstance();
}

void TMainFormInstance::SetGlobal(TMainFormInstance* instance)
{
    globalInstance() = instance;
}

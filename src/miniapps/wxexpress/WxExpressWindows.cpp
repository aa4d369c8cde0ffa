/*
 * Hooks this mini app's windows into the program: it installs the help pane, registers a factory
 * that builds the main form by name, and sets the menu callbacks for importing data and showing
 * the receiver queue.
 */
#include "WxExpressWindows.h"

#include "app/DmMainMenu.h"
#include "app/FormRegistry.h"
#include "miniapps/wxexpress/DlgImportData.h"
#include "miniapps/wxexpress/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/WxExpressHelpPane.h"
#include "miniapps/wxexpress/WxExpressMainForm.h"

void TWxExpressWindows::Register()
{
    TWxExpressHelpPane::Install();
    TFormRegistry::Register(QStringLiteral("TWxExpressMainForm"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TWxExpressMainForm>(parent);
    });
    TDmMainMenu::ImportData = [](QWidget* owner) {
        const int lastNew = TDlgImportData_UI::Show(owner);
        // Without a new sending there is nothing to locate, and without an owner no window to
        // search for grids.
        if (lastNew <= 0 || !owner)
            return;
        // The lists show the imported sendings that fall in their period.
        for (TFrameWxExpressTrackGrid* grid : owner->window()->findChildren<TFrameWxExpressTrackGrid*>())
            grid->RefreshAllRecords_LocateNew(lastNew);
    };
    TDmMainMenu::ShowReceiverQueue = [](QWidget* owner) { TDlgReceiverQueue_UI::Show(owner); };
}

/*
 * Hands the shell callbacks to run later: a factory that builds the module window on request, and
 * two menu commands, of which the import one also refreshes the track lists once its dialog
 * returns.
 */
#include "WxExpressWindows.h"

#include "shell/FormRegistry.h"
#include "shell/MiniAppCommands.h"
#include "miniapps/wxexpress/windows/DlgImportData.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"

void TWxExpressWindows::Register()
{
    TFormRegistry::Register(QStringLiteral("TWxExpressMainForm"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TWxExpressMainForm>(parent);
    });
    TMiniAppCommands::Register(TMiniAppCommands::ImportData, [](QWidget* owner) {
        const int lastNew = TDlgImportData_UI::Show(owner);
        // Zero or less, or no owner, leaves the lists alone. Searching from the top-level window
        // reaches grids that are not below the owner itself.
        if (lastNew <= 0 || !owner)
            return;
        // The lists show the imported sendings that fall in their period.
        for (TFrameWxExpressTrackGrid* grid : owner->window()->findChildren<TFrameWxExpressTrackGrid*>())
            grid->RefreshAllRecords_LocateNew(lastNew);
    });
    TMiniAppCommands::Register(TMiniAppCommands::ShowReceiverQueue,
                               [](QWidget* owner) { TDlgReceiverQueue_UI::Show(owner); });
}

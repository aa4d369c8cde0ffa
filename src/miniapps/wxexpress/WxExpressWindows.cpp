#include "WxExpressWindows.h"

#include "app/FormRegistry.h"
#include "miniapps/wxexpress/WxExpressHelpPane.h"
#include "miniapps/wxexpress/WxExpressMainForm.h"

void TWxExpressWindows::Register()
{
    TWxExpressHelpPane::Install();
    TFormRegistry::Register(QStringLiteral("TWxExpressMainForm"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TWxExpressMainForm>(parent);
    });
}

#include "WxExpressWindows.h"

#include "app/FormRegistry.h"
#include "miniapps/wxexpress/WxExpressMainForm.h"

void TWxExpressWindows::Register()
{
    TFormRegistry::Register(QStringLiteral("TWxExpressMainForm"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TWxExpressMainForm>(parent);
    });
}

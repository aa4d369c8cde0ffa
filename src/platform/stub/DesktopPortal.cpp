#include "platform/Platform.h"

namespace wx::platform {

// Qt's own choice of file dialogs stays.
QString desktopFileDialogTheme(const std::function<QString(const char*)>&, const std::function<bool(const QString&)>&,
                               const QString&)
{
    return {};
}

void chooseDesktopFileDialogs() {}

} // namespace wx::platform

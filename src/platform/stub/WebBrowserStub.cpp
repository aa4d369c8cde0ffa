/*
 * Reports that there is no Internet Explorer and refuses both emulation changes, touching nothing.
 */
#include "platform/WebBrowser.h"

namespace wx::platform {

bool hasInternetExplorer()
{
    return false;
}

bool setBrowserEmulation(const QString&, int)
{
    return false;
}

bool clearBrowserEmulation(const QString&)
{
    return false;
}

} // namespace wx::platform

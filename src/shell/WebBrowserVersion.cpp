/*
 * Passes an executable's name and an emulation level to the platform layer, which does the writing
 * and removing.
 */
#include "WebBrowserVersion.h"

#include "platform/WebBrowser.h"
#include "ui/Procedure.h"

bool TxWebBrowserVersion::IsPath(const QString& exeFileName)
{
    // Both separators are tested on every platform, so "C:\app\a.exe" and "app/a.exe" count as
    // paths while "a.exe" does not.
    return exeFileName.contains(QLatin1Char('\\')) || exeFileName.contains(QLatin1Char('/'));
}

bool TxWebBrowserVersion::SetWebBrowserVersion(const QString& exeFileName, int version)
{
    return wx::platform::setBrowserEmulation(exeFileName, version);
}

bool TxWebBrowserVersion::SetWebBrowserVersion_11(const QString& exeFileName)
{
    if (IsPath(exeFileName))
        TProcedure::MsgBox(nullptr, QStringLiteral("参数错误，只传入exe文件名，不要传入路径！"),
                           QStringLiteral("SetWebBrowserVersion"), TProcedure::MB_ICONERROR);
    return SetWebBrowserVersion(exeFileName, 11000);
}

bool TxWebBrowserVersion::ClearWebBrowserVersion(const QString& exeFileName)
{
    return wx::platform::clearBrowserEmulation(exeFileName);
}

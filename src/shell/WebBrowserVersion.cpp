#include "WebBrowserVersion.h"

#include "ui/Procedure.h"

#ifdef Q_OS_WIN
#include <QSettings>

namespace {

const char kKey[] = "\\SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";

bool writeUnder(const QString& hive, const QString& name, int version)
{
    QSettings key(hive + QLatin1String(kKey), QSettings::NativeFormat);
    key.setValue(name, version);
    key.sync();
    return key.status() == QSettings::NoError;
}

} // namespace
#endif

bool TxWebBrowserVersion::IsPath(const QString& exeFileName)
{
    return exeFileName.contains(QLatin1Char('\\')) || exeFileName.contains(QLatin1Char('/'));
}

bool TxWebBrowserVersion::SetWebBrowserVersion(const QString& exeFileName, int version)
{
#ifdef Q_OS_WIN
    const bool user = writeUnder(QStringLiteral("HKEY_CURRENT_USER"), exeFileName, version);
    // The machine-wide key needs administrator rights; without them the
    // user's value applies.
    writeUnder(QStringLiteral("HKEY_LOCAL_MACHINE"), exeFileName, version);
    return user;
#else
    Q_UNUSED(exeFileName);
    Q_UNUSED(version);
    return false;
#endif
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
#ifdef Q_OS_WIN
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE") + QLatin1String(kKey), QSettings::NativeFormat);
    key.remove(exeFileName);
    key.sync();
    return key.status() == QSettings::NoError;
#else
    Q_UNUSED(exeFileName);
    return false;
#endif
}

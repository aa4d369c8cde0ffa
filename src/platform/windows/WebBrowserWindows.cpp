/*
 * Writes and removes one registry value per program file name through QSettings, under a fixed key
 * path appended to the name of a hive.
 */
#include "platform/WebBrowser.h"

#include <QSettings>

namespace wx::platform {

namespace {

const char kKey[] = "\\SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";

bool writeUnder(const QString& hive, const QString& name, int version)
{
    QSettings key(hive + QLatin1String(kKey), QSettings::NativeFormat);
    key.setValue(name, version);
    // setValue reports nothing by itself; sync writes the value out now, so that status can tell
    // of a refused write.
    key.sync();
    return key.status() == QSettings::NoError;
}

} // namespace

bool hasInternetExplorer()
{
    return true;
}

bool setBrowserEmulation(const QString& exeFileName, int version)
{
    const bool user = writeUnder(QStringLiteral("HKEY_CURRENT_USER"), exeFileName, version);
    // The machine-wide key needs administrator rights; without them the
    // user's value applies.
    writeUnder(QStringLiteral("HKEY_LOCAL_MACHINE"), exeFileName, version);
    // The result tells of the user's write alone; that of the machine-wide write is dropped.
    return user;
}

bool clearBrowserEmulation(const QString& exeFileName)
{
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE") + QLatin1String(kKey), QSettings::NativeFormat);
    key.remove(exeFileName);
    key.sync();
    return key.status() == QSettings::NoError;
}

} // namespace wx::platform

/*
 * Makes Qt use the desktop portal's file dialogs by setting QT_QPA_PLATFORMTHEME, but only when
 * the session looks able to serve them. The decision gets its environment, file test and plugin
 * folder as arguments, so it reads nothing from the machine itself; chooseDesktopFileDialogs
 * passes in the real ones. Qt reads the variable while it creates the GUI application, so the call
 * has to come before that.
 */
#include "platform/Platform.h"

#include <QFileInfo>
#include <QLibraryInfo>

namespace wx::platform {

namespace {

const QString kPortalTheme = QStringLiteral("xdgdesktopportal");
const QString kPortalService = QStringLiteral("dbus-1/services/org.freedesktop.portal.Desktop.service");

// The folders the session bus looks in for services it can start.
QStringList dataFolders(const std::function<QString(const char*)>& env)
{
    QStringList folders;
    QString home = env("XDG_DATA_HOME");
    // With HOME=/home/a and XDG_DATA_HOME unset this gives /home/a/.local/share; with neither set,
    // only the system folders are searched.
    if (home.isEmpty() && !env("HOME").isEmpty())
        home = env("HOME") + QStringLiteral("/.local/share");
    if (!home.isEmpty())
        folders << home;
    QString system = env("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are dropped because one would make the caller test a path starting at the file
    // system's root.
    folders << system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders;
}

} // namespace

QString desktopFileDialogTheme(const std::function<QString(const char*)>& env,
                               const std::function<bool(const QString&)>& exists, const QString& pluginsFolder)
{
    // A theme the user has already chosen wins.
    if (!env("QT_QPA_PLATFORMTHEME").isEmpty())
        return {};
    // Without a session bus nothing answers, and a dialog would fall back to
    // Qt's own after a wait.
    if (env("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return {};
    if (!exists(pluginsFolder + QStringLiteral("/platformthemes/libqxdgdesktopportal.so")))
        return {};
    for (const QString& folder : dataFolders(env)) {
        if (exists(folder + QLatin1Char('/') + kPortalService))
            return kPortalTheme;
    }
    return {};
}

void chooseDesktopFileDialogs()
{
    const QString theme = desktopFileDialogTheme([](const char* name) { return qEnvironmentVariable(name); },
                                                 [](const QString& path) { return QFileInfo::exists(path); },
                                                 QLibraryInfo::path(QLibraryInfo::PluginsPath));
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme.toUtf8());
}

} // namespace wx::platform

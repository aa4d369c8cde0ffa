/*
 * Checks in which desktop sessions the portal file dialog theme is chosen. Each case is a table
 * row of environment variables and existing files; desktopFileDialogTheme sees both only through
 * two callbacks, so the machine running the test has no influence.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

const QString kPlugins = QStringLiteral("/qt/plugins");
const QString kPlugin = QStringLiteral("/qt/plugins/platformthemes/libqxdgdesktopportal.so");
const QString kService = QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service");

// An empty expected value means that no theme is chosen.
struct PortalCase
{
    const char* name;
    QHash<QString, QString> env;
    QSet<QString> files;
    QString expected;
};

QHash<QString, QString> session(QHash<QString, QString> more = {})
{
    // Inserted after the case's own variables, so these two values win over any given for the same
    // names.
    more.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/run/user/1000/bus"));
    more.insert(QStringLiteral("HOME"), QStringLiteral("/home/a"));
    return more;
}

} // namespace

TEST(DesktopPortal, ChoosesThePortalThemeOnlyWhereItCanWork)
{
    const QString portal = QStringLiteral("xdgdesktopportal");
    const QSet<QString> installed = {kPlugin, QStringLiteral("/usr/share") + kService};
    // In the last case the service lies in /usr/share while XDG_DATA_DIRS names only /opt/x/share,
    // so it must not be found.
    const std::vector<PortalCase> cases = {
        {"portal service and plugin installed", session(), installed, portal},
        {"the user's own theme is kept",
         session({{QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3")}}),
         installed,
         {}},
        {"no session bus", {{QStringLiteral("HOME"), QStringLiteral("/home/a")}}, installed, {}},
        {"no portal theme plugin", session(), {QStringLiteral("/usr/share") + kService}, {}},
        {"no portal service", session(), {kPlugin}, {}},
        {"service in the user's data folder",
         session(),
         {kPlugin, QStringLiteral("/home/a/.local/share") + kService},
         portal},
        {"service in a folder of XDG_DATA_DIRS",
         session({{QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/opt/x/share:/var/lib/flatpak/exports/share")}}),
         {kPlugin, QStringLiteral("/var/lib/flatpak/exports/share") + kService},
         portal},
        {"XDG_DATA_DIRS replaces the default folders",
         session({{QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/opt/x/share")}}),
         installed,
         {}},
    };
    for (const PortalCase& c : cases) {
        // An unset variable reads as an empty string, and a file exists only if its exact path is
        // in the set.
        const QString theme = wx::platform::desktopFileDialogTheme(
            [&c](const char* name) { return c.env.value(QString::fromLatin1(name)); },
            [&c](const QString& path) { return c.files.contains(path); }, kPlugins);
        EXPECT_EQ(theme, c.expected) << c.name;
    }
}

/*
 * Writes desktop launchers in two layers: the desktop variant settles the file name and folder,
 * then hands over to CreateLink, which gathers the icon and the launcher text and saves them. Both
 * the icon and the launcher go through QSaveFile, so a failed write leaves no half-written file
 * under the final name. A missing icon does not stop the link; it only leaves out the Icon line.
 */
#include "LinkFile.h"

#include "settings/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString TxLinkFile::LinkSuffix()
{
    return QStringLiteral(".desktop");
}

QString TxLinkFile::QuoteExecArgument(const QString& argument)
{
    // For example, a$b becomes "a\$b", quotes included; an empty argument becomes a pair of quotes
    // and so still counts as an argument.
    QString quoted;
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TxLinkFile::DesktopEntryText(const QString& targetFile, const QString& name, const QString& iconPath,
                                     const QStringList& arguments)
{
    // In a desktop entry's string values a backslash is itself escaped: the
    // Exec value's escapes are doubled once more.
    QStringList words{QuoteExecArgument(targetFile)};
    for (const QString& argument : arguments)
        words << QuoteExecArgument(argument);
    QString exec = words.join(QLatin1Char(' '));
    // Done once on the joined line, after the quoting: "a\$b" becomes "a\\$b" in the file. A
    // reader undoes this doubling first and the quoting second.
    exec.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    QStringList lines{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                      QStringLiteral("Version=1.0"), QStringLiteral("Name=") + name, QStringLiteral("Exec=") + exec,
                      QStringLiteral("Path=") + QFileInfo(targetFile).absolutePath(), QStringLiteral("Terminal=false"),
                      // As the installed launcher has them: the menu's place
                      // and the window it belongs to.
                      QStringLiteral("Comment[zh_CN]=扫描运单条码，填写收件人，复制到微信中完成寄件"),
                      QStringLiteral("Categories=Office;Utility;"), QStringLiteral("StartupWMClass=wxexpress")};
    if (!iconPath.isEmpty())
        lines << QStringLiteral("Icon=") + iconPath;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TxLinkFile::IconFileFor(const QString& targetFile)
{
    // The check is relative to the program's folder: a program in /usr/bin looks under /usr/share.
    // The result is then a theme name rather than a path, which an Icon line accepts as well.
    const QDir programDir = QFileInfo(targetFile).absoluteDir();
    // Installed by the package: the icon theme has the program's icon.
    if (QFileInfo::exists(programDir.filePath(QStringLiteral("../share/icons/hicolor/scalable/apps/wxexpress.svg"))))
        return QStringLiteral("wxexpress");
    // Not beside the program: its folder is the program's (a package's,
    // or one the user keeps clean), and may not be writable at all.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/icons/hicolor/64x64/apps");
    const QString path = QDir(folder).filePath(QStringLiteral("wxexpress.png"));
    // An icon file already there is used as it is, without comparing it with the resource.
    if (QFileInfo::exists(path))
        return path;
    const std::optional<QByteArray> icon = TResources::ReadBytes(QStringLiteral("App_Icon_PNG"));
    if (!icon || !QDir().mkpath(folder))
        return {};
    QSaveFile file(path);
    // The file takes its final name only in commit(), so a short write returns an empty path and
    // leaves nothing behind for the check above to find next time.
    if (file.open(QIODevice::WriteOnly) && file.write(*icon) == icon->size() && file.commit())
        return path;
    return {};
}

bool TxLinkFile::CreateLink(const QString& targetFile, const QString& linkPath, const QString& name,
                            const QStringList& arguments)
{
    const QFileInfo link(linkPath);
    if (!QDir().mkpath(link.absolutePath()))
        return false;
    // Only the last ending is dropped: "My.App.desktop" is shown as "My.App".
    const QString shown = name.isEmpty() ? link.completeBaseName() : name;
    const QByteArray text = DesktopEntryText(targetFile, shown, IconFileFor(targetFile), arguments).toUtf8();
    QSaveFile file(link.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return false;
    // Desktops start only launchers that may be executed.
    QFile written(link.absoluteFilePath());
    // Set after the commit, when the file exists under its final name. The execute bits are added
    // to the permissions it has, so the read and write bits stay.
    written.setPermissions(written.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

bool TxLinkFile::CreateLinkAtDesktop(const QString& targetFile, const QString& linkName, const QStringList& arguments)
{
    QString name = linkName;
    // "App" becomes "App.desktop", while "App.DESKTOP" stays as given; either way the shown name
    // passed below is "App".
    if (!name.endsWith(LinkSuffix(), Qt::CaseInsensitive))
        name += LinkSuffix();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        return false;
    return CreateLink(targetFile, QDir(desktop).filePath(name), QFileInfo(name).completeBaseName(), arguments);
}

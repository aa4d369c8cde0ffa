/*
 * Writes ".desktop" launcher files that start a program, at a given path or on the user's desktop.
 * CreateLinkAtDesktop settles the file name and folder and passes them to CreateLink, which finds
 * the icon, builds the entry text, saves it and marks it executable. A launcher that cannot be
 * written gives false, while a missing icon only leaves out the Icon line.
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
    QString quoted;
    for (QChar c : argument) {
        // These four stay special inside double quotes in an Exec value, so each gets a backslash:
        // a$b becomes "a\$b", quotes included.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TxLinkFile::DesktopEntryText(const QString& targetFile, const QString& name, const QString& iconPath)
{
    // In a desktop entry's string values a backslash is itself escaped: the
    // Exec value's escapes are doubled once more.
    QString exec = QuoteExecArgument(targetFile);
    // For /opt/a$b the quoted form "/opt/a\$b" is written to the file as "/opt/a\\$b".
    exec.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    QStringList lines{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                      QStringLiteral("Version=1.0"),     QStringLiteral("Name=") + name,
                      QStringLiteral("Exec=") + exec,    QStringLiteral("Path=") + QFileInfo(targetFile).absolutePath(),
                      QStringLiteral("Terminal=false")};
    if (!iconPath.isEmpty())
        lines << QStringLiteral("Icon=") + iconPath;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TxLinkFile::IconFileFor(const QString& targetFile)
{
    const QString path = QFileInfo(targetFile).absoluteDir().filePath(QStringLiteral("wxexpress.png"));
    // A picture already beside the program is used as it is, so the resource is written only when
    // the file is absent.
    if (QFileInfo::exists(path))
        return path;
    const std::optional<QByteArray> icon = TResources::ReadBytes(QStringLiteral("App_Icon_PNG"));
    if (!icon)
        return {};
    const QByteArray& bytes = *icon;
    QSaveFile file(path);
    // QSaveFile puts the file in place only on commit, so a short write leaves no broken picture
    // for the next call to find and accept.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

bool TxLinkFile::CreateLink(const QString& targetFile, const QString& linkPath, const QString& name)
{
    const QFileInfo link(linkPath);
    if (!QDir().mkpath(link.absolutePath()))
        return false;
    // Only the last suffix is dropped: "a.b.desktop" is shown as "a.b".
    const QString shown = name.isEmpty() ? link.completeBaseName() : name;
    const QByteArray text = DesktopEntryText(targetFile, shown, IconFileFor(targetFile)).toUtf8();
    QSaveFile file(link.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return false;
    // Desktops start only launchers that may be executed.
    QFile written(link.absoluteFilePath());
    written.setPermissions(written.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

bool TxLinkFile::CreateLinkAtDesktop(const QString& targetFile, const QString& linkName)
{
    QString name = linkName;
    // "Shop" becomes "Shop.desktop", while "Shop.DESKTOP" stays as given; the name shown is "Shop"
    // for both.
    if (!name.endsWith(LinkSuffix(), Qt::CaseInsensitive))
        name += LinkSuffix();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        return false;
    return CreateLink(targetFile, QDir(desktop).filePath(name), QFileInfo(name).completeBaseName());
}

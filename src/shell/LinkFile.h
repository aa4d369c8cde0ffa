#pragma once

#include <QString>
#include <QStringList>

// Desktop shortcuts. Here a shortcut is a freedesktop launcher (".desktop"
// file) that starts the executable in its own folder, with the arguments
// given (the program folder of this run), and the program's icon; a Windows
// build writes a shell link instead.
class TxLinkFile
{
public:
    // The launcher's file name ending: ".desktop" here.
    static QString LinkSuffix();
    // Places the link in the user's desktop folder, adding the suffix when
    // the name lacks it (any case). True when it was saved.
    static bool CreateLinkAtDesktop(const QString& targetFile, const QString& linkName,
                                    const QStringList& arguments = {});
    // Writes the link (its folder made when missing), replacing one that is
    // there. True when it was saved.
    static bool CreateLink(const QString& targetFile, const QString& linkPath, const QString& name = {},
                           const QStringList& arguments = {});
    // The launcher text for a target started with the arguments.
    static QString DesktopEntryText(const QString& targetFile, const QString& name, const QString& iconPath,
                                    const QStringList& arguments = {});
    // "Exec" quoting of the desktop entry format: the argument in double
    // quotes with ", `, $ and \ escaped.
    static QString QuoteExecArgument(const QString& argument);
    // The program's icon: the icon theme's when the package installed it,
    // else a file in the user's own icon folder (written from the resources
    // when missing; the program's folder is left as it is); empty when it
    // cannot be written.
    static QString IconFileFor(const QString& targetFile);
};

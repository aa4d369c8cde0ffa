#pragma once

#include <QString>

// Desktop shortcuts. Here a shortcut is a freedesktop launcher (".desktop"
// file) that starts the executable in its own folder with the program's
// icon; a Windows build writes a shell link instead.
class TxLinkFile
{
public:
    // The launcher's file name ending: ".desktop" here.
    static QString LinkSuffix();
    // Places the link in the user's desktop folder, adding the suffix when
    // the name lacks it (any case). True when it was saved.
    static bool CreateLinkAtDesktop(const QString& targetFile, const QString& linkName);
    // Writes the link (its folder made when missing), replacing one that is
    // there. True when it was saved.
    static bool CreateLink(const QString& targetFile, const QString& linkPath, const QString& name = {});
    // The launcher text for a target.
    static QString DesktopEntryText(const QString& targetFile, const QString& name, const QString& iconPath);
    // "Exec" quoting of the desktop entry format: the argument in double
    // quotes with ", `, $ and \ escaped.
    static QString QuoteExecArgument(const QString& argument);
    // The program's icon as a file beside the target (written from the
    // resources when missing); empty when it cannot be written.
    static QString IconFileFor(const QString& targetFile);
};

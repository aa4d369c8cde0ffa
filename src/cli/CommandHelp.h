#pragma once

#include <QString>
#include <QStringList>

// What the program says about its own command line: the usage of the
// program and of each command, the check of the window's options, and the
// line printed when the window cannot open for want of a display.
class TCommandHelp
{
public:
    // "-h" or "--help".
    static bool IsHelpOption(const QString& argument);
    // The usage of the whole program: the window and every command.
    static QString ProgramUsage();
    // The usage of one command; empty for a word that names none.
    static QString CommandUsage(const QString& command);
    // "wxexpress 1.0.8".
    static QString VersionLine(const QString& version);

    // The first argument of the window's arguments (after the program's
    // name) that is no option the window takes; empty when all are. The
    // window takes "--home DIR", "--home=DIR", Qt's own options and the
    // updater's "Name=Value" words.
    static QString UnknownWindowOption(const QStringList& arguments);
    // True when a window could be shown: a display, a Wayland display or a
    // platform chosen by QT_QPA_PLATFORM or "-platform".
    static bool HasDisplay(const QStringList& arguments);
    // The one line printed instead of an abort when there is no display.
    static QString NoDisplayLine();
};

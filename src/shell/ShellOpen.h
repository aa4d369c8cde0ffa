#pragma once

#include <QString>
#include <QStringList>

// The desktop's shell services: open an address or a folder, show a file in
// the file manager, start a desktop tool.
class TxShell
{
public:
    // The default browser (or the program the desktop chose) for an address.
    static bool OpenUrl(const QString& url);
    // The folder in the file manager.
    static bool OpenFolder(const QString& folder);
    // The file manager with the file selected (org.freedesktop.FileManager1
    // ShowItems over D-Bus); where no file manager answers, its folder.
    // A missing file: its nearest existing folder.
    static bool ShowInFileManager(const QString& path);
    // The folder itself when it exists, else the nearest existing folder
    // above it; empty when none on the path exists.
    static QString NearestExistingFolder(const QString& path);

    // The first program of the list found on PATH; empty when none is.
    static QString FindFirstProgram(const QStringList& candidates);
    // Starts a program detached, in the user's home folder; false when it
    // could not be started.
    static bool StartDetached(const QString& program, const QStringList& arguments = {});
};

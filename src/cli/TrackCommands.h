#pragma once

#include <QStringList>

// The commands on the program's database: add, list, show, export. Each
// opens the database in the program folder as the desktop window does.
class TTrackCommands
{
public:
    static int RunAdd(const QStringList& args);
    static int RunList(const QStringList& args);
    static int RunShow(const QStringList& args);
    static int RunExport(const QStringList& args);
};

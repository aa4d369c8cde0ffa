#pragma once

#include <QStringList>

// The report commands: the counts of a period ("stats") and the courier's
// handover list as a PDF file ("handover").
class TReportCommands
{
public:
    static int RunStats(const QStringList& args);
    static int RunHandover(const QStringList& args);
    // Commands that draw with fonts and need a GUI application (on the
    // offscreen platform).
    static bool NeedsPainting(const QString& command) { return command == QLatin1String("handover"); }
};

#pragma once

#include "cli/CommandOptions.h"
#include "settings/DateTimeRange.h"

#include <QStringList>

#include <memory>

class TAppDatabase;

// The commands on the program's database: add, list, show, export. Each
// opens the database in the program folder as the desktop window does.
class TTrackCommands
{
public:
    static int RunAdd(const QStringList& args);
    static int RunList(const QStringList& args);
    static int RunShow(const QStringList& args);
    static int RunExport(const QStringList& args);

    // What a command does when the program folder has no database file:
    // only commands that store sendings make one; the others would report
    // on an empty database made by a typo in --home.
    enum class IfMissing { Create, Refuse };

    // Opens the database of the program folder for a command. A database
    // that another command holds is tried again until --wait runs out; one
    // held by a window is busy at once, the message ending with
    // whileTheWindowRuns when given. A missing file is bad input with
    // IfMissing::Refuse.
    static std::unique_ptr<TAppDatabase> OpenDatabase(const TCommandOptions& options, IfMissing ifMissing,
                                                      const QString& whileTheWindowRuns = {});
    // The range of "--period P" or "--from D --to D" (today when neither).
    static TDateTimeRange PeriodRange(const TCommandOptions& options);
};

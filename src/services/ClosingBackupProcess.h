#pragma once

#include <QString>
#include <QStringList>

// The window's closing backup, made by a process of its own.
//
// Every copy is checked against the rows of the live database, counted
// through the engine that holds it; the pages read fill that engine's page
// cache of the database (up to 32 MB). Counted in the window, they would be
// added to the window's peak memory at every closing. So the window lets go
// of the database (Run's caller closes every connection of its process to
// it) and the program, started with Option, holds it alone, makes the
// copies exactly as TDatabaseBackupUtils::TryBackup_OnExit does and says how
// each went; the window shows the failures.
class TClosingBackupProcess
{
public:
    static inline const QString Option = QStringLiteral("--closing-backup");

    // The copies of TDatabaseBackupUtils::ClosingCopies of the database file,
    // made by the program (TDatabaseSnapshot::HelperProgram). As
    // TryBackup_OnExit: a failed copy adds the text of its failure box to
    // *failureTexts; true when all copied; *made: the copies' paths.
    static bool Run(const QString& fdbPath, QStringList* failureTexts = nullptr, QStringList* made = nullptr);

    // The process's work, args being the database file, then each copy's
    // drive and path. One line per copy on standard output, in order:
    // "made<TAB>PATH" or "failed<TAB>REASON" (percent-encoded UTF-8). 0 once
    // every copy was tried (each may have failed), 1 when the arguments are
    // wrong.
    static int Work(const QStringList& args);
};

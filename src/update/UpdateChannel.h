#pragma once

#include <QString>

// How this copy of the program gets its updates. Only a copy whose folder it
// may write replaces its own files; one the system installed is updated by
// the system's package manager, and a portable copy in a folder it cannot
// write is told so plainly instead of failing half-way through an update.
class TUpdateChannel
{
public:
    enum class Kind {
        SelfUpdate,      // a folder of its own that it can write
        PackageManager,  // a system folder, or a folder it cannot write without data beside it
        ReadOnlyPortable // a portable copy in a folder it cannot write
    };

    static Kind Decide(bool systemFolder, bool portable, bool writable);
    // The kind of the copy whose executable lies in exeDir.
    static Kind Of(const QString& exeDir);
    // Whether a file can be made in the folder now (tried, not guessed).
    static bool CanWriteIn(const QString& folder);

    // What the menu's update item says where the program does not update
    // itself; empty for SelfUpdate.
    static QString RefusalText(Kind kind, const QString& exeDir);
    static inline const QString Caption = QStringLiteral("软件升级");
};

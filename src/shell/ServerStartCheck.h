#pragma once

#include <QString>

class TDatabaseLocation;

// Before the window opens on a database server: whether the server answers,
// asked on a thread of its own and waited for no longer than a deadline, so
// that a server that stalls (a hung process, a dropped network) or refuses
// is told of in a box rather than by a window that never comes or vanishes.
// The box offers to work on kept sendings meanwhile (the connection is made
// in the background once the server answers) or to quit.
class TServerStartCheck
{
public:
    static constexpr int DeadlineMs = 10000;

    enum class Answer { Reached, WorkWithoutServer, Quit };
    // Asks the server; shows the box when it does not answer in time or
    // refuses. WorkWithoutServer also sets TAppDatabase to open without it.
    static Answer Run(const TDatabaseLocation& location, int deadlineMs = DeadlineMs);

    // The box's text: which server, why, and the choice.
    static QString UnreachableText(const QString& server, const QString& reason);
    static QString StalledReason(int deadlineMs);
    static inline const QString Caption = QStringLiteral("数据库服务器");
};

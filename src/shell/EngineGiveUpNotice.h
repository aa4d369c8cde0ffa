#pragma once

#include <QString>

// When the engine's watchdog gives up in the window's program, the user sees
// why instead of a window that just vanishes. The window's own thread is
// the one the engine holds, so the box comes from a new process of the
// program ("--engine-notice TEXT") that shows it and ends; the line on the
// error output stays.
class TEngineGiveUpNotice
{
public:
    static inline const QString Option = QStringLiteral("--engine-notice");

    // Installs the notice as the watchdog's give-up function.
    static void Install();
    // In the new process: shows the box; the exit code.
    static int ShowBox(const QString& message);
    // The box's text for the watchdog's message.
    static QString Text(const QString& message);
    static inline const QString Caption = QStringLiteral("数据库无响应");
};

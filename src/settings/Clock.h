#pragma once

#include <QDateTime>

// The time of day as the program sees it. Tests set it so that periods,
// timers and "today" do not depend on when they run.
class TClock
{
public:
    static QDateTime Now();
    static QDate Today() { return Now().date(); }
    static void SetFixed(const QDateTime& now);
    static void Reset();
};

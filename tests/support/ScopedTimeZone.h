#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Runs the process in another local time zone while it exists (TZ and
// tzset), and puts the previous one back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Daylight saving starts at midnight here on 2024-09-08: that day has no
// 00:00, it begins at 01:00.
inline constexpr const char* kZoneWithoutMidnight = "America/Santiago";

#include "settings/LocalHours.h"

#include <QByteArray>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The process's local zone for one test, put back after it.
class LocalZone
{
public:
    explicit LocalZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Every second-exact wall time of the days around the zone's changes, and
// one minute after every minute: the hours' times are QDateTime's own.
void expectSameAsQDateTime(const QList<QDate>& days)
{
    TLocalHours hours;
    for (const QDate& day : days) {
        for (int minute = 0; minute < 24 * 60; ++minute) {
            for (const int second : {0, 1, 30, 59}) {
                const QTime time(minute / 60, minute % 60, second);
                const QDateTime expected(day, time);
                const QDateTime got = hours.DateTime(day, time);
                const std::string at = (day.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString()).toStdString();
                ASSERT_EQ(got.isValid(), expected.isValid()) << at;
                if (!expected.isValid())
                    continue;
                EXPECT_EQ(got.date(), expected.date()) << at;
                EXPECT_EQ(got.time(), expected.time()) << at;
                EXPECT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << at;
                if (second == 0) {
                    const QDateTime later = got.addSecs(60);
                    const QDateTime expectedLater = expected.addSecs(60);
                    EXPECT_EQ(later.date(), expectedLater.date()) << at;
                    EXPECT_EQ(later.time(), expectedLater.time()) << at;
                }
            }
        }
    }
}

} // namespace

TEST(LocalHours, TimesAreQDateTimesOwnAcrossDaylightSavingChanges)
{
    struct Case
    {
        const char* zone;
        QList<QDate> days; // the changes' days and a day without one
    };
    const Case cases[] = {
        // An hour skipped at 02:00 in March, one repeated at 03:00 in October.
        {"Europe/Berlin", {QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 5, 6)}},
        // Half an hour skipped and repeated at 02:00.
        {"Australia/Lord_Howe", {QDate(2024, 4, 7), QDate(2024, 10, 6)}},
        // Midnight skipped: the day began at 01:00.
        {"America/Sao_Paulo", {QDate(2018, 11, 4), QDate(2018, 11, 3), QDate(2019, 2, 16)}},
        {"Asia/Shanghai", {QDate(2024, 5, 6)}},
    };
    for (const Case& c : cases) {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(c.zone)))
            continue;
        const LocalZone zone(c.zone);
        SCOPED_TRACE(c.zone);
        expectSameAsQDateTime(c.days);
    }
}

TEST(LocalHours, InvalidDatesAndTimesStayInvalid)
{
    TLocalHours hours;
    EXPECT_FALSE(hours.DateTime(QDate(2024, 2, 30), QTime(10, 0)).isValid());
    EXPECT_EQ(hours.DateTime(QDate(2024, 5, 6), QTime(25, 0)), QDateTime(QDate(2024, 5, 6), QTime(25, 0)));
}

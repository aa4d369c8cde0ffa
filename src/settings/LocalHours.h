#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

// Local date-times made through the UTC offset of their local hour, found
// once per hour. QDateTime's own local conversion asks the C library, which
// reads the zone file's status again on every call when TZ is unset, a cost
// that outweighs the rest of an imported row.
//
// An hour is kept only when its start and the next hour's start both exist,
// an hour apart, with the same offset: then every time in it exists with that
// offset, and so does one minute after any of its minutes. Every other hour
// (a daylight-saving change inside it or at its end) is converted by
// QDateTime each time, as before.
class TLocalHours
{
public:
    // The local date-time of the wall time, as QDateTime(date, time) gives
    // it: the same date, time and instant, valid when that one is. In a kept
    // hour it carries the hour's fixed offset from UTC, so that adding up to
    // a minute to one of the hour's minutes costs no conversion either.
    QDateTime DateTime(QDate date, QTime time);

private:
    struct Hour
    {
        bool kept = false;
        int offset = 0; // seconds ahead of UTC
    };
    Hour hourOf(QDate date, int hour);

    // Hours of many days are seldom in one file; past this many the cache
    // starts again, so that it stays small whatever the file holds.
    static constexpr int kMostHours = 4096;
    QHash<qint64, Hour> m_hours; // by julian day * 24 + hour
};

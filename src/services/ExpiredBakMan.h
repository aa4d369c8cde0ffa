#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// Thins out the day folders of backup roots. The newest AKeepCount day
// folders always stay; an older one goes when the next backup day follows
// within a week and the one after that within one further day, so that a
// long-unused program keeps its old copies and a daily one keeps about a
// week plus the sparse days before it.
class TExpiredBakMan
{
public:
    // Adds the expired day folders of one root (full paths) to
    // ExpiredDirections(). A root that is empty or no folder adds nothing.
    void ScanDir(const QString& ARootDir, int AKeepCount);
    // Deletes every folder found expired, with its contents; a folder that
    // cannot be deleted stays without a message. True when all went.
    bool DeleteExpiredDirs();

    const QStringList& ExpiredDirections() const { return FExpiredDirections; }

    // "2020年09月22日" as a date: positive whole numbers before "年", between
    // "年" and "月" and between "月" and "日", a month of at most 12, a day
    // below 32, together a real calendar day.
    static std::optional<QDate> ReadDayFolderName(const QString& name);
    // True when the name's first four characters are a year 1900 to 3000.
    static bool StartsWithYear(const QString& name);

private:
    QStringList FExpiredDirections;
};

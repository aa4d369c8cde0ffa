#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Thins out the day folders of backup roots. The newest AKeepCount day
// folders always stay; an older one goes when the next backup day follows
// within a week and the one after that within one further day, so that a
// long-unused program keeps its old copies and a daily one keeps about a
// week plus the sparse days before it.
//
// Folder names tell the date the clock showed, which may have been wrong: a
// clock set back files today's copy under an old day. So the copies named by
// Keep() and the newest copy of each kind (by the time it was written) stay
// whatever their folder's name says.
//
// Only what the backups made is removed: the copies' own files (the ".bak"
// names) directly in a day folder, then the folder once it is empty. Links
// are never followed and nothing outside a root's real (canonical) path is
// touched: a day folder that is a link to another disk is left alone.
class TExpiredBakMan
{
public:
    // Copies that must stay (the ones just made), by path.
    void Keep(const QStringList& files);
    // Adds the expired day folders of one root (full paths) to
    // ExpiredDirections(). A root that is empty or no folder adds nothing.
    void ScanDir(const QString& ARootDir, int AKeepCount);
    // Deletes the copies in every folder found expired, and the folder when
    // nothing else is left in it; what cannot be deleted stays without a
    // message. True when every copy went.
    bool DeleteExpiredDirs();

    const QStringList& ExpiredDirections() const { return FExpiredDirections; }

    // "2020年09月22日" as a date: positive whole numbers before "年", between
    // "年" and "月" and between "月" and "日", a month of at most 12, a day
    // below 32, together a real calendar day.
    static std::optional<QDate> ReadDayFolderName(const QString& name);
    // True when the name's first four characters are a year 1900 to 3000.
    static bool StartsWithYear(const QString& name);
    // The kind of a copy's file name, "08时00分00秒 定时备份.bak" (or
    // "… 定时备份(2).bak") giving "定时备份"; empty for any other name.
    static QString BackupKind(const QString& fileName);

private:
    QStringList FExpiredDirections;
    // Each expired folder's root, canonical, as found by the scan.
    QHash<QString, QString> FRootOf;
    // Canonical paths of the copies that stay.
    QSet<QString> FKept;
};

/*
 * Picks out backup day folders that later backups have made superfluous, then deletes them.
 * ScanDir filters and sorts one root's folder names, reads three neighbours at a time as dates and
 * appends the expired paths to a shared list. That list grows over several scans, so
 * DeleteExpiredDirs comes after the last of them.
 */
#include "ExpiredBakMan.h"

#include <QDir>

#include <algorithm>

namespace {

std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

bool TExpiredBakMan::StartsWithYear(const QString& name)
{
    if (name.size() < 4)
        return false;
    bool ok = false;
    const int year = name.left(4).toInt(&ok, 10);
    return ok && year >= 1900 && year <= 3000;
}

std::optional<QDate> TExpiredBakMan::ReadDayFolderName(const QString& name)
{
    const qsizetype yearMark = name.indexOf(QStringLiteral("年"));
    // Each mark is sought only behind the one before, so marks in the wrong order fail like
    // missing ones.
    const qsizetype monthMark = yearMark < 0 ? -1 : name.indexOf(QStringLiteral("月"), yearMark + 1);
    const qsizetype dayMark = monthMark < 0 ? -1 : name.indexOf(QStringLiteral("日"), monthMark + 1);
    if (dayMark < 0)
        return std::nullopt;
    const auto year = positiveNumber(name.left(yearMark));
    const auto month = positiveNumber(name.mid(yearMark + 1, monthMark - yearMark - 1));
    const auto day = positiveNumber(name.mid(monthMark + 1, dayMark - monthMark - 1));
    if (!year || !month || !day || *month > 12 || *day >= 32)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void TExpiredBakMan::ScanDir(const QString& ARootDir, int AKeepCount)
{
    if (ARootDir.isEmpty() || !QFileInfo(ARootDir).isDir())
        return;
    const QDir root(ARootDir);
    QStringList names;
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString name = entry.trimmed();
        if (StartsWithYear(name))
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const qsizetype n = names.size();
    // The last AKeepCount names are never tested: with 10 names and a count of 7, only indexes 0
    // to 2 are.
    for (qsizetype i = 0; i + AKeepCount < n; ++i) {
        const auto d0 = ReadDayFolderName(names.at(i));
        // Past the end value() gives an empty name, which reads as no date and so keeps the
        // folder.
        const auto d1 = ReadDayFolderName(names.value(i + 1));
        const auto d2 = ReadDayFolderName(names.value(i + 2));
        // Days 1, 7, 8 give gaps of 6 and 1, so day 1 goes; days 1, 8, 9 give 7, so it stays. An
        // unreadable name among the three also keeps the folder.
        if (d0 && d1 && d2 && d0->daysTo(*d1) < 7 && d1->daysTo(*d2) < 2)
            FExpiredDirections << root.filePath(names.at(i));
    }
}

bool TExpiredBakMan::DeleteExpiredDirs()
{
    bool all = true;
    // One failure does not stop the loop; the remaining folders are still tried.
    for (const QString& path : std::as_const(FExpiredDirections)) {
        if (!QDir(path).removeRecursively())
            all = false;
    }
    return all;
}

#include "ExpiredBakMan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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

bool isLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

// The real path of a folder reached without any link on its last step, or
// empty.
QString canonicalFolder(const QFileInfo& info)
{
    if (isLink(info) || !info.isDir())
        return {};
    return info.canonicalFilePath();
}

// The copies a day folder holds: regular files (no links) with a copy's name
// that really lie in that folder.
QFileInfoList copiesIn(const QString& canonicalDayFolder)
{
    QFileInfoList copies;
    const QDir day(canonicalDayFolder);
    for (const QFileInfo& entry : day.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isLink(entry) || !entry.isFile() || TExpiredBakMan::BackupKind(entry.fileName()).isEmpty())
            continue;
        if (QFileInfo(entry.canonicalFilePath()).absolutePath() != canonicalDayFolder)
            continue;
        copies << entry;
    }
    return copies;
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

QString TExpiredBakMan::BackupKind(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{2}时\\d{2}分\\d{2}秒 (.+?)(\\(\\d+\\))?\\.bak$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

void TExpiredBakMan::Keep(const QStringList& files)
{
    for (const QString& file : files) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty())
            FKept.insert(canonical);
    }
}

void TExpiredBakMan::ScanDir(const QString& ARootDir, int AKeepCount)
{
    if (ARootDir.isEmpty())
        return;
    // The root itself may lie behind a link (a drive mounted through one);
    // everything below it is measured against where it really is.
    const QString root = QFileInfo(ARootDir).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;

    struct Day
    {
        QString name;
        QString path;
        bool kept = false;
    };
    QList<Day> days;
    // The newest copy of each kind: its day's index and when it was written.
    // Copies written within the same millisecond go by their names.
    QHash<QString, QPair<qsizetype, QDateTime>> newest;
    const auto later = [&days](const QDateTime& written, const QString& name, const QPair<qsizetype, QDateTime>& than) {
        return written != than.second ? than.second < written
                                      : days.at(than.first).name.compare(name, Qt::CaseInsensitive) < 0;
    };
    for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString name = entry.fileName().trimmed();
        const QString path = canonicalFolder(entry);
        if (!StartsWithYear(name) || path.isEmpty() || QFileInfo(path).absolutePath() != root)
            continue;
        days << Day{name, path};
        for (const QFileInfo& copy : copiesIn(path)) {
            if (FKept.contains(copy.canonicalFilePath()))
                days.last().kept = true;
            const QString kind = BackupKind(copy.fileName());
            const QDateTime written = copy.lastModified();
            const auto found = newest.constFind(kind);
            if (found == newest.cend() || later(written, name, *found))
                newest.insert(kind, {days.size() - 1, written});
        }
    }
    for (const auto& [index, written] : std::as_const(newest))
        days[index].kept = true;

    std::sort(days.begin(), days.end(),
              [](const Day& a, const Day& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    const qsizetype n = days.size();
    for (qsizetype i = 0; i + AKeepCount < n; ++i) {
        const auto d0 = ReadDayFolderName(days.at(i).name);
        const auto d1 = ReadDayFolderName(days.value(i + 1).name);
        const auto d2 = ReadDayFolderName(days.value(i + 2).name);
        if (days.at(i).kept || !d0 || !d1 || !d2 || d0->daysTo(*d1) >= 7 || d1->daysTo(*d2) >= 2)
            continue;
        const QString path = QDir(ARootDir).filePath(QDir(root).relativeFilePath(days.at(i).path));
        FExpiredDirections << path;
        FRootOf.insert(path, root);
    }
}

bool TExpiredBakMan::DeleteExpiredDirs()
{
    bool all = true;
    for (const QString& path : std::as_const(FExpiredDirections)) {
        // Looked at again: the folder may have been swapped for a link since
        // the scan.
        const QString folder = canonicalFolder(QFileInfo(path));
        if (folder.isEmpty() || QFileInfo(folder).absolutePath() != FRootOf.value(path))
            continue;
        for (const QFileInfo& copy : copiesIn(folder)) {
            if (FKept.contains(copy.canonicalFilePath()))
                continue;
            if (!QFile::remove(copy.absoluteFilePath()))
                all = false;
        }
        // Only an empty folder goes: whatever else someone put there stays.
        QDir(FRootOf.value(path)).rmdir(QFileInfo(folder).fileName());
    }
    return all;
}

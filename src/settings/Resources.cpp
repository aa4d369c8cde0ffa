/*
 * Finds and reads embedded resources by name; ReadBytes goes through Find, so both match names
 * alike.
 */
#include "Resources.h"

#include <QDir>
#include <QFile>

QString TResources::Root()
{
    return QStringLiteral(":/res");
}

QString TResources::Find(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QDir root(Root());
    const QString exact = root.filePath(name);
    if (QFile::exists(exact))
        return exact;
    // Resource paths are case-sensitive, so the listing is scanned when the exact name misses, and
    // the first entry that matches is taken.
    const QStringList entries = root.entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return root.filePath(entry);
    }
    return {};
}

std::optional<QByteArray> TResources::ReadBytes(const QString& name)
{
    const QString path = Find(name);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

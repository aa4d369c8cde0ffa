#pragma once

#include <QFile>
#include <QString>
#include <QtEndian>

// Damages a closed Firebird database file the way a failing disk does: the
// data pages of one table get the type byte of another kind of page, so the
// engine refuses to read the table's rows ("wrong page type"). The number of
// pages damaged; 0 when the table has no data page or the file cannot be
// changed.
inline int damageDataPagesOf(const QString& fdbPath, int relationId)
{
    QFile file(fdbPath);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    // The header page holds the page size at offset 16.
    const QByteArray header = file.read(18);
    if (header.size() < 18)
        return 0;
    const qint64 pageSize = qFromLittleEndian<quint16>(header.constData() + 16);
    if (pageSize < 1024)
        return 0;
    constexpr char kDataPage = 5;
    constexpr char kIndexPage = 7;
    int damaged = 0;
    for (qint64 offset = 0; offset + 24 <= file.size(); offset += pageSize) {
        file.seek(offset);
        // Page type at 0; a data page keeps its table's number at 20.
        const QByteArray start = file.read(24);
        if (start.at(0) != kDataPage || qFromLittleEndian<quint16>(start.constData() + 20) != relationId)
            continue;
        file.seek(offset);
        if (file.write(&kIndexPage, 1) != 1)
            return 0;
        ++damaged;
    }
    return damaged;
}

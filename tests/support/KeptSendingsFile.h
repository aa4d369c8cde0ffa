#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A kept-sendings file (PendingTracks.json) as versions before the keys
// wrote it: the same fields, no "Key". Numbers are the prefix and eight
// digits, one sending a line.
inline QByteArray keptSendingsWithoutKeys(int count, const QString& prefix)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        array.append(QJsonObject{
            {QStringLiteral("CompanyID"), 1},
            {QStringLiteral("WayBillNo"), QStringLiteral("%1%2").arg(prefix).arg(i, 8, 10, QLatin1Char('0'))},
            {QStringLiteral("ReceiverAddress"), QStringLiteral("赵六 %1").arg(i)},
            {QStringLiteral("Freight"), 8},
            {QStringLiteral("CreationDateTime"), QStringLiteral("2026-03-02 10:15:00.000")},
            {QStringLiteral("Remark"), QString()},
        });
    }
    return QJsonDocument(array).toJson();
}

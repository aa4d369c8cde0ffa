#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class TAnyDB;

// The receivers waiting to be sent: rows of an imported order sheet that
// have no waybill number yet. The fill-in dialog takes them in the order
// they came, one per scanned number, and a receiver leaves the queue when
// its sending is stored.
class T005ReceiverQueue
{
public:
    static QString TableName() { return QStringLiteral("T_005_WxExpress_ReceiverQueue"); }
    // The sequence of the queue's IDs: the order of the queue.
    static QString GeneratorName() { return QStringLiteral("G_005_RECEIVERQUEUE_ID"); }

    struct Entry
    {
        int QueueID = 0;
        QString ReceiverAddress;
        QString Remark;
        QDateTime AddedAt;
    };

    // Adds a receiver at the end, within the database object's transaction
    // when one is begun. False with the reason in db.LastExceptionMessage.
    static bool Add(TAnyDB& db, const QString& receiverAddress, const QString& remark);
    // The receiver that waits longest; none when the queue is empty.
    static std::optional<Entry> First(TAnyDB& db);
    static int Count(TAnyDB& db);
    // The whole queue in its order, for the user to look at.
    static std::vector<Entry> All(TAnyDB& db);
    // Empties the queue (an order sheet imported by mistake or sent by
    // other means); false with the reason in db.LastExceptionMessage, or
    // when the queue was already empty.
    static bool Clear(TAnyDB& db);
    // Takes a receiver off the queue (its sending is stored).
    static bool Remove(TAnyDB& db, int queueID);
};

/*
 * Keeps a first-in, first-out list of receivers in a database table: a generator numbers the rows
 * as they are added, and the lowest number is the head. Each method clears the SQL text and
 * parameters of the TAnyDB it is given before it builds its own statement, so nothing left from an
 * earlier one gets in. Reading the head does not take it off; for that the caller passes its
 * QueueID to Remove.
 */
#include "005ReceiverQueue.h"

#include "data/AnyDB.h"
#include "data/DataSet.h"
#include "settings/Clock.h"

bool T005ReceiverQueue::Add(TAnyDB& db, const QString& receiverAddress, const QString& remark)
{
    db.ClearSqlTextAndParams();
    // The names are this class's own constants.
    db.AddSqlText(QStringLiteral("insert into %1 (QueueID, ReceiverAddress, Remark, AddedAt)").arg(TableName()));
    db.AddSqlText(QStringLiteral("values (gen_id(%1, 1), :ReceiverAddress, :Remark, :AddedAt)").arg(GeneratorName()));
    db.AddInParam(QStringLiteral("ReceiverAddress"), receiverAddress);
    db.AddInParam(QStringLiteral("Remark"), remark);
    db.AddInParam(QStringLiteral("AddedAt"), TClock::Now());
    return db.DoExecNonQuery();
}

std::optional<T005ReceiverQueue::Entry> T005ReceiverQueue::First(TAnyDB& db)
{
    db.ClearSqlTextAndParams();
    // With QueueIDs 4, 7 and 9 this gives 4, and 7 once 4 is removed; gaps do not matter.
    db.AddSqlText(
        QStringLiteral("select first 1 QueueID, ReceiverAddress, Remark from %1 order by QueueID").arg(TableName()));
    const auto ds = db.DoSelect_DataSet();
    // A missing data set and an empty queue both give nullopt, so the caller cannot tell them
    // apart.
    if (!ds || ds->IsEmpty())
        return std::nullopt;
    Entry entry;
    // The positions follow the select list above and have to change with it.
    entry.QueueID = ds->Value(0).toInt();
    entry.ReceiverAddress = ds->Value(1).toString();
    entry.Remark = ds->Value(2).toString();
    return entry;
}

int T005ReceiverQueue::Count(TAnyDB& db)
{
    db.ClearSqlTextAndParams();
    return db.DoSelect_ScalarInt(QStringLiteral("select count(*) from %1").arg(TableName()));
}

bool T005ReceiverQueue::Remove(TAnyDB& db, int queueID)
{
    db.ClearSqlTextAndParams();
    db.AddSqlText(QStringLiteral("delete from %1 where QueueID = :QueueID").arg(TableName()));
    db.AddWhereParam(QStringLiteral("QueueID"), queueID);
    return db.DoExecNonQuery();
}

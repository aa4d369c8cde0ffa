/*
 * Keeps the waiting receivers in a database table whose ascending QueueID is the order of the
 * queue. Add draws the ID from a generator, and First and All share one select that sorts by it.
 * The caller's database object carries the statement text and parameters, so each operation clears
 * them before building its own.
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
    // Gaps in the generator's numbers do no harm, since only their order counts.
    db.AddSqlText(QStringLiteral("values (gen_id(%1, 1), :ReceiverAddress, :Remark, :AddedAt)").arg(GeneratorName()));
    db.AddInParam(QStringLiteral("ReceiverAddress"), receiverAddress);
    db.AddInParam(QStringLiteral("Remark"), remark);
    db.AddInParam(QStringLiteral("AddedAt"), TClock::Now());
    return db.DoExecNonQuery();
}

namespace {

// The queue's first `limit` entries in order (all of it when 0).
std::vector<T005ReceiverQueue::Entry> entries(TAnyDB& db, int limit)
{
    db.ClearSqlTextAndParams();
    // For a limit of 1 the text becomes "select first 1 QueueID, ..."; the blank at the end keeps
    // the two words apart.
    const QString first = limit > 0 ? QStringLiteral("first %1 ").arg(limit) : QString();
    db.AddSqlText(QStringLiteral("select %1QueueID, ReceiverAddress, Remark, AddedAt from %2 order by QueueID")
                      .arg(first, T005ReceiverQueue::TableName()));
    std::vector<T005ReceiverQueue::Entry> list;
    const auto ds = db.DoSelect_DataSet();
    // No data set at all ends like an empty queue, with an empty list.
    if (!ds || ds->IsEmpty())
        return list;
    // Values are read by position, so the columns selected above must stay in the order of Entry's
    // fields.
    for (bool row = ds->First(); row; row = ds->Next())
        list.push_back(
            {ds->Value(0).toInt(), ds->Value(1).toString(), ds->Value(2).toString(), ds->Value(3).toDateTime()});
    return list;
}

} // namespace

std::optional<T005ReceiverQueue::Entry> T005ReceiverQueue::First(TAnyDB& db)
{
    // Asks for a single row, so a long queue isn't read just to get its head.
    const std::vector<Entry> first = entries(db, 1);
    return first.empty() ? std::nullopt : std::optional<Entry>(first.front());
}

std::vector<T005ReceiverQueue::Entry> T005ReceiverQueue::All(TAnyDB& db)
{
    return entries(db, 0);
}

bool T005ReceiverQueue::Clear(TAnyDB& db)
{
    db.ClearSqlTextAndParams();
    // The database object refuses a delete without a where (the guard
    // against emptying a table by mistake); every queue ID is positive.
    db.AddSqlText(QStringLiteral("delete from %1 where QueueID > 0").arg(TableName()));
    return db.DoExecNonQuery();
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

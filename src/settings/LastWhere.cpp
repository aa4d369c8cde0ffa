/*
 * Holds one load condition at a time: each setter clears first, so no earlier ID or salesman
 * survives beside the new type.
 */
#include "LastWhere.h"

void TLastWhere::Clear()
{
    F_Type = wtNoneOrOther;
    F_ID = 0;
    F_Salesman.clear();
}

void TLastWhere::SetAll()
{
    Clear();
    F_Type = wtAllRecords;
}

void TLastWhere::SetDateTimeRange(const TDateTimeRange& range)
{
    Clear();
    F_Type = wtDateTimeRange;
    FDateTimeRange = range;
}

void TLastWhere::setTypeAndID(TWhereType type, int id)
{
    Clear();
    F_Type = type;
    F_ID = id;
}

#pragma once

#include "settings/DateTimeRange.h"

#include <QString>

enum TWhereType {
    wtNoneOrOther,
    wtAllRecords,
    wtGroupID,
    wtRuleID,
    wtFlag,
    wtFriendID,
    wtSalesID,
    wtPurchaseID,
    wtProductionID,
    wtAccountName,
    wtDateTimeRange,
    wtSalesman,
};

// The condition of a grid frame's last load. F_String and F_Salesman carry
// the text conditions of other mini-apps' lists.
struct TLastWhere
{
    TWhereType F_Type = wtNoneOrOther;
    int F_ID = 0;
    QString F_String;
    QString F_Salesman;
    TDateTimeRange FDateTimeRange;

    // Type wtNoneOrOther, ID 0, no salesman; F_String and the range stay.
    void Clear();
    void Reset() { Clear(); }
    void SetAll();
    void SetDateTimeRange(const TDateTimeRange& range);

    // Each setter clears the record and stores its type with the ID; each
    // getter gives the ID when the record is of its type, else 0.
    void SetGroupID(int id) { setTypeAndID(wtGroupID, id); }
    int GetGroupID() const { return idOfType(wtGroupID); }
    void SetRuleID(int id) { setTypeAndID(wtRuleID, id); }
    int GetRuleID() const { return idOfType(wtRuleID); }
    void SetFlag(int flag) { setTypeAndID(wtFlag, flag); }
    int GetFlag() const { return idOfType(wtFlag); }
    void SetFriendID(int id) { setTypeAndID(wtFriendID, id); }
    int GetFriendID() const { return idOfType(wtFriendID); }

private:
    void setTypeAndID(TWhereType type, int id);
    int idOfType(TWhereType type) const { return F_Type == type ? F_ID : 0; }
};

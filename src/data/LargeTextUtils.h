#pragma once

#include <QString>

// Long texts kept by key in the mini-app's "t_<ID>_LargeText" table
// (LargeID, LargeName, LargeText).
class TLargeTextUtils
{
public:
    // The table of the mini-app, e.g. "t_004_LargeText".
    static QString TableName(int appID);

    // The text of that key; empty when there is none.
    static QString ReadFromDB(int appID, int largeID);
    // Updates the row of the key, or inserts one when none was updated.
    static bool SaveToDB(int appID, int largeID, const QString& largeText);
    static bool SaveToDB(int appID, int largeID, const QString& largeName, const QString& largeText);
};

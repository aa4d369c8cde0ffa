#pragma once

#include "data/EntityInfo.h"

// The shell's one-row system record (table "t_Sys", row ID 1). Only the sum
// calculator mini-app keeps anything in it; other mini-apps never create the
// table.
class TEntity_Sys : public TMyEntityInfo
{
    Q_GADGET
    Q_PROPERTY(int ID MEMBER ID)
    Q_PROPERTY(QString Sum1_InputValuesText MEMBER Sum1_InputValuesText)
    Q_PROPERTY(QString Sum2_InputValuesText MEMBER Sum2_InputValuesText)
    Q_PROPERTY(QString Sum3_InputValuesText MEMBER Sum3_InputValuesText)

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    int ID = 1;
    QString Sum1_InputValuesText;
    QString Sum2_InputValuesText;
    QString Sum3_InputValuesText;
};

class TSys : public TEntity_Sys
{
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    // The mini-app whose values the record keeps (the sum calculator is 1).
    explicit TSys(int appID = 0, bool useFdb = false) : m_appID(appID), m_useFdb(useFdb) {}

    // Reads the first row; true when there was one.
    bool LoadFromDB();
    bool DB_InsertDefaultRecord_ID_1();
    // Writes the sum texts of the sum calculator; for other mini-apps nothing.
    bool SaveToDB();
    // Writes one sum text (n from 1 to 3) into row 1.
    bool SaveToDB_001_Sum_InputValuesText(int n);
    bool SaveToDB_SettingsStates() { return true; }

private:
    int m_appID;
    bool m_useFdb;
};

#pragma once

#include "ui/BaseDlgOKCancel.h"

class QSqlQueryModel;

enum class TEditMode { emAdd, emModify };

// The base of record dialogs that add a record or modify one. The designed
// caption names both: "add caption/modify caption", optionally followed by
// "/Icon" for the add or modify icon; setting ModifyingID picks the one for
// the mode.
class TBaseDlgOKCancel_ForAddModify : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TBaseDlgOKCancel_ForAddModify(QWidget* owner);

    int ModifyingID() const { return FModifyingID; }
    void SetModifyingID(int id);
    bool IsAddMode() const { return FModifyingID == 0; }
    bool IsModifyMode() const { return FModifyingID > 0; }
    TEditMode AddOrModify() const { return FModifyingID > 0 ? TEditMode::emModify : TEditMode::emAdd; }

    // The dialog's query: the model of its view named "DataSource1", else its
    // model named "FDQuery1", else its first query model; nullptr without one.
    QSqlQueryModel* FDataSet() const;

    struct TCaption
    {
        QString Caption;
        // Empty when the caption does not ask for an icon.
        QString IconResource;
    };
    // The caption and icon a designed caption gives for a mode.
    static TCaption ResolveCaption(const QString& designedCaption, TEditMode mode);

private:
    int FModifyingID = 0;
};

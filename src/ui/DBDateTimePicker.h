#pragma once

#include <QDateTimeEdit>

class TDataRow;
class TFieldDataLink;

// A date picker bound to a date-time field. With no field linked it shows
// 30 December 1899 (day 0); an empty field shows as an empty box (the day
// before day 0 stands for it, below every date a field can hold), never the
// date of the row shown before. A date the user picks goes into the field at
// once (the row put into edit state first); the field's own change
// notification is kept from coming back into the picker. A refused record
// write when leaving keeps the focus in the picker and reports nothing.
class TDBDateTimePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit TDBDateTimePicker(QWidget* parent = nullptr);
    ~TDBDateTimePicker() override;

    void SetDataSource(TDataRow* row);
    TDataRow* DataSource() const;
    void SetDataField(const QString& fieldName);
    QString DataField() const;
    TFieldDataLink* DataLink() const { return FDataLink; }

    void DataChange();
    // True while the box stands for an empty field.
    bool IsEmpty() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void userChanged(const QDateTime& value);
    // What the box gives the field: its date-time, or none when empty.
    QVariant fieldValue(const QDateTime& value) const;

    bool FAllowChange = true;
    bool m_showing = false;
    TFieldDataLink* FDataLink;
};

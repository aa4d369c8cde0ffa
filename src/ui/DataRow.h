#pragma once

#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>

class TDataSet;

// One row of a dataset held for editing: the values by field name, a browse
// or edit state, and the checks a field's new value must pass. Data-aware
// controls (TDBIDComboBox, TDBDateTimePicker) show and change its fields
// through a TFieldDataLink; the dialog that owns the row stores it.
class TDataRow : public QObject
{
    Q_OBJECT

public:
    explicit TDataRow(QObject* parent = nullptr);

    // The row's fields and values; the row is in browse state afterwards.
    void Load(const QSqlRecord& record);
    // The dataset's current row.
    void Load(const TDataSet& dataSet);

    bool HasField(const QString& fieldName) const;
    QVariant Value(const QString& fieldName) const;

    // A row that cannot be edited (a read-only view) refuses Edit().
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool Editing() const { return m_editing; }
    // Enters edit state; false when the row is read-only.
    bool Edit();
    // Leaves edit state keeping the values.
    void Post();
    // Leaves edit state with the values as loaded.
    void Cancel();

    // Checks a field's new value: an error text refuses it.
    std::function<QString(const QString& fieldName, const QVariant& value)> Validator;
    // Sets a field in edit state; false with *error when the row is not
    // being edited, has no such field or the validator refuses the value.
    bool SetValue(const QString& fieldName, const QVariant& value, QString* error = nullptr);

Q_SIGNALS:
    // The values changed as a whole (loaded, cancelled).
    void DataChanged();
    // One field changed.
    void FieldChanged(const QString& fieldName);
    void EditingChanged(bool editing);

private:
    QSqlRecord m_record;
    QSqlRecord m_loaded;
    bool m_readOnly = false;
    bool m_editing = false;
};

// Binds one control to one field of a row, as a data-aware control's link:
// the control reads the field when the row's data change (OnDataChange),
// writes it when asked (OnUpdateData) and hears of edit state changes.
class TFieldDataLink : public QObject
{
    Q_OBJECT

public:
    explicit TFieldDataLink(QObject* parent = nullptr);

    TDataRow* DataSource() const { return m_row; }
    void SetDataSource(TDataRow* row);
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& fieldName);
    // The control's own read-only switch.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // True when a row with that field is linked.
    bool HasField() const;
    QVariant FieldValue() const;
    // The field can be changed: linked, not read-only, the row editable.
    bool CanModify() const;
    bool Editing() const;
    // Puts the row into edit state; false when that cannot be.
    bool Edit();
    // The control changed its value (written at UpdateRecord).
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // The field's value shown again: the control's change is dropped.
    void Reset();
    // Writes a modified control into the field; false with *error when the
    // row refused it (the control keeps its value, still modified).
    bool UpdateRecord(QString* error = nullptr);
    // For the control's OnUpdateData: sets the field.
    bool WriteField(const QVariant& value, QString* error = nullptr);

    std::function<void()> OnDataChange;
    // Writes the control into the field (WriteField); the refusal's text,
    // empty when it was written.
    std::function<QString()> OnUpdateData;
    std::function<void()> OnEditingChange;

private:
    void dataChanged();

    TDataRow* m_row = nullptr;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    QMetaObject::Connection m_data;
    QMetaObject::Connection m_field;
    QMetaObject::Connection m_editing;
};

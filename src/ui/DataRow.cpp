/*
 * Holds one record in two copies, the working values and those to return to, and links controls to
 * single fields of it. Edit must come before SetValue; Post makes the working copy the new
 * fallback, and Cancel copies the fallback back. Row signals reach each control through its
 * TFieldDataLink callbacks. In the other direction, UpdateRecord calls OnUpdateData, which is
 * expected to go through WriteField to SetValue. Nothing here writes to a database.
 */
#include "DataRow.h"

#include "data/DataSet.h"

TDataRow::TDataRow(QObject* parent) : QObject(parent) {}

void TDataRow::Load(const QSqlRecord& record)
{
    m_record = record;
    m_loaded = record;
    const bool wasEditing = m_editing;
    // The state is cleared before the signal, so a listener that asks Editing() gets the new
    // answer.
    m_editing = false;
    if (wasEditing)
        Q_EMIT EditingChanged(false);
    Q_EMIT DataChanged();
}

void TDataRow::Load(const TDataSet& dataSet)
{
    Load(dataSet.Record());
}

bool TDataRow::HasField(const QString& fieldName) const
{
    return !fieldName.isEmpty() && m_record.indexOf(fieldName) >= 0;
}

QVariant TDataRow::Value(const QString& fieldName) const
{
    return HasField(fieldName) ? m_record.value(fieldName) : QVariant();
}

void TDataRow::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // An edit in progress is given up, not posted: the values go back to m_loaded.
    if (readOnly && m_editing)
        Cancel();
}

bool TDataRow::Edit()
{
    if (m_editing)
        return true;
    if (m_readOnly)
        return false;
    m_editing = true;
    Q_EMIT EditingChanged(true);
    return true;
}

void TDataRow::Post()
{
    if (!m_editing)
        return;
    // A later Cancel returns to these posted values, not to those first loaded.
    m_loaded = m_record;
    m_editing = false;
    Q_EMIT EditingChanged(false);
}

void TDataRow::Cancel()
{
    m_record = m_loaded;
    if (m_editing) {
        m_editing = false;
        Q_EMIT EditingChanged(false);
    }
    // Sent in browse state too, so linked controls drop what was typed but not yet written.
    Q_EMIT DataChanged();
}

// The checks run in order: field exists, row is being edited, validator accepts. A refusal at any
// of them leaves the record as it was and emits nothing.
bool TDataRow::SetValue(const QString& fieldName, const QVariant& value, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!HasField(fieldName))
        return fail(QStringLiteral("没有字段 %1").arg(fieldName));
    if (!m_editing)
        return fail(QStringLiteral("记录不在编辑状态"));
    if (Validator) {
        const QString refused = Validator(fieldName, value);
        if (!refused.isEmpty())
            return fail(refused);
    }
    m_record.setValue(fieldName, value);
    Q_EMIT FieldChanged(fieldName);
    return true;
}

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(TDataRow* row)
{
    if (row == m_row)
        return;
    disconnect(m_data);
    disconnect(m_field);
    disconnect(m_editing);
    m_row = row;
    if (m_row) {
        m_data = connect(m_row, &TDataRow::DataChanged, this, &TFieldDataLink::dataChanged);
        m_field = connect(m_row, &TDataRow::FieldChanged, this, [this](const QString& name) {
            // The name is compared when the signal arrives, so SetFieldName needs no new
            // connection.
            if (name.compare(m_fieldName, Qt::CaseInsensitive) == 0 && OnDataChange)
                OnDataChange();
        });
        m_editing = connect(m_row, &TDataRow::EditingChanged, this, [this] {
            if (OnEditingChange)
                OnEditingChange();
        });
        // A removed row leaves the control unbound.
        connect(m_row, &QObject::destroyed, this, [this] {
            m_row = nullptr;
            dataChanged();
        });
    }
    dataChanged();
}

void TFieldDataLink::SetFieldName(const QString& fieldName)
{
    m_fieldName = fieldName;
    dataChanged();
}

bool TFieldDataLink::HasField() const
{
    return m_row && m_row->HasField(m_fieldName);
}

QVariant TFieldDataLink::FieldValue() const
{
    return HasField() ? m_row->Value(m_fieldName) : QVariant();
}

bool TFieldDataLink::CanModify() const
{
    // HasField() comes first because it also proves m_row is not null before the row is asked.
    return HasField() && !m_readOnly && !m_row->ReadOnly();
}

bool TFieldDataLink::Editing() const
{
    return m_row && m_row->Editing();
}

bool TFieldDataLink::Edit()
{
    return CanModify() && m_row->Edit();
}

void TFieldDataLink::Reset()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::dataChanged()
{
    // Cleared before the callback, since the control is about to show the row's value and has
    // nothing left to write.
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

bool TFieldDataLink::WriteField(const QVariant& value, QString* error)
{
    if (!HasField()) {
        if (error)
            *error = QStringLiteral("没有关联字段");
        return false;
    }
    return m_row->SetValue(m_fieldName, value, error);
}

bool TFieldDataLink::UpdateRecord(QString* error)
{
    // An untouched control counts as success, so a caller can run this over all its links before
    // posting.
    if (!m_modified || !OnUpdateData)
        return true;
    // A successful write emits FieldChanged, so OnDataChange can run inside this call, while
    // m_modified is still true.
    const QString refused = OnUpdateData();
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    m_modified = false;
    return true;
}

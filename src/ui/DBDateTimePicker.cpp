#include "DBDateTimePicker.h"

#include "settings/DayCount.h"
#include "ui/DataRow.h"

TDBDateTimePicker::TDBDateTimePicker(QWidget* parent) : QDateTimeEdit(parent), FDataLink(new TFieldDataLink(this))
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDateTime(wx::zeroDateTime().addDays(-1));
    // A blank, not an empty text: Qt shows no special text for an empty one.
    setSpecialValueText(QStringLiteral(" "));
    FDataLink->OnDataChange = [this] { DataChange(); };
    FDataLink->OnUpdateData = [this] {
        QString error;
        if (!FDataLink->WriteField(fieldValue(dateTime()), &error))
            return error.isEmpty() ? QStringLiteral("无法保存") : error;
        return QString();
    };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TDBDateTimePicker::userChanged);
    DataChange();
}

TDBDateTimePicker::~TDBDateTimePicker()
{
    // No field change may reach a picker that is going.
    FDataLink->OnDataChange = {};
}

void TDBDateTimePicker::SetDataSource(TDataRow* row)
{
    FDataLink->SetDataSource(row);
}

TDataRow* TDBDateTimePicker::DataSource() const
{
    return FDataLink->DataSource();
}

void TDBDateTimePicker::SetDataField(const QString& fieldName)
{
    FDataLink->SetFieldName(fieldName);
}

QString TDBDateTimePicker::DataField() const
{
    return FDataLink->FieldName();
}

void TDBDateTimePicker::DataChange()
{
    m_showing = true;
    if (!FDataLink->HasField()) {
        setDateTime(wx::zeroDateTime());
    } else if (FAllowChange) {
        // An invalid date-time would leave the date shown before in place.
        const QDateTime value = FDataLink->FieldValue().toDateTime();
        setDateTime(value.isValid() ? value : minimumDateTime());
    }
    m_showing = false;
}

bool TDBDateTimePicker::IsEmpty() const
{
    return dateTime() == minimumDateTime();
}

QVariant TDBDateTimePicker::fieldValue(const QDateTime& value) const
{
    if (value == minimumDateTime())
        return QVariant(QMetaType(QMetaType::QDateTime));
    return value;
}

void TDBDateTimePicker::userChanged(const QDateTime& value)
{
    if (m_showing || !FDataLink->HasField())
        return;
    if (!FDataLink->Edit()) {
        // A row that cannot be edited shows its own date again.
        DataChange();
        return;
    }
    FAllowChange = false;
    // A refused date stays pending: the record write on leaving tries it
    // again and keeps the focus here while it is refused.
    if (!FDataLink->WriteField(fieldValue(value)))
        FDataLink->Modified();
    FAllowChange = true;
}

void TDBDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    if (!FDataLink->UpdateRecord())
        setFocus();
    QDateTimeEdit::focusOutEvent(event);
}

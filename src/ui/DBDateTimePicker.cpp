#include "DBDateTimePicker.h"

#include "settings/DayCount.h"
#include "ui/DataRow.h"

TDBDateTimePicker::TDBDateTimePicker(QWidget* parent) : QDateTimeEdit(parent), FDataLink(new TFieldDataLink(this))
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDateTime(wx::zeroDateTime());
    FDataLink->OnDataChange = [this] { DataChange(); };
    FDataLink->OnUpdateData = [this] {
        QString error;
        if (!FDataLink->WriteField(dateTime(), &error))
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
    if (!FDataLink->HasField())
        setDateTime(wx::zeroDateTime());
    else if (FAllowChange)
        setDateTime(FDataLink->FieldValue().toDateTime());
    m_showing = false;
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
    if (!FDataLink->WriteField(value))
        FDataLink->Modified();
    FAllowChange = true;
}

void TDBDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    if (!FDataLink->UpdateRecord())
        setFocus();
    QDateTimeEdit::focusOutEvent(event);
}

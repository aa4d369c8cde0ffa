/*
 * Keeps the selected item and one integer field in step through a TFieldDataLink. The link calls
 * DataChange when the field changes, UpdateData when it wants the selection written, and
 * editingChange when the edit state changes. In the other direction, a user's change first asks
 * the link for edit state and is then only marked as modified; leaving the box asks the link to
 * update the record. The m_reading flag separates selections made by the code from those made by
 * the user. Key and wheel handlers ask for edit state before the base class can alter anything.
 */
#include "DBIDComboBox.h"

#include "ui/DataRow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>

// The signals fire for any change of selection or text, so each handler tests m_reading first. The
// text signal counts only while the box is editable.
TDBIDComboBox::TDBIDComboBox(QWidget* parent) : QComboBox(parent), m_link(new TFieldDataLink(this))
{
    setMaxVisibleItems(20);
    m_link->OnDataChange = [this] { DataChange(); };
    m_link->OnUpdateData = [this] { return UpdateData(); };
    m_link->OnEditingChange = [this] { editingChange(); };
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_reading)
            userChanged();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_reading && isEditable())
            userChanged();
    });
}

void TDBIDComboBox::SetDataSource(TDataRow* row)
{
    m_link->SetDataSource(row);
    // A new row may be in another edit state, so the edit part's read-only flag is set again.
    editingChange();
}

TDataRow* TDBIDComboBox::DataSource() const
{
    return m_link->DataSource();
}

void TDBIDComboBox::SetDataField(const QString& fieldName)
{
    m_link->SetFieldName(fieldName);
}

QString TDBIDComboBox::DataField() const
{
    return m_link->FieldName();
}

bool TDBIDComboBox::ReadOnly() const
{
    return m_link->ReadOnly();
}

void TDBIDComboBox::SetReadOnly(bool readOnly)
{
    m_link->SetReadOnly(readOnly);
    editingChange();
}

void TDBIDComboBox::AddItemWithID(const QString& text, int id)
{
    // Adding the first item to an empty box can make it current, which must not count as a change
    // by the user.
    m_reading = true;
    addItem(text, id);
    m_reading = false;
}

int TDBIDComboBox::ItemID(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return itemData(index).toInt();
}

bool TDBIDComboBox::canEdit() const
{
    // Asking for edit state is what makes the row editable; a row that can
    // enter it counts as editable.
    return m_link->Edit();
}

void TDBIDComboBox::DataChange()
{
    // A list that is open is left alone: the user is choosing.
    if (view() && view()->isVisible())
        return;
    // With no field linked the ID is 0, so an item added with ID 0 serves as the blank choice.
    const int id = m_link->HasField() ? m_link->FieldValue().toInt() : 0;
    const int index = findData(id);
    if (index < 0)
        return;
    // Without the flag, showing a value would run userChanged and put the row into edit state just
    // by moving to it.
    m_reading = true;
    setCurrentIndex(index);
    m_reading = false;
}

// Returns an empty text on success. A failed write always gives some text, so the caller can tell
// the two apart.
QString TDBIDComboBox::UpdateData()
{
    QString error;
    if (!m_link->WriteField(ItemID(currentIndex()), &error))
        return error.isEmpty() ? QStringLiteral("无法保存") : error;
    return {};
}

// Edit must succeed before Modified is called; the value itself is written later, through
// UpdateData.
void TDBIDComboBox::userChanged()
{
    if (!m_link->Edit()) {
        // Nothing may change: the field's value comes back.
        m_link->Reset();
        return;
    }
    m_link->Modified();
}

// Lets the edit part accept text only while the link is editing. Installing the same filter again
// is harmless, since Qt keeps one entry per filter object.
void TDBIDComboBox::editingChange()
{
    if (QLineEdit* edit = lineEdit()) {
        edit->setReadOnly(!m_link->Editing());
        edit->installEventFilter(this);
    }
}

// Editing commands that bring no printable character, so the character test in handledKey does not
// catch them.
bool TDBIDComboBox::isPasteOrEdit(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
           key->matches(QKeySequence::Delete) ||
           (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier);
}

// True stops the key. A digit 7 passes once the row enters edit state, a letter is refused with a
// beep whatever the state, and Ctrl+V skips the character test and is judged by the last line.
bool TDBIDComboBox::handledKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        m_link->Reset();
        if (lineEdit())
            lineEdit()->selectAll();
        return true;
    }
    // These keys can move the selection, so the row has to enter edit state first. When it does,
    // they carry no text, fall through to the end and reach the combo box.
    if ((key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
         key == Qt::Key_Home || key == Qt::Key_End) &&
        !canEdit())
        return true;
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        // The field holds a whole number: other characters are refused.
        const QChar c = text.at(0);
        if (!(c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            QApplication::beep();
            return true;
        }
        return !canEdit();
    }
    return isPasteOrEdit(event) && !canEdit();
}

void TDBIDComboBox::keyPressEvent(QKeyEvent* event)
{
    if (handledKey(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBIDComboBox::wheelEvent(QWheelEvent* event)
{
    if (!canEdit()) {
        // Accepting the event keeps a refused wheel turn from scrolling a parent instead.
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

bool TDBIDComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into the edit part follow the same rules.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && handledKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void TDBIDComboBox::childEvent(QChildEvent* event)
{
    QComboBox::childEvent(event);
    // The edit part of an editable box is a child made when the box becomes
    // editable: its keys pass through eventFilter.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

void TDBIDComboBox::focusInEvent(QFocusEvent* event)
{
    if (QLineEdit* edit = lineEdit()) {
        // The box may have become editable after it was bound.
        edit->installEventFilter(this);
        // CanModify is used here rather than Editing, so that typing can begin in a row that is
        // not yet in edit state; the first key then requests it through handledKey.
        edit->setReadOnly(!m_link->CanModify());
    }
    QComboBox::focusInEvent(event);
}

void TDBIDComboBox::focusOutEvent(QFocusEvent* event)
{
    QString error;
    // On failure the base handler is skipped and focus is taken back before the signal goes out.
    if (!m_link->UpdateRecord(&error)) {
        if (lineEdit())
            lineEdit()->selectAll();
        setFocus();
        Q_EMIT UpdateRecordFailed(error);
        return;
    }
    QComboBox::focusOutEvent(event);
}

void TDBIDComboBox::showPopup()
{
    // The result is ignored: the list opens even if the row cannot be edited, and userChanged then
    // undoes a choice.
    m_link->Edit();
    QComboBox::showPopup();
}

void TDBIDComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // DataChange does nothing while the list is open, so a field change in that time is caught up
    // here, after the list has closed. During editing the user's choice is left standing.
    if (!m_link->Editing())
        DataChange();
}

#pragma once

#include <QComboBox>

class TDataRow;
class TFieldDataLink;

// A combo box bound to an integer field that holds the ID of a row of
// another table, showing that row's name. Each item carries its text and its
// ID (AddItemWithID); whoever fills the list adds the rows.
//
// Reading the field selects the first item with the field's ID (the field
// read as 0 when none is linked); an ID no item carries leaves the selection
// as it was. Writing stores the selected item's ID, or 0 with none selected.
// While the row cannot be edited the box cannot change: arrow keys, the
// wheel, typing, paste and picking from the list do nothing. Typed
// characters other than digits and signs are refused with a beep (the field
// is a whole number). Escape shows
// the field's value again and selects the whole text.
class TDBIDComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TDBIDComboBox(QWidget* parent = nullptr);

    void SetDataSource(TDataRow* row);
    TDataRow* DataSource() const;
    void SetDataField(const QString& fieldName);
    QString DataField() const;
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    TFieldDataLink* DataLink() const { return m_link; }

    void AddItemWithID(const QString& text, int id);
    // The ID of an item; 0 for an index out of range.
    int ItemID(int index) const;

    // The field into the control, and the control into the field (the
    // refusal's text, empty when written).
    void DataChange();
    QString UpdateData();

Q_SIGNALS:
    // Leaving the box could not write the field; the focus stays in it.
    void UpdateRecordFailed(const QString& error);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void editingChange();
    void userChanged();
    bool canEdit() const;
    static bool isPasteOrEdit(const QKeyEvent* key);
    // True when the key is taken here (refused, or Escape).
    bool handledKey(QKeyEvent* event);

    TFieldDataLink* m_link;
    bool m_reading = false;
};

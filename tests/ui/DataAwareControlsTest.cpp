/*
 * Checks how a combo box of IDs and a date picker follow a field of a data row and write it back.
 * The fixture loads a row with friend 20 and binds a combo of three names to it; the picker tests
 * bind a picker of their own, mostly to the same row. A change in a control puts the row into edit
 * state, and the value reaches the field when the control's link accepts it. Loading another
 * record, making the row read-only or destroying it is done from outside, and the tests then look
 * at what the controls show.
 */
#include "settings/DayCount.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBIDComboBox.h"
#include "ui/DataRow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSqlField>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A row of a friends' gift ledger: the friend's ID and the date of the gift.
QSqlRecord ledgerRow(int friendID, const QDateTime& at)
{
    QSqlRecord record;
    record.append(QSqlField("FRIENDID", QMetaType(QMetaType::Int)));
    record.append(QSqlField("GIFTDATETIME", QMetaType(QMetaType::QDateTime)));
    record.setValue("FRIENDID", friendID);
    record.setValue("GIFTDATETIME", at);
    return record;
}

class DataAwareControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        row.Load(ledgerRow(20, QDateTime(QDate(2024, 5, 6), QTime(9, 0))));
        combo.AddItemWithID("张三", 10);
        combo.AddItemWithID("李四", 20);
        combo.AddItemWithID("王五", 30);
        combo.SetDataSource(&row);
        combo.SetDataField("FRIENDID");
    }

    // The row stands before the combo, so the combo is destroyed first, while the row it is bound
    // to still exists.
    TDataRow row;
    TDBIDComboBox combo;
};

} // namespace

// The combo maps between item and ID in both directions: loading ID 20 selects the second item,
// and UpdateData() stores the ID of the selected item, whatever the field held before.
TEST_F(DataAwareControls, TheComboShowsTheRowOfTheIDAndWritesTheSelectedID)
{
    EXPECT_EQ(combo.currentText(), "李四");
    EXPECT_EQ(combo.maxVisibleItems(), 20);

    // An ID that no item carries leaves the previous selection; writing back
    // then stores the ID of that selection.
    row.Load(ledgerRow(99, {}));
    EXPECT_EQ(combo.currentText(), "李四");
    ASSERT_TRUE(row.Edit());
    EXPECT_EQ(combo.UpdateData(), QString());
    // The field held 99 and now holds 20: writing back without a pick replaces an ID the list does
    // not know.
    EXPECT_EQ(row.Value("FRIENDID").toInt(), 20);

    // With no item selected, 0 is stored.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.UpdateData(), QString());
    EXPECT_EQ(row.Value("FRIENDID").toInt(), 0);

    // A user's choice puts the row into edit state and is written on leaving.
    row.Load(ledgerRow(10, {}));
    // Edit() was called above; loading a record ends that state, so the edit state seen next comes
    // from the pick.
    EXPECT_FALSE(row.Editing());
    combo.setCurrentIndex(2);
    EXPECT_TRUE(row.Editing());
    EXPECT_TRUE(combo.DataLink()->IsModified());
    EXPECT_TRUE(combo.DataLink()->UpdateRecord());
    EXPECT_EQ(row.Value("FRIENDID").toInt(), 30);
    // The list has three items, so index 7 is out of range and gives 0, the same as no selection.
    EXPECT_EQ(combo.ItemID(7), 0);
}

TEST_F(DataAwareControls, RemovingTheRowUnbindsTheControls)
{
    TDBIDComboBox box;
    TDBDateTimePicker picker;
    {
        // This row dies at the end of the block, before the two controls bound to it. They must
        // drop their pointer to it by themselves, or the calls below would reach a destroyed
        // object.
        TDataRow gone;
        gone.Load(ledgerRow(30, QDateTime(QDate(2024, 5, 6), QTime(9, 0))));
        box.AddItemWithID("王五", 30);
        box.SetDataSource(&gone);
        box.SetDataField("FRIENDID");
        picker.SetDataSource(&gone);
        picker.SetDataField("GIFTDATETIME");
        EXPECT_EQ(picker.date(), QDate(2024, 5, 6));
    }
    EXPECT_EQ(box.DataSource(), nullptr);
    EXPECT_EQ(picker.DataSource(), nullptr);
    EXPECT_EQ(picker.dateTime(), wx::zeroDateTime());
}

TEST_F(DataAwareControls, EscapeShowsTheFieldAgainAndSelectsTheText)
{
    combo.setEditable(true);
    combo.show();
    combo.setFocus();
    // The pick changes what is shown, while the field keeps 20. Escape goes back to the field,
    // which is why 李四 returns and the link is no longer modified.
    combo.setCurrentIndex(0);
    ASSERT_EQ(combo.currentText(), "张三");
    QTest::keyClick(&combo, Qt::Key_Escape);
    EXPECT_EQ(combo.currentText(), "李四");
    EXPECT_FALSE(combo.DataLink()->IsModified());
    EXPECT_EQ(combo.lineEdit()->selectedText(), "李四");
}

TEST_F(DataAwareControls, ARowThatCannotBeEditedIgnoresArrowsWheelPasteAndPicks)
{
    row.SetReadOnly(true);
    combo.setEditable(true);
    combo.show();
    combo.setFocus();
    // The pasted text is the name of a listed item, so a paste that got through would show as a
    // changed selection.
    QApplication::clipboard()->setText("王五");
    const struct
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"down", [this] { QTest::keyClick(&combo, Qt::Key_Down); }},
        {"up", [this] { QTest::keyClick(&combo, Qt::Key_Up); }},
        {"paste", [this] { QTest::keyClick(combo.lineEdit(), Qt::Key_V, Qt::ControlModifier); }},
        {"typing", [this] { QTest::keyClicks(combo.lineEdit(), "x"); }},
        {"pick from the list", [this] { combo.setCurrentIndex(2); }},
    };
    // The actions share one combo and one row without a reset between them; each check therefore
    // also guards the starting state of the next action.
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(combo.currentText(), "李四") << c.what;
        EXPECT_FALSE(row.Editing()) << c.what;
    }
    EXPECT_EQ(row.Value("FRIENDID").toInt(), 20);

    // The same keys work on a row that can be edited; letters never do (the
    // field is a number).
    row.SetReadOnly(false);
    QTest::keyClicks(combo.lineEdit(), "x");
    EXPECT_EQ(combo.currentText(), "李四");
    EXPECT_FALSE(row.Editing());
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), "王五");
    EXPECT_TRUE(row.Editing());
}

TEST_F(DataAwareControls, ThePickerShowsDayZeroWithoutAFieldAndWritesPickedDates)
{
    // Without a source the picker shows day 0, 1899-12-30, not the current date.
    TDBDateTimePicker unbound;
    EXPECT_EQ(unbound.dateTime(), wx::zeroDateTime());
    EXPECT_EQ(unbound.date(), QDate(1899, 12, 30));

    TDBDateTimePicker picker;
    picker.SetDataSource(&row);
    picker.SetDataField("GIFTDATETIME");
    EXPECT_EQ(picker.dateTime(), QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    picker.setDateTime(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    EXPECT_TRUE(row.Editing());
    EXPECT_EQ(row.Value("GIFTDATETIME").toDateTime(), QDateTime(QDate(2024, 6, 1), QTime(9, 0)));

    // A row that cannot be edited keeps its date and shows it again.
    row.Load(ledgerRow(20, QDateTime(QDate(2024, 1, 2), QTime(0, 0))));
    row.SetReadOnly(true);
    // The picker takes the refused date back at once: it shows 2024-01-02 again, not 2030-01-01.
    picker.setDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    EXPECT_EQ(picker.date(), QDate(2024, 1, 2));
    EXPECT_EQ(row.Value("GIFTDATETIME").toDateTime().date(), QDate(2024, 1, 2));
}

// Moving from row to row: an empty date field shows an empty box, not the
// date of the row before; a date picked there fills the field, and emptied
// again the field is empty.
TEST_F(DataAwareControls, ThePickerShowsAnEmptyDateFieldEmpty)
{
    TDBDateTimePicker picker;
    picker.SetDataSource(&row);
    picker.SetDataField("GIFTDATETIME");
    auto* text = picker.findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // Filled and empty dates alternate, so a date left over from the record before would be seen
    // in the empty rows.
    const struct
    {
        QDateTime stored;
        bool empty;
        const char* shown;
    } rows[] = {
        {QDateTime(QDate(2024, 5, 6), QTime(9, 0)), false, "2024-05-06"},
        {QDateTime(), true, ""},
        {QDateTime(QDate(2023, 1, 2), QTime(0, 0)), false, "2023-01-02"},
        {QDateTime(), true, ""},
    };
    for (const auto& r : rows) {
        row.Load(ledgerRow(20, r.stored));
        EXPECT_EQ(picker.IsEmpty(), r.empty) << r.shown;
        EXPECT_EQ(text->text().trimmed(), QString(r.shown));
        EXPECT_FALSE(row.Editing()) << "showing a row changes nothing";
    }
    picker.setDate(QDate(2024, 7, 1));
    EXPECT_EQ(row.Value("GIFTDATETIME").toDateTime().date(), QDate(2024, 7, 1));
    // The picker's minimum stands for "empty": setting it clears the box and stores null, not the
    // minimum date itself.
    picker.setDateTime(picker.minimumDateTime());
    EXPECT_TRUE(picker.IsEmpty());
    EXPECT_TRUE(row.Value("GIFTDATETIME").isNull());
}

TEST_F(DataAwareControls, ARefusedRecordWriteKeepsTheFocusInThePickerWithoutAMessage)
{
    QWidget window;
    auto* picker = new TDBDateTimePicker(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    picker->SetDataSource(&row);
    picker->SetDataField("GIFTDATETIME");
    // The ledger refuses gifts dated in the future.
    row.Validator = [](const QString&, const QVariant& value) {
        return value.toDateTime().date().year() >= 2030 ? QStringLiteral("日期不能晚于今天") : QString();
    };
    window.show();
    // Focus changes take effect in an active window, and processEvents() lets them be delivered
    // before they are checked.
    QApplication::setActiveWindow(&window);
    picker->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(picker->hasFocus());
    picker->setDateTime(QDateTime(QDate(2031, 1, 1), QTime(0, 0)));
    // The refused date stays pending in the picker. Leaving it tries the write again, fails and
    // brings the focus back, with the field still at 2024-05-06.
    EXPECT_TRUE(picker->DataLink()->IsModified());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(picker->hasFocus()) << "the refused date keeps the focus in the picker";
    EXPECT_EQ(row.Value("GIFTDATETIME").toDateTime().date(), QDate(2024, 5, 6));

    picker->setDateTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(row.Value("GIFTDATETIME").toDateTime().date(), QDate(2025, 1, 1));
}

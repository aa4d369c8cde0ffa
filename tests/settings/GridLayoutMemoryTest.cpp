/*
 * Takes grid layouts through their whole life against a real INI file in a temporary folder.
 * RestoreLayout notes the designed columns and applies what the file holds, the test then moves or
 * resizes columns as a user would, and SaveLayout stores what differs from the design. The order
 * goes to one key per grid in a shared section, the widths to a section of the grid's own.
 * RestoreLayout has to run before a save or a reset, since both compare with the design it noted.
 * The last tests cover small helpers that need no file: a filter choice, the sort state of grid
 * titles and counting lists.
 */
#include "settings/DBGridSortRecord.h"
#include "settings/GridLayoutMemory.h"
#include "settings/IniFile.h"
#include "settings/LastWhere.h"
#include "settings/WithCountLists.h"
#include "settings/xIniFile.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// GetGridKey makes this from TWxExpressMainForm and TFrameWxExpressTrackGrid by dropping one
// leading T from each and adding Grid1. It is the key name of this grid in DBGridOrders.
const QString kKey = QStringLiteral("WxExpressMainForm.FrameWxExpressTrackGrid.Grid1");
// The widths have a section to themselves, named by the grid key plus .ColumnWidths, so erasing it
// touches neither the orders nor another grid.
const QString kWidths = QStringLiteral("WxExpressMainForm.FrameWxExpressTrackGrid.Grid1.ColumnWidths");

// The columns as the track grid builds them from its dataset: Memo is a
// hidden field, the check box column has no field.
TGridColumns designedColumns()
{
    // The last value is Tag and equals the designed position. A column that was moved can still be
    // matched with its design through designedColumns()[column.Tag], so a column added here has to
    // keep up the numbering.
    return {
        {"TrackID", 60, true, 0},   {"CompanyName", 120, true, 1}, {"WaybillNo", 150, true, 2},
        {"Receiver", 300, true, 3}, {"Memo", 80, false, 4},        {"", 24, true, 5},
    };
}

// Includes hidden columns, and the check box column as an empty name, so tests see the full order
// in the list and not just the part that is saved.
QStringList fieldOrder(const TGridColumns& columns)
{
    QStringList names;
    for (const TGridColumn& column : columns)
        names.append(column.FieldName);
    return names;
}

// The comparison is exact and the first match wins. A missing field gives -1, which one test uses
// to show that a saved name did not add a column.
qsizetype indexOf(const TGridColumns& columns, const QString& field)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].FieldName == field)
            return i;
    }
    return -1;
}

void moveColumn(TGridColumns& columns, const QString& field, qsizetype to)
{
    // The target is the final position: Receiver moved from 3 to 0 pushes TrackID, CompanyName and
    // WaybillNo one place to the right. The field has to be in the list, since -1 is no valid
    // position for a move.
    columns.move(indexOf(columns, field), to);
}

// Puts the width straight into the list with no check of its size, so tests can also set widths
// that SaveLayout must refuse. The field has to be present.
void setWidth(TGridColumns& columns, const QString& field, int width)
{
    columns[indexOf(columns, field)].Width = width;
}

int widthOf(const TGridColumns& columns, const QString& field)
{
    return columns[indexOf(columns, field)].Width;
}

// Each test has its own folder, which starts without Options.ini. This matters because SaveLayout
// stores changed widths just when the file already exists.
class GridLayoutMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString iniPath() const { return m_dir.filePath("Options.ini"); }
    TIniFile ini() const { return TIniFile(iniPath()); }
    // Makes the file exist through a key that has nothing to do with grids. Tests of saved widths
    // need this first, and the key also shows whether the rest of the file survives a save.
    void createFile() { ASSERT_TRUE(ini().WriteString("Main-005", "LaunchCount", "3")); }

    // One lifetime of a grid frame: built from the designed columns, changed
    // by the user, destroyed. Returns the columns as they were restored.
    TGridColumns run(const std::function<void(TGridColumns&)>& userChanges = {})
    {
        TGridLayoutMemory memory(iniPath(), kKey);
        TGridColumns columns = designedColumns();
        memory.RestoreLayout(columns);
        // Copied before the user's changes, so the caller sees what came out of the file and not
        // what was done to the columns afterwards.
        const TGridColumns restored = columns;
        if (userChanges)
            userChanges(columns);
        // Runs even when no change was passed in. A run without changes therefore tests that
        // saving a restored layout keeps it or tidies it.
        memory.SaveLayout(columns);
        return restored;
    }

    QTemporaryDir m_dir;
};

TEST_F(GridLayoutMemoryTest, KeysAndOrderTexts)
{
    struct KeyCase
    {
        QString form;
        QString frame;
        QString key;
    };
    // One leading T or t is dropped from each name: TTForm becomes TForm, while MainForm has none
    // to lose. An empty form name gives an empty key, not a key with an empty first part.
    const KeyCase keys[] = {
        {"TWxExpressMainForm", "TFrameWxExpressTrackGrid", kKey},
        {"tForm1", "tFrame1", "Form1.Frame1.Grid1"},
        {"MainForm", "FrameList", "MainForm.FrameList.Grid1"},
        {"TTForm", "TFrame", "TForm.Frame.Grid1"},
        {"", "TFrameWxExpressTrackGrid", ""},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.form.toStdString());
        EXPECT_EQ(TGridLayoutMemory::GetGridKey(c.form, c.frame), c.key);
    }
    EXPECT_EQ(TGridLayoutMemory::OrdersSection(), "DBGridOrders");
    EXPECT_EQ(TGridLayoutMemory::WidthsSection(kKey), kWidths);

    // Hidden fields and columns without a field are left out; blanks go.
    TGridColumns columns = designedColumns();
    EXPECT_EQ(TGridLayoutMemory::GetColumnOrdersText(columns), "TrackID,CompanyName,WaybillNo,Receiver");
    // Position 5 is moved twice. First the check box column goes to 0, which leaves Memo at the
    // end, then Memo goes to 1. TrackID is now at 2, where it gets a name with blanks inside and
    // around it.
    columns.move(5, 0);
    columns.move(5, 1);
    columns[2].FieldName = " Track ID ";
    EXPECT_EQ(fieldOrder(columns), (QStringList{"", "Memo", " Track ID ", "CompanyName", "WaybillNo", "Receiver"}));
    EXPECT_EQ(TGridLayoutMemory::GetColumnOrdersText(columns), "TrackID,CompanyName,WaybillNo,Receiver");
    // After the two moves position 4 is WaybillNo. Hiding it must take it out of the text although
    // it has a field.
    columns[4].Visible = false;
    EXPECT_EQ(TGridLayoutMemory::GetColumnOrdersText(columns), "TrackID,CompanyName,Receiver");
    EXPECT_EQ(TGridLayoutMemory::GetColumnOrdersText({}), "");
}

TEST_F(GridLayoutMemoryTest, SavedOrderIsApplied)
{
    struct Case
    {
        const char* name;
        QString saved;
        QStringList order;
    };
    // Each saved name moves its column to the name's own place in the list, counted from 0, one
    // after the other. For WaybillNo,Weight,TrackID the first move gives WaybillNo, TrackID,
    // CompanyName, Receiver; Weight uses up place 1; TrackID then goes to 2, behind CompanyName.
    // In the last case CompanyName has place 8, which is held to the last position, 5.
    const Case cases[] = {
        {"nothing saved", "", {"TrackID", "CompanyName", "WaybillNo", "Receiver", "Memo", ""}},
        {"blanks only", "  ", {"TrackID", "CompanyName", "WaybillNo", "Receiver", "Memo", ""}},
        {"full order",
         "Receiver,WaybillNo,CompanyName,TrackID",
         {"Receiver", "WaybillNo", "CompanyName", "TrackID", "Memo", ""}},
        {"blanks and case", " receiver , WAYBILLNO", {"Receiver", "WaybillNo", "TrackID", "CompanyName", "Memo", ""}},
        // The removed field keeps its place in the counting: TrackID goes to
        // position 2, not 1.
        {"removed field leaves a gap",
         "WaybillNo,Weight,TrackID",
         {"WaybillNo", "CompanyName", "TrackID", "Receiver", "Memo", ""}},
        {"empty names count too", ",,Receiver", {"TrackID", "CompanyName", "Receiver", "WaybillNo", "Memo", ""}},
        {"position past the last column",
         "a,b,c,d,e,f,g,h,CompanyName",
         {"TrackID", "WaybillNo", "Receiver", "Memo", "", "CompanyName"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same key and starts from newly built columns, so no case sees
        // the moves of the one before.
        ASSERT_TRUE(TxIniFile::WriteString(iniPath(), "DBGridOrders", kKey, c.saved));
        TGridLayoutMemory memory(iniPath(), kKey);
        TGridColumns columns = designedColumns();
        memory.RestoreLayout(columns);
        EXPECT_EQ(fieldOrder(columns), c.order);
        // The noted order is that of the design whatever the file says, because saving and
        // resetting measure against it.
        EXPECT_EQ(memory.OriginalColumnOrdersText(), "TrackID,CompanyName,WaybillNo,Receiver");
        // Moving carries each column whole.
        for (const TGridColumn& column : columns)
            EXPECT_EQ(column, designedColumns()[column.Tag]);
    }
}

TEST_F(GridLayoutMemoryTest, SavedOrderNamingAnUnlistedFieldNeverMakesItVisible)
{
    // Memo is a hidden column, Weight no column at all.
    ASSERT_TRUE(TxIniFile::WriteString(iniPath(), "DBGridOrders", kKey, "Memo,Weight,Receiver,TrackID"));
    // Traced: Memo goes to 0, Weight uses up 1, Receiver goes to 2, giving Memo, TrackID,
    // Receiver, CompanyName, WaybillNo. Taking TrackID out and putting it at 3 gives Memo,
    // Receiver, CompanyName, TrackID, WaybillNo.
    const TGridColumns restored = run();
    EXPECT_EQ(restored.size(), designedColumns().size());
    EXPECT_EQ(indexOf(restored, "Memo"), 0);
    EXPECT_FALSE(restored[0].Visible);
    EXPECT_EQ(indexOf(restored, "Weight"), -1);
    // Weight's gap: TrackID is moved to position 3 after Receiver took 2.
    EXPECT_EQ(TGridLayoutMemory::GetColumnOrdersText(restored), "Receiver,CompanyName,TrackID,WaybillNo");
    // Saved back as the visible order only.
    EXPECT_EQ(ini().ReadString("DBGridOrders", kKey, "?"), "Receiver,CompanyName,TrackID,WaybillNo");
}

TEST_F(GridLayoutMemoryTest, OrderIsKeptOnlyWhileItDiffersFromTheDesign)
{
    createFile();
    // One moved column is enough to store the order of all visible fields, not just the field that
    // moved.
    run([](TGridColumns& columns) { moveColumn(columns, "Receiver", 0); });
    EXPECT_EQ(ini().ReadString("DBGridOrders", kKey, "?"), "Receiver,TrackID,CompanyName,WaybillNo");

    // Next run: the order comes back, the user drags the column home.
    const TGridColumns restored = run([](TGridColumns& columns) { moveColumn(columns, "Receiver", 3); });
    EXPECT_EQ(indexOf(restored, "Receiver"), 0);
    // An order equal to the design is stored as no key at all, so the grid simply follows its
    // design from then on.
    EXPECT_FALSE(ini().ValueExists("DBGridOrders", kKey));

    // Moved and moved back within one run: no key is written at all.
    run([](TGridColumns& columns) {
        moveColumn(columns, "TrackID", 2);
        moveColumn(columns, "TrackID", 0);
    });
    EXPECT_FALSE(ini().ValueExists("DBGridOrders", kKey));
    // Another grid's order and the rest of the file stay.
    ASSERT_TRUE(TxIniFile::WriteString(iniPath(), "DBGridOrders", "OtherForm.Frame.Grid1", "B,A"));
    run([](TGridColumns& columns) { moveColumn(columns, "TrackID", 1); });
    ASSERT_TRUE(ini().ValueExists("DBGridOrders", kKey));
    // TrackID comes back from the file at 1 and goes home to 0, so this close has a stored key to
    // delete. The delete must not take the other grid's key with it.
    run([](TGridColumns& columns) { moveColumn(columns, "TrackID", 0); });
    EXPECT_EQ(ini().ReadSection("DBGridOrders"), QStringList{"OtherForm.Frame.Grid1"});
    EXPECT_EQ(ini().ReadString("Main-005", "LaunchCount", ""), "3");
}

TEST_F(GridLayoutMemoryTest, WidthIsKeptWhenChangedNoticeablyAndPlausibly)
{
    struct Case
    {
        int designed;
        int changed;
        bool kept;
    };
    // A change counts from 6 pixels on, in both directions: 125 is dropped and 126 kept, 115
    // dropped and 114 kept. It must also be plausible: 300 is 3 times 100 and passes, 301 does
    // not; 1100 is 500 wider than 600 and passes, 1101 does not, though it is far below 3 times.
    const Case cases[] = {
        {120, 125, false}, {120, 126, true},  {120, 115, false}, {120, 114, true},   {100, 300, true},
        {100, 301, false}, {100, 400, false}, {600, 1100, true}, {600, 1101, false}, {30, 3, true},
    };
    createFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.designed << " -> " << c.changed);
        // Clears what the previous case stored. Otherwise RestoreLayout could apply it, and the
        // width would no longer be the designed one when it is checked below.
        ASSERT_TRUE(TxIniFile::EraseSection(iniPath(), kWidths));
        TGridLayoutMemory memory(iniPath(), kKey);
        TGridColumns columns = designedColumns();
        // Set before RestoreLayout, which takes the width it finds as the design for this case.
        setWidth(columns, "CompanyName", c.designed);
        memory.RestoreLayout(columns);
        ASSERT_EQ(widthOf(columns, "CompanyName"), c.designed);
        setWidth(columns, "CompanyName", c.changed);
        memory.SaveLayout(columns);
        // Columns at their designed width are left out, so one line at most is expected. When
        // nothing is kept, the section header must not be left behind either.
        EXPECT_EQ(ini().ReadSectionValues(kWidths),
                  c.kept ? QStringList{"CompanyName=" + QString::number(c.changed)} : QStringList{});
        EXPECT_EQ(ini().SectionExists(kWidths), c.kept);
    }
}

TEST(GridLayoutWidthPlausibility, OutOfMaxWidth)
{
    struct Case
    {
        int width;
        int reference;
        bool out;
    };
    // Two limits apply, and passing either is too wide: more than 500 above the reference, or more
    // than 3 times it. The second holds just for a positive reference, or 500 against 0 and 20
    // against -10 would be out. In the last case the difference is 4294967295, which does not fit
    // in a 32-bit int, so the subtraction needs a wider type.
    const Case cases[] = {
        {300, 100, false},
        {301, 100, true},
        {500, 0, false},
        {501, 0, true},
        {501, 1, true},
        {3, 1, false},
        {4, 1, true},
        {800, 300, false},
        {801, 300, true},
        {20, -10, false},
        {2147483647, -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " against " << c.reference);
        EXPECT_EQ(TGridLayoutMemory::IsOutOfMaxWidth(c.width, c.reference), c.out);
    }
}

TEST_F(GridLayoutMemoryTest, SavedWidthsAreAppliedWhenPlausible)
{
    // Designed: TrackID 60, CompanyName 120, WaybillNo 150, Receiver 300.
    createFile();
    // WriteOneSectionStringsText refuses a missing file, so the file had to be created first. The
    // values sit next to the limits: 180 is exactly 3 times 60, while 361 is one more than 3 times
    // 120.
    ASSERT_TRUE(TxIniFile::WriteOneSectionStringsText(iniPath(), kWidths,
                                                      "trackid=180\r\n"     // 3 times: applied, any case
                                                      "CompanyName=361\r\n" // more than 3 times: ignored
                                                      "WaybillNo=2\r\n"     // 2 pixels or less: ignored
                                                      "Receiver=801\r\n"    // 501 wider: ignored
                                                      "Weight=90\r\n"       // no such column
                                                      "Memo=abc\r\n"));     // not a number
    TGridLayoutMemory memory(iniPath(), kKey);
    TGridColumns columns = designedColumns();
    memory.RestoreLayout(columns);
    EXPECT_EQ(widthOf(columns, "TrackID"), 180);
    EXPECT_EQ(widthOf(columns, "CompanyName"), 120);
    EXPECT_EQ(widthOf(columns, "WaybillNo"), 150);
    EXPECT_EQ(widthOf(columns, "Receiver"), 300);
    EXPECT_EQ(widthOf(columns, "Memo"), 80);
    // The designed widths are noted before the saved ones are applied.
    ASSERT_NE(memory.OriginalWidths().Find_ByFieldName("TRACKID"), nullptr);
    EXPECT_EQ(memory.OriginalWidths().Find_ByFieldName("TRACKID")->Width, 60);
    // Five of the six columns are noted: Memo counts although it is hidden, the check box column
    // has no field name to be found by.
    EXPECT_EQ(memory.OriginalWidths().Count(), 5);
    EXPECT_EQ(memory.OriginalWidths().Find_ByFieldName(""), nullptr);

    // This is the section as the file has it, with the rejected lines and the file's spelling, not
    // a list of what was applied.
    EXPECT_EQ(memory.ComfortableColumnWidthsStringsText(),
              "trackid=180\r\nCompanyName=361\r\nWaybillNo=2\r\nReceiver=801\r\nWeight=90\r\nMemo=abc");
    // Closing replaces the section by what is on screen.
    memory.SaveLayout(columns);
    // On screen just TrackID differs from its design, 180 against 60. The five other lines go, and
    // the name now has the column's spelling.
    EXPECT_EQ(ini().ReadSectionValues(kWidths), QStringList{"TrackID=180"});

    // A section that already says what is on screen is left as it stands.
    ASSERT_TRUE(TxIniFile::WriteOneSectionStringsText(iniPath(), kWidths, "receiver=260"));
    // Receiver is restored at 260 and saved without a change. That the lower-case name survives
    // shows that names are compared without regard to case before anything is written.
    const TGridColumns restored = run();
    EXPECT_EQ(widthOf(restored, "Receiver"), 260);
    EXPECT_EQ(ini().ReadSectionValues(kWidths), QStringList{"receiver=260"});

    // Dragged back to the design: the section goes.
    run([](TGridColumns& columns) { setWidth(columns, "Receiver", 300); });
    EXPECT_FALSE(ini().SectionExists(kWidths));
}

TEST_F(GridLayoutMemoryTest, WithoutAnOptionsFileOnlyAChangedOrderIsSaved)
{
    // 260 against 300 would be kept in an existing file. A changed width alone must not create
    // one.
    run([](TGridColumns& columns) { setWidth(columns, "Receiver", 260); });
    EXPECT_FALSE(QFile::exists(iniPath()));

    run([](TGridColumns& columns) {
        setWidth(columns, "Receiver", 260);
        moveColumn(columns, "Receiver", 0);
    });
    ASSERT_TRUE(QFile::exists(iniPath()));
    EXPECT_EQ(ini().ReadString("DBGridOrders", kKey, "?"), "Receiver,TrackID,CompanyName,WaybillNo");
    // The order created the file before the widths were saved.
    EXPECT_EQ(ini().ReadSectionValues(kWidths), QStringList{"Receiver=260"});
}

TEST_F(GridLayoutMemoryTest, GridWithoutKeyRestoresAndSavesNothing)
{
    createFile();
    // With an empty key the widths section would be named just .ColumnWidths. This plants such a
    // section with a plausible width, so a restore that went ahead without a key would set
    // Receiver to 250 and be noticed.
    ASSERT_TRUE(TxIniFile::WriteString(iniPath(), ".ColumnWidths", "Receiver", "250"));
    const QByteArray before = [&] {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    TGridLayoutMemory memory(iniPath(), TGridLayoutMemory::GetGridKey("", "TFrameWxExpressTrackGrid"));
    TGridColumns columns = designedColumns();
    memory.RestoreLayout(columns);
    EXPECT_EQ(columns, designedColumns());
    // Under a real key both changes would be stored: the order differs, and 90 is 30 more than 60
    // and below 3 times.
    moveColumn(columns, "Receiver", 0);
    setWidth(columns, "TrackID", 90);
    memory.SaveLayout(columns);

    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The reset commands still work on screen.
    EXPECT_TRUE(memory.ResetGrid(columns).Changed);
    // The design is noted even for a grid without a key, or the reset would have nothing to go
    // back to.
    EXPECT_EQ(columns, designedColumns());
}

TEST_F(GridLayoutMemoryTest, ResetCommandsAndTheirHints)
{
    enum Command { Order, Width, Grid };
    struct Case
    {
        const char* name;
        std::function<void(TGridColumns&)> change;
        Command command;
        bool changed;
        const char* text;
        QStringList orderAfter;
        int receiverWidthAfter;
    };
    const QStringList designedOrder{"TrackID", "CompanyName", "WaybillNo", "Receiver", "Memo", ""};
    const QStringList movedOrder{"Receiver", "TrackID", "CompanyName", "WaybillNo", "Memo", ""};
    const auto none = [](TGridColumns&) {};
    const auto move = [](TGridColumns& c) { moveColumn(c, "Receiver", 0); };
    // One pixel is too little for SaveLayout to store, yet a reset counts it: any difference in a
    // visible column's width is enough.
    const auto widen = [](TGridColumns& c) { setWidth(c, "Receiver", 301); };
    const auto both = [](TGridColumns& c) {
        moveColumn(c, "Receiver", 0);
        setWidth(c, "Receiver", 301);
    };
    // A hidden column's width is no change.
    const auto hiddenWidth = [](TGridColumns& c) { setWidth(c, "Memo", 300); };
    // After both changes, Order leaves the width at 301 and Width leaves Receiver in front, so
    // each command undoes its own half. Grid undoes both and answers with the width texts, even
    // when a column was just moved.
    const Case cases[] = {
        {"order, unchanged", none, Order, false, "表格顺序未调整，不需要复位", designedOrder, 300},
        {"order, width changed", widen, Order, false, "表格顺序未调整，不需要复位", designedOrder, 301},
        {"order, moved", both, Order, true, "表格顺序已经复位", designedOrder, 301},
        {"width, unchanged", none, Width, false, "表格宽度未调整，不需要复位", designedOrder, 300},
        {"width, hidden column", hiddenWidth, Width, false, "表格宽度未调整，不需要复位", designedOrder, 300},
        {"width, moved only", move, Width, false, "表格宽度未调整，不需要复位", movedOrder, 300},
        {"width, widened by 1", both, Width, true, "表格宽度已经复位", movedOrder, 300},
        {"grid, unchanged", none, Grid, false, "表格宽度未调整，不需要复位", designedOrder, 300},
        {"grid, moved", move, Grid, true, "表格宽度已经复位", designedOrder, 300},
        {"grid, widened", widen, Grid, true, "表格宽度已经复位", designedOrder, 300},
        {"grid, both", both, Grid, true, "表格宽度已经复位", designedOrder, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGridLayoutMemory memory(iniPath(), kKey);
        TGridColumns columns = designedColumns();
        // Nothing in this test writes the file, so this call applies no saved layout and just
        // notes the design that the resets go back to.
        memory.RestoreLayout(columns);
        c.change(columns);
        // An unneeded reset must leave the list exactly as it was, including the 300 that one case
        // gives to the hidden Memo.
        const TGridColumns before = columns;
        const TGridResetHint hint = c.command == Order   ? memory.ResetColumnsOrder(columns)
                                    : c.command == Width ? memory.ResetColumnsWidth(columns)
                                                         : memory.ResetGrid(columns);
        EXPECT_EQ(hint.Changed, c.changed);
        EXPECT_EQ(hint.Text, QString::fromUtf8(c.text));
        // The icon goes with the text: 64 when something was reset, 48 when there was nothing to
        // do.
        EXPECT_EQ(hint.IconIndex, c.changed ? 64 : 48);
        EXPECT_EQ(fieldOrder(columns), c.orderAfter);
        EXPECT_EQ(widthOf(columns, "Receiver"), c.receiverWidthAfter);
        if (!c.changed) {
            EXPECT_EQ(columns, before);
        }
    }
    EXPECT_EQ(TGridResetHint::HintMilliseconds, 1500);
}

TEST_F(GridLayoutMemoryTest, ResetOfARestoredLayoutRemovesItAtClose)
{
    createFile();
    // Both changes meet the rules for saving: the order differs, and 240 is 90 more than 150
    // without passing 3 times 150.
    run([](TGridColumns& columns) {
        moveColumn(columns, "WaybillNo", 0);
        setWidth(columns, "WaybillNo", 240);
    });
    ASSERT_TRUE(ini().ValueExists("DBGridOrders", kKey));
    ASSERT_TRUE(ini().SectionExists(kWidths));

    TGridLayoutMemory memory(iniPath(), kKey);
    TGridColumns columns = designedColumns();
    memory.RestoreLayout(columns);
    ASSERT_EQ(indexOf(columns, "WaybillNo"), 0);
    ASSERT_EQ(widthOf(columns, "WaybillNo"), 240);
    EXPECT_EQ(memory.ResetGrid(columns).Text, "表格宽度已经复位");
    EXPECT_EQ(columns, designedColumns());
    // Only the screen changed so far.
    EXPECT_TRUE(ini().ValueExists("DBGridOrders", kKey));
    // The columns equal the design again, so it is this call, not the reset, that removes the key
    // and the section.
    memory.SaveLayout(columns);
    EXPECT_FALSE(ini().ValueExists("DBGridOrders", kKey));
    EXPECT_FALSE(ini().SectionExists(kWidths));
}

TEST(GridLayoutLastWhere, SettersAndGetters)
{
    TLastWhere where;
    where.F_Salesman = "Li";
    where.SetGroupID(7);
    // Setting the group replaces the whole choice, so the salesman entered before is cleared. A
    // getter gives the stored number just for its own kind: 7 belongs to a group, and GetRuleID
    // answers 0.
    EXPECT_EQ(where.F_Type, wtGroupID);
    EXPECT_EQ(where.GetGroupID(), 7);
    EXPECT_EQ(where.GetRuleID(), 0);
    EXPECT_TRUE(where.F_Salesman.isEmpty());
    where.SetFriendID(9);
    EXPECT_EQ(where.GetGroupID(), 0);
    EXPECT_EQ(where.GetFriendID(), 9);
    where.SetFlag(2);
    EXPECT_EQ(where.GetFlag(), 2);
    where.SetRuleID(4);
    EXPECT_EQ(where.GetRuleID(), 4);
    EXPECT_EQ(where.GetFlag(), 0);

    const TDateTimeRange range{QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 6, 1), QTime(0, 0))};
    where.SetDateTimeRange(range);
    EXPECT_EQ(where.F_Type, wtDateTimeRange);
    // A range has no number of its own, so the 4 of the rule set before it must not stay behind.
    EXPECT_EQ(where.F_ID, 0);
    EXPECT_EQ(where.FDateTimeRange.S_DateTime, range.S_DateTime);
    EXPECT_EQ(where.FDateTimeRange.E_DateTime, range.E_DateTime);
    where.SetAll();
    EXPECT_EQ(where.F_Type, wtAllRecords);
    EXPECT_EQ(where.GetRuleID(), 0);
    // Pins the number behind the name, so an enumerator inserted before it would fail here.
    EXPECT_EQ(static_cast<int>(wtSalesman), 11);
}

// Records what the sort record does to the grid.
class RecordingSortTarget : public TDBGridSortRecord::TTarget
{
public:
    QString ColumnFieldName(int column) const override { return QStringLiteral("F%1").arg(column); }
    // Columns 9 and 8 are the two that cannot be sorted: 9 is calculated, 8 has no query.
    bool IsCalculatedColumn(int column) const override { return column == 9; }
    bool ColumnHasQuery(int column) const override { return column != 8; }
    void SetTitleMarker(int column, int marker) override { markers[column] = marker; }
    void SetIndexFieldNames(const QString& names) override { index = names; }
    void First() override { ++firstCalls; }

    // One slot for each of the columns 0 to 9. A click on -1 must not lead to a marker call for
    // that column, as there is no slot for it.
    std::vector<int> markers = std::vector<int>(10, 0);
    // No expected index has this text, so a first click that never set the index would show.
    QString index = "untouched";
    int firstCalls = 0;
};

TEST(GridLayoutSortRecord, ClicksCycleTheArrowAndTheIndex)
{
    struct Click
    {
        int column;
        int lastColumn;
        int marker;
        QString index;
        std::vector<int> markers; // of columns 0 to 3
    };
    // Clicks on one column go round marker 1 with F1:D, marker 2 with F1, then 0 with no index;
    // FLastColumn stays 1 there, and the fourth click starts again at 1. Another column starts at
    // marker 1 and clears the old arrow. Columns 9, 8 and -1 drop the sort and set FLastColumn to
    // -1, so the next click on 2 starts afresh.
    const Click clicks[] = {
        {1, 1, 1, "F1:D", {0, 1, 0, 0}}, {1, 1, 2, "F1", {0, 2, 0, 0}},   {1, 1, 0, "", {0, 0, 0, 0}},
        {1, 1, 1, "F1:D", {0, 1, 0, 0}}, {3, 3, 1, "F3:D", {0, 0, 0, 1}}, {3, 3, 2, "F3", {0, 0, 0, 2}},
        {0, 0, 1, "F0:D", {1, 0, 0, 0}}, {9, -1, 0, "", {0, 0, 0, 0}},    {2, 2, 1, "F2:D", {0, 0, 1, 0}},
        {8, -1, 0, "", {0, 0, 0, 0}},    {2, 2, 1, "F2:D", {0, 0, 1, 0}}, {-1, -1, 0, "", {0, 0, 0, 0}},
    };
    // One record serves all clicks, because what a click does depends on the column and marker
    // left by the one before. The cases cannot be reordered.
    TDBGridSortRecord record;
    RecordingSortTarget target;
    int firstCalls = 0;
    for (const Click& click : clicks) {
        SCOPED_TRACE(testing::Message() << "click on " << click.column << " after " << record.FLastColumn);
        record.Sort_ByColumn(target, click.column);
        EXPECT_EQ(record.FLastColumn, click.lastColumn);
        EXPECT_EQ(record.FLastMarker, click.marker);
        EXPECT_EQ(target.index, click.index);
        EXPECT_EQ(std::vector<int>(target.markers.begin(), target.markers.begin() + 4), click.markers);
        // First is called exactly once per click, also when the click takes the sort away.
        EXPECT_EQ(target.firstCalls, ++firstCalls);
    }
    EXPECT_TRUE(record.GetDataFieldName_ByCalcFieldName("Calc_Checked").isEmpty());
}

TEST(GridLayoutCountLists, AddOneCountsDistinctKeys)
{
    TIntegerWithCountList integers;
    // The keys come in the order 5, 3, 8, which is the order the entries keep. After the loop 5
    // has count 3, 3 has 2 and 8 has 1.
    for (int key : {5, 3, 5, 5, 8, 3})
        integers.AddOne(key);
    TIntegerWithCount* five = integers.Find_ByKey(5);
    ASSERT_NE(five, nullptr);
    // This is no mere lookup: it adds another 5, so the count checked below is 4, and it returns
    // the entry found before instead of a new one.
    EXPECT_EQ(integers.AddOne(5), five);
    ASSERT_EQ(integers.Count(), 3);
    EXPECT_EQ((std::vector<int>{integers[0].FKey, integers[1].FKey, integers[2].FKey}), (std::vector<int>{5, 3, 8}));
    EXPECT_EQ((std::vector<int>{integers[0].FCount, integers[1].FCount, integers[2].FCount}),
              (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(integers.Find_ByKey(4), nullptr);

    TStringWithCountList texts;
    // Keys that differ just in case are one entry, which keeps the spelling it was first added
    // with: pear with 3, Apple with 2, fig with 1.
    for (const char* key : {"pear", "Apple", "fig", "PEAR", "apple", "pear"})
        texts.AddOne(QString::fromUtf8(key));
    ASSERT_EQ(texts.Count(), 3);
    ASSERT_NE(texts.Find_ByKey("APPLE"), nullptr);
    EXPECT_EQ(texts.Find_ByKey("APPLE")->FKey, "Apple");
    EXPECT_EQ(texts.Find_ByKey("Pear")->FCount, 3);
    // Sorting has to move whole entries. The counts go from 3, 2, 1 to 2, 1, 3 along with their
    // keys.
    texts.Sort_ByKey();
    EXPECT_EQ((QStringList{texts[0].FKey, texts[1].FKey, texts[2].FKey}), (QStringList{"Apple", "fig", "pear"}));
    EXPECT_EQ((std::vector<int>{texts[0].FCount, texts[1].FCount, texts[2].FCount}), (std::vector<int>{2, 1, 3}));
}

} // namespace

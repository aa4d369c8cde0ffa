/*
 * Shows real windows over a database of forty sendings and measures whether their texts fit: list
 * columns, toolbar buttons, table cells, the total and chart labels. The fixture fills the
 * database and fixes the clock before a test opens its window; the two helpers then compare pixel
 * widths. Geometry settles once a window is shown and laid out, so each test shows first and
 * measures afterwards.
 */
#include "TrackDatabaseFixture.h"
#include "miniapps/wxexpress/windows/DlgWxExpressRecycleBin.h"
#include "miniapps/wxexpress/windows/DlgWxExpressStats.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressBarChart.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"
#include "settings/Clock.h"
#include "ui/ToolBarOverflow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QMenu>
#include <QToolButton>

// Texts the windows show are not cut: checked on the widgets' geometry at
// the sizes the windows have (the list at the main window's default size,
// the dialogs at their fixed sizes), with the program's font.
namespace {

class TextsFit : public TTrackDatabaseTest
{
protected:
    // Sending i goes back i minutes and 17 days times i % 20, so 0 and 20 both fall on 15
    // December, and 19 and 39 on 26 January, 323 days earlier. That gives twenty days with two
    // sendings each, and freights that add up to 494600.
    void SetUp() override
    {
        TTrackDatabaseTest::SetUp();
        // The fixed time makes the windows' today the fixture's date, whatever day the test runs.
        // The clock is shared state, so TearDown() has to release it.
        TClock::SetFixed(now);
        // Forty sendings over most of a year, large freights: a vertical
        // scrollbar, many day bars and wide sums.
        for (int i = 0; i < 40; ++i)
            storeTrack(i % 2 + 1, QStringLiteral("SF1000000000%1").arg(i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("王五%1 13812345678 广东省深圳市南山区科技园某路%1号").arg(i),
                       now.addSecs(-60 * i - 3600 * 24 * 17 * (i % 20)), QStringLiteral("易碎"), 12345.5 + i);
    }
    void TearDown() override
    {
        TClock::Reset();
        TTrackDatabaseTest::TearDown();
    }
    // The right edge of each column of a table, against its viewport.
    static void expectColumnsInside(const QTableView& table)
    {
        // Positions are counted from the viewport's left edge, and the viewport excludes the
        // scrollbar, so a column reaching under the scrollbar fails. A right edge equal to the
        // width still fits.
        const QHeaderView* header = table.horizontalHeader();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            SCOPED_TRACE(table.model()->headerData(column, Qt::Horizontal).toString().toStdString());
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                      table.viewport()->width());
        }
    }
    // Every cell's text and every caption fits its column.
    static void expectCellsFit(const QTableWidget& table)
    {
        // The table must have an item in each cell. Cells are measured in the table's font and
        // captions in the header's, which may differ.
        const QFontMetrics metrics = table.fontMetrics();
        for (int column = 0; column < table.columnCount(); ++column) {
            const int width = table.horizontalHeader()->sectionSize(column);
            EXPECT_LE(table.horizontalHeader()->fontMetrics().horizontalAdvance(
                          table.horizontalHeaderItem(column)->text()),
                      width);
            for (int row = 0; row < table.rowCount(); ++row) {
                SCOPED_TRACE(table.item(row, column)->text().toStdString());
                EXPECT_LT(metrics.horizontalAdvance(table.item(row, column)->text()), width);
            }
        }
    }

    const QDateTime now{QDate(2026, 12, 15), QTime(10, 0)};
};

} // namespace

TEST_F(TextsFit, TheListShowsEveryColumnUpToTheRemarkAtTheDefaultSize)
{
    TWxExpressMainForm form;
    // The list's part of the main window at its default size (1200x680).
    form.resize(1200, 560);
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    // The list opens on today, where just sendings 0 and 20 fall; all forty are needed to bring up
    // the scrollbar.
    form.menuTrack_All->trigger();
    ASSERT_EQ(form.frmGrid->RecordCount(), 40);
    QTableView* grid = form.frmGrid->Grid1;
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible()) << "the scrollbar takes its width";
    expectColumnsInside(*grid);
}

TEST_F(TextsFit, AtTheMinimumSizeTheToolbarPutsWhatDoesNotFitIntoItsMoreMenu)
{
    TWxExpressMainForm form;
    // The list's part of the main window at its minimum size (600x500).
    form.resize(600 - 137, 380);
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    QCoreApplication::processEvents();
    TFrameWxExpressTrackGrid* grid = form.frmGrid;
    QFrame* bar = grid->pnlBasicToolBar;
    // A strip wider than the window would let the button checks below pass although the window's
    // edge cuts buttons off.
    ASSERT_LE(bar->width(), form.width()) << "the strip takes the width it is given";
    QToolButton* more = grid->ToolBarOverflow()->MoreButton();
    ASSERT_TRUE(more->isVisible());
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (!button->isVisible())
            continue;
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_LE(button->geometry().right(), bar->contentsRect().right()) << "not cut by the strip's edge";
    }
    EXPECT_TRUE(grid->btnAddTrack_1->isVisible()) << "the first button stays in the strip";
    const QList<QAbstractButton*> overflowed = grid->ToolBarOverflow()->Overflowed();
    ASSERT_FALSE(overflowed.isEmpty());
    EXPECT_TRUE(overflowed.contains(grid->btnBaseRefresh));

    // The menu offers them and works them.
    Q_EMIT more->menu()->aboutToShow();
    // The signal above stands in for opening the menu; the items are read after it, so that a menu
    // filled on opening is complete.
    QStringList offered;
    for (QAction* item : more->menu()->actions())
        offered << item->text();
    EXPECT_TRUE(offered.contains(grid->btnBaseRefresh->text())) << offered.join(' ').toStdString();
    bool refreshed = false;
    QObject::connect(grid->btnBaseRefresh, &QToolButton::clicked, grid, [&] { refreshed = true; });
    for (QAction* item : more->menu()->actions()) {
        if (item->text() == grid->btnBaseRefresh->text())
            item->trigger();
    }
    EXPECT_TRUE(refreshed);

    // With room again every button is back and the menu goes.
    form.resize(1400, 560);
    QTRY_VERIFY_WITH_TIMEOUT(!more->isVisible(), 2000);
    EXPECT_TRUE(grid->btnBaseRefresh->isVisible());
    EXPECT_TRUE(grid->ToolBarOverflow()->Overflowed().isEmpty());
}

TEST_F(TextsFit, StatsShowWholeSumsAndChartLabelsBelowTheAxisInsideTheChart)
{
    TDlgWxExpressStats stats(nullptr);
    stats.show();
    for (const QString& by : {QStringLiteral("按日"), QStringLiteral("按月"), QStringLiteral("按快递公司")}) {
        SCOPED_TRACE(by.toStdString());
        stats.cboBy->setCurrentIndex(stats.cboBy->findText(by));
        // From the second round on the period is already 全部 and setting it again signals no
        // change, so the new grouping alone has to refresh the table and the chart.
        stats.cboPeriod->setCurrentIndex(stats.cboPeriod->findText(QStringLiteral("全部")));
        // The layout takes the table's new minimum width.
        QCoreApplication::processEvents();
        expectColumnsInside(*stats.tblStats);
        expectCellsFit(*stats.tblStats);
        EXPECT_LE(stats.lblTotal->fontMetrics().horizontalAdvance(stats.lblTotal->text()),
                  stats.lblTotal->contentsRect().width());

        const TWxExpressBarChart& chart = *stats.chart;
        ASSERT_FALSE(chart.Bars().isEmpty());
        const QRect plot = chart.PlotRect();
        // Steps from one labelled bar to the next: with LabelEvery() at 3 these are bars 0, 3 and
        // 6. It must be at least 1, or the loop would not end.
        for (int i = 0; i < chart.Bars().size(); i += chart.LabelEvery()) {
            const QRectF label = chart.LabelRect(i);
            SCOPED_TRACE(chart.Bars().at(i).Label.toStdString());
            // QRect's bottom() is one less than top plus height: a plot at 10 with height 100
            // gives 109, so the axis lies at 110 and the label has to start below that.
            EXPECT_GT(label.top(), plot.bottom() + 1) << "not on the axis";
            EXPECT_LE(label.bottom(), chart.height());
            EXPECT_GE(label.left(), 0);
            EXPECT_LE(label.right(), chart.width());
            EXPECT_LE(chart.fontMetrics().horizontalAdvance(chart.Bars().at(i).Label), label.width());
            if (i + chart.LabelEvery() < chart.Bars().size()) {
                EXPECT_LE(label.right(), chart.LabelRect(i + chart.LabelEvery()).left()) << "no overlap";
            }
        }
    }
}

TEST_F(TextsFit, TheEmptyRecycleBinGivesEachColumnTheWidthOfItsValues)
{
    TDlgWxExpressRecycleBin bin(nullptr);
    bin.show();
    QTableWidget* table = bin.tblBin;
    ASSERT_EQ(table->rowCount(), 0);
    const QFontMetrics metrics = table->fontMetrics();
    const QHeaderView* header = table->horizontalHeader();
    struct Case
    {
        int column;
        QString value;
    };
    // With no rows to size by, sample values are measured: the number has the form SetUp() stores,
    // and 12345.50 is the freight of sending 0. Columns missing here, such as 0 and 5, are held to
    // their caption below.
    const Case cases[] = {
        {1, QStringLiteral("2026-12-15 10:00")},
        {2, QStringLiteral("2026-12-15 10:00")},
        {3, QStringLiteral("顺丰快递")},
        {4, QStringLiteral("SF1000000000001")},
        {6, QStringLiteral("12345.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_GT(header->sectionSize(c.column), metrics.horizontalAdvance(c.value));
    }
    for (int column = 0; column < header->count(); ++column)
        EXPECT_GT(header->sectionSize(column),
                  header->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(column)->text()));
    // Wide columns must not be won by pushing the last ones out of view.
    expectColumnsInside(*table);
}

/*
 * Counts the sendings between two dates, grouped by day, month or courier, and shows them as a
 * table, a bar chart and a total line. A chosen period is turned into dates by applyPeriod, which
 * counts at once; a date changed by hand goes through dateStepped, which waits for a pause first.
 * Both end in Recount, which reads the two date boxes and the grouping and keeps the outcome in
 * m_result. The export builds its table from that kept result without counting again.
 */
#include "DlgWxExpressStats.h"

#include "data/AnyDB.h"
#include "data/TableExport.h"
#include "miniapps/wxexpress/windows/WxExpressBarChart.h"
#include "settings/Clock.h"
#include "settings/DateTimeRange.h"
#include "ui/ExportSaveDialog.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"
#include "ui/RowChangeDebounce.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One choice of the period box: the text shown and the range type stored as the item's data.
struct Period
{
    const char* caption;
    TDateRangeType type;
};
// The positions matter. The constructor selects index 4 for "本月", and dateStepped takes the last
// entry as the custom period, so "自定义" has to stay at the end.
constexpr Period kPeriods[] = {
    {"今天", dtToday},     {"昨天", dtYesterday}, {"最近10天", dtRecent10Days}, {"最近30天", dtRecent30Days},
    {"本月", dtThisMonth}, {"上月", dtPreMonth},  {"今年", dtThisYear},        {"全部", dtAllDays},
    {"自定义", dtCustom},
};

} // namespace

TDlgWxExpressStats::TDlgWxExpressStats(QWidget* owner) : TBaseDialog(owner)
{
    setWindowTitle(QStringLiteral("统计"));
    SetDesignedClientSize(900, 520);

    cboPeriod = new QComboBox(this);
    cboPeriod->setObjectName(QStringLiteral("cboPeriod"));
    for (const Period& period : kPeriods)
        cboPeriod->addItem(QString::fromUtf8(period.caption), static_cast<int>(period.type));
    dtFrom = new QDateEdit(this);
    dtTo = new QDateEdit(this);
    for (QDateEdit* edit : {dtFrom, dtTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cboBy = new QComboBox(this);
    cboBy->setObjectName(QStringLiteral("cboBy"));
    cboBy->addItem(QStringLiteral("按日"), static_cast<int>(T005WxExpressStats::By::Day));
    cboBy->addItem(QStringLiteral("按月"), static_cast<int>(T005WxExpressStats::By::Month));
    cboBy->addItem(QStringLiteral("按快递公司"), static_cast<int>(T005WxExpressStats::By::Courier));
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);

    tblStats = new QTableWidget(this);
    tblStats->setObjectName(QStringLiteral("tblStats"));
    tblStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblStats->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblStats->verticalHeader()->hide();
    chart = new TWxExpressBarChart(this);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("时段"), this));
    bar->addWidget(cboPeriod);
    bar->addWidget(new QLabel(QStringLiteral("从"), this));
    bar->addWidget(dtFrom);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(dtTo);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("分组"), this));
    bar->addWidget(cboBy);
    bar->addStretch(1);
    bar->addWidget(btnExport);
    bar->addWidget(btnClose);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tblStats);
    splitter->addWidget(chart);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblTotal);

    connect(cboPeriod, &QComboBox::currentIndexChanged, this, &TDlgWxExpressStats::applyPeriod);
    // Holding an arrow key on a date steps through days: a count per step
    // would read a year of sendings dozens of times.
    RecountLater = new TRowChangeDebounce(this, 300);
    // Recount stops this timer before it does anything else, so the timer has to exist before the
    // combo boxes below are set and fire their signals.
    RecountLater->SetAction([this] { Recount(); });
    connect(dtFrom, &QDateEdit::dateChanged, this, &TDlgWxExpressStats::dateStepped);
    connect(dtTo, &QDateEdit::dateChanged, this, &TDlgWxExpressStats::dateStepped);
    connect(cboBy, &QComboBox::currentIndexChanged, this, &TDlgWxExpressStats::Recount);
    connect(btnExport, &QPushButton::clicked, this, &TDlgWxExpressStats::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &TDlgWxExpressStats::reject);
    // This month by courier: what the monthly bill is checked against.
    cboBy->setCurrentIndex(2);
    cboPeriod->setCurrentIndex(4);
    applyPeriod();
}

T005WxExpressStats::By TDlgWxExpressStats::CurrentBy() const
{
    return static_cast<T005WxExpressStats::By>(cboBy->currentData().toInt());
}

void TDlgWxExpressStats::applyPeriod()
{
    const auto type = static_cast<TDateRangeType>(cboPeriod->currentData().toInt());
    // The custom period has no dates of its own: the boxes keep theirs and nothing is counted.
    if (type == dtCustom)
        return;
    const TDateTimeRange range = TxDateTime::MakeDateTimeRange(type, TClock::Now());
    QDate from = range.S_DateTime.date();
    // The end of the range is taken as exclusive. One millisecond less turns an end at midnight
    // into the day before, while an end within a day stays on that day.
    QDate to = range.E_DateTime.addMSecs(-1).date();
    if (type == dtAllDays) {
        // From the first sending to today (or a later sending), not the
        // calendar's ends.
        const TAnyDB* db = TAnyDB::Global();
        const auto sent = db ? T005WxExpressStats::SentDays(db->Connection()) : std::nullopt;
        // Without a database or any sending both ends are today.
        from = sent ? std::min(sent->first, TClock::Today()) : TClock::Today();
        to = sent ? std::max(sent->second, TClock::Today()) : TClock::Today();
    }
    // Unblocked, setDate would call dateStepped, which would switch the period just chosen to the
    // custom one and start a second, delayed count.
    const QSignalBlocker blockFrom(dtFrom);
    const QSignalBlocker blockTo(dtTo);
    dtFrom->setDate(from);
    dtTo->setDate(to);
    Recount();
}

void TDlgWxExpressStats::dateStepped()
{
    // A date typed or stepped by hand makes the period a custom one.
    const QSignalBlocker block(cboPeriod);
    // The blocked signal keeps applyPeriod from running for this change of the box.
    cboPeriod->setCurrentIndex(cboPeriod->count() - 1);
    // Each further step starts the 300 ms again, so only the last date of a run is counted.
    RecountLater->Restart();
}

void TDlgWxExpressStats::Recount()
{
    // A count still waiting would only repeat this one, which already reads the current dates.
    RecountLater->Stop();
    ++m_recounts;
    const TAnyDB* db = TAnyDB::Global();
    const QDate from = dtFrom->date();
    // An end before the start counts the start day alone: from the 10th to the 7th becomes the
    // 10th to the 10th. The total line shows the dates used, not the ones in the boxes.
    const QDate to = std::max(dtFrom->date(), dtTo->date());
    // The end passed on is the start of the day after, so the whole last day is included. From the
    // 3rd to the 5th runs from 0:00 on the 3rd up to 0:00 on the 6th.
    m_result =
        db ? T005WxExpressStats::Count(db->Connection(), from.startOfDay(), to.addDays(1).startOfDay(), CurrentBy())
           : T005WxExpressStats::Result{};
    const TExportTable table = T005WxExpressStats::Table(m_result, CurrentBy());
    // clear also removes the header texts. The column count has to be set before the captions,
    // because labels are only given to columns that exist.
    tblStats->clear();
    tblStats->setColumnCount(static_cast<int>(table.Captions.size()));
    tblStats->setHorizontalHeaderLabels(table.Captions);
    tblStats->setRowCount(static_cast<int>(table.Rows.size()));
    for (int row = 0; row < static_cast<int>(table.Rows.size()); ++row) {
        for (int column = 0; column < table.Rows[row].size(); ++column) {
            auto* item = new QTableWidgetItem(table.Rows[row].at(column));
            // The first column holds the group's name and stays left-aligned; the others are
            // figures and line up on the right.
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblStats->setItem(row, column, item);
        }
    }
    tblStats->resizeColumnsToContents();
    // The sums are the point of the table: it takes the width its columns
    // need (with room for a vertical scrollbar); the chart gets the rest.
    tblStats->setMinimumWidth(tblStats->horizontalHeader()->length() + 2 * tblStats->frameWidth() +
                              tblStats->verticalScrollBar()->sizeHint().width());
    // The bars come from the result's rows and not from the display table, whose totals would
    // otherwise stand among them as a bar.
    QList<TWxExpressBarChart::Bar> bars;
    for (const T005WxExpressStats::Row& row : m_result.Rows)
        bars << TWxExpressBarChart::Bar{row.Key, row.Count};
    chart->SetBars(bars);
    lblTotal->setText(
        m_result.Ok ? QStringLiteral("%1 至 %2 共寄件 %3 件")
                          .arg(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")))
                          .arg(m_result.Count)
                    : QStringLiteral("统计失败：%1").arg(m_result.Error));
    // After a failed count there is no table worth saving, and the total line shows the error
    // instead.
    btnExport->setEnabled(m_result.Ok);
}

void TDlgWxExpressStats::btnExportClick()
{
    const auto target = TExportSaveDialog::Ask(this, QStringLiteral("寄件统计"));
    if (!target)
        return;
    const QString& fileName = target->FileName;
    const TTableExport::Format format = target->FileFormat;
    QString error;
    // The table is built from m_result and the grouping by the same call as in Recount. Changing
    // the grouping recounts at once, so the two belong together here.
    if (!TTableExport::Write(T005WxExpressStats::Table(m_result, CurrentBy()), fileName, format, &error))
        TProcedure::MsgBox(this, error, QStringLiteral("错误"), TProcedure::MB_ICONERROR);
    else
        TProcedure::MsgBox(this, QStringLiteral("导出成功！目标文件：%1").arg(fileName), QStringLiteral("导出成功！"),
                           TProcedure::MB_ICONINFORMATION);
}

void TDlgWxExpressStats_UI::Show(QWidget* owner)
{
    TDlgWxExpressStats dialog(owner);
    TxModalDialog::Exec(dialog);
}

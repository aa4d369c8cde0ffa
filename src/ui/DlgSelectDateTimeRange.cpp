/*
 * Builds the range dialog and runs it modally for callers that pass their range by reference. The
 * pickers hold the range itself: the getters work it out from them and the setters write to them,
 * both converting through TxDateTimeRangeForm by the date-only flag, so the flag must be set
 * before the range. Presets and menu items meet in confirm(), which fills the pickers and clicks
 * OK, so they pass the same check as a range typed by hand. Callers read the result once Exec()
 * has returned mrOK.
 */
#include "DlgSelectDateTimeRange.h"

#include "settings/Clock.h"
#include "ui/DateTimeRangeForm.h"
#include "ui/DialogPlacement.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QClipboard>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Widths at design size; they go through Scaled() before use.
constexpr int kDateWidth = 101;
constexpr int kTimeWidth = 89;

QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

// Each handler carries its own copy of the day and the callback, as it runs long after this loop.
// The menu is the connection's context, so the handlers end with it.
void fillMenu(QMenu* menu, const QList<TRangeMenuItem>& items, const std::function<void(const QDate&)>& onClick)
{
    for (const TRangeMenuItem& item : items) {
        QAction* action = menu->addAction(item.Caption);
        action->setEnabled(item.Enabled);
        const QDate day = item.Day;
        QObject::connect(action, &QAction::triggered, menu, [onClick, day] { onClick(day); });
        if (item.SeparatorAfter)
            menu->addSeparator();
    }
}

// Runs before each opening, so the menu is rebuilt instead of extended. The old submenus are
// collected before new ones are added; collected later, the new ones would be deleted too.
void fillSubMenus(QMenu* menu, const QList<TRangeSubMenu>& subMenus, const std::function<void(const QDate&)>& onClick)
{
    // clear() leaves the submenus of the last showing behind.
    const auto previous = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    // Deletion waits for the event loop, so a submenu still busy with its own click is not
    // destroyed under it.
    for (QMenu* sub : previous)
        sub->deleteLater();
    menu->clear();
    for (const TRangeSubMenu& sub : subMenus)
        fillMenu(menu->addMenu(sub.Caption), sub.Items, onClick);
}

} // namespace

TDlgSelectDateTimeRange::TDlgSelectDateTimeRange(QWidget* owner) : TBaseDialog(owner)
{
    setWindowTitle(QStringLiteral("选择起止时间范围"));
    SetDesignedClientSize(432, 328);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(4), 0, Scaled(4), Scaled(4));
    layout->setSpacing(0);
    // Both panels must exist before they go into the layout. The stretch of 1 gives the upper one
    // the spare height.
    createTop();
    createPresetButtons();
    layout->addWidget(layoutTop, 1);
    layout->addWidget(pnlButtons);
    createYearMenu();

    // Left empty here; the click handlers fill both menus at each opening.
    PopupMenuOneMonth = new QMenu(this);
    PopupMenuOneMonth->setObjectName(QStringLiteral("PopupMenuOneMonth"));
    PopupMenuOneDay = new QMenu(this);
    PopupMenuOneDay->setObjectName(QStringLiteral("PopupMenuOneDay"));

    // Stands until a caller sets its own range. The date-only flag is still false here, so these
    // values are converted in date-time mode.
    const QDateTime today = TClock::Today().startOfDay();
    SetS_DateTime(today);
    SetE_DateTime(today);
    btnOK->setFocus();
}

void TDlgSelectDateTimeRange::createTop()
{
    layoutTop = new QWidget(this);
    layoutTop->setObjectName(QStringLiteral("layoutTop"));

    const auto makeDate = [this](const char* name) {
        auto* picker = new QDateEdit(layoutTop);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        picker->setFont(boldFont(font()));
        // Comes after the format and the font, because the size hint that dateWidth() reads
        // depends on both.
        picker->setFixedWidth(dateWidth(picker));
        return picker;
    };
    const auto makeTime = [this](const char* name) {
        auto* picker = new QTimeEdit(layoutTop);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        picker->setFont(boldFont(font()));
        picker->setFixedWidth(Scaled(kTimeWidth));
        return picker;
    };
    const auto makeSpeed = [this](const QString& text, const char* name) {
        auto* button = new QToolButton(layoutTop);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setAutoRaise(true);
        // An explicit hide() outlasts the showing of the parent, so the button stays out of sight
        // until show() is called on it.
        button->hide();
        return button;
    };

    dtpBeginDate = makeDate("dtpBeginDate");
    dtpBeginTime = makeTime("dtpBeginTime");
    dtpEndDate = makeDate("dtpEndDate");
    dtpEndTime = makeTime("dtpEndTime");
    btnCopy1 = makeSpeed(QStringLiteral("复制"), "btnCopy1");
    btnPaste1 = makeSpeed(QStringLiteral("粘贴"), "btnPaste1");
    btnCopy2 = makeSpeed(QStringLiteral("复制"), "btnCopy2");
    btnPaste2 = makeSpeed(QStringLiteral("粘贴"), "btnPaste2");

    btnOK = new QPushButton(QStringLiteral("确定"), layoutTop);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setFixedSize(Scaled(82), Scaled(27));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), layoutTop);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(Scaled(81), Scaled(27));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scaled(4));
    grid->setVerticalSpacing(Scaled(8));
    grid->addWidget(new QLabel(QStringLiteral("开始时间："), layoutTop), 0, 0);
    grid->addWidget(dtpBeginDate, 0, 1);
    grid->addWidget(dtpBeginTime, 0, 2);
    grid->addWidget(btnCopy1, 0, 3);
    grid->addWidget(btnPaste1, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("结束时间："), layoutTop), 1, 0);
    grid->addWidget(dtpEndDate, 1, 1);
    grid->addWidget(dtpEndTime, 1, 2);
    grid->addWidget(btnCopy2, 1, 3);
    grid->addWidget(btnPaste2, 1, 4);

    auto* okCancel = new QHBoxLayout;
    okCancel->setSpacing(Scaled(12));
    okCancel->addStretch(1);
    okCancel->addWidget(btnOK);
    okCancel->addWidget(btnCancel);
    okCancel->addStretch(1);

    auto* rows = new QHBoxLayout;
    rows->addStretch(1);
    rows->addLayout(grid);
    rows->addStretch(1);

    auto* column = new QVBoxLayout(layoutTop);
    column->setContentsMargins(0, Scaled(8), 0, Scaled(8));
    column->setSpacing(Scaled(14));
    column->addStretch(1);
    column->addLayout(rows);
    column->addLayout(okCancel);
    column->addStretch(1);

    // Each call places its second widget right after its first, so the calls must run in chain
    // order: both dates, OK, both times, Cancel.
    setTabOrder(dtpBeginDate, dtpEndDate);
    setTabOrder(dtpEndDate, btnOK);
    setTabOrder(btnOK, dtpBeginTime);
    setTabOrder(dtpBeginTime, dtpEndTime);
    setTabOrder(dtpEndTime, btnCancel);

    // Also reached from confirm() through click(). In date mode the days shown are compared, so
    // the same day in both pickers passes as a range of one day; an end one day earlier is
    // refused.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // A range that ends before it starts lists nothing: refused, not
        // taken for an empty list.
        const bool backwards = FIsDateOnley ? dtpEndDate->date() < dtpBeginDate->date() : E_DateTime() < S_DateTime();
        if (backwards) {
            TProcedure::ShowHintText(layoutTop, QStringLiteral("结束时间早于开始时间，请重新选择！"), 48, 1500);
            // Returning without done() keeps the dialog open, with the focus on the value to
            // correct.
            dtpEndDate->setFocus();
            return;
        }
        done(mrOK);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnCopy1, &QToolButton::clicked, this, [this] { copyToClipboard(S_DateTime()); });
    connect(btnCopy2, &QToolButton::clicked, this, [this] { copyToClipboard(E_DateTime()); });
    connect(btnPaste1, &QToolButton::clicked, this, [this] { pasteFromClipboard(true); });
    connect(btnPaste2, &QToolButton::clicked, this, [this] { pasteFromClipboard(false); });
}

// Needs pnlButtons with its QGridLayout already in place. Columns 0 to 3 keep their number and
// later ones move one to the right, so column 4 lands in grid column 5 and column 5 in grid column
// 6.
QPushButton* TDlgSelectDateTimeRange::addPreset(const QString& caption, const char* name, int column, int row)
{
    auto* button = new QPushButton(caption, pnlButtons);
    button->setObjectName(QString::fromLatin1(name));
    // An auto-default button takes over Enter while it has the focus; without that, Enter stays
    // with OK.
    button->setAutoDefault(false);
    // The grid's fifth column stands a little apart from the months.
    static_cast<QGridLayout*>(pnlButtons->layout())->addWidget(button, row, column < 4 ? column : column + 1);
    return button;
}

void TDlgSelectDateTimeRange::createPresetButtons()
{
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFrameShape(QFrame::StyledPanel);
    // The buttons as large as the system's style wants them: its font and
    // frames decide, not the sizes designed for another system.
    auto* grid = new QGridLayout(pnlButtons);
    grid->setContentsMargins(Scaled(16), Scaled(16), Scaled(16), Scaled(12));
    grid->setHorizontalSpacing(Scaled(2));
    grid->setVerticalSpacing(Scaled(3));
    // No button goes into grid column 4; its minimum width is the gap.
    grid->setColumnMinimumWidth(4, Scaled(8));

    struct Preset
    {
        const char* caption;
        const char* name;
        int column;
        int row;
    };
    // The caption is more than a label: the click handler passes it to PresetRange(), which finds
    // the range by it. A caption changed here alone would lose its range.
    static const Preset presets[] = {
        {"今天", "btnDay0", 0, 0},          {"昨天", "btnDay1", 1, 0},        {"最近10天", "btnDay9", 2, 0},
        {"最近30天", "btnDay30", 3, 0},     {"本月", "btnThisMonth", 4, 0},   {"今年", "btnYear0", 5, 0},
        {"1月", "btnMonth1", 0, 1},         {"2月", "btnMonth2", 1, 1},       {"3月", "btnMonth3", 2, 1},
        {"4月", "btnMonth4", 3, 1},         {"上月", "btnPreMonth", 4, 1},    {"去年", "btnYear_1", 5, 1},
        {"5月", "btnMonth5", 0, 2},         {"6月", "btnMonth6", 1, 2},       {"7月", "btnMonth7", 2, 2},
        {"8月", "btnMonth8", 3, 2},         {"前年", "btnYear_2", 5, 2},      {"9月", "btnMonth9", 0, 3},
        {"10月", "btnMonth10", 1, 3},       {"11月", "btnMonth11", 2, 3},     {"12月", "btnMonth12", 3, 3},
        {"1月-3月", "btnQuarter1", 0, 4},   {"4月-6月", "btnQuarter2", 1, 4}, {"7月-9月", "btnQuarter3", 2, 4},
        {"10月-12月", "btnQuarter4", 3, 4}, {"全部", "btnAll", 5, 4},         {"前天", "btnDay2", 4, 4},
    };
    for (const Preset& preset : presets) {
        const QString caption = QString::fromUtf8(preset.caption);
        QPushButton* button = addPreset(caption, preset.name, preset.column, preset.row);
        connect(button, &QPushButton::clicked, this, [this, button] { presetClicked(button->text()); });
    }
    // Looked up by object name, so the table must keep an entry "btnDay2", or the next line would
    // use a null pointer. The button stays connected while hidden, and PresetButton() still finds
    // it.
    btnDay2 = findChild<QPushButton*>(QStringLiteral("btnDay2"));
    btnDay2->hide();

    // These three open menus instead of confirming a range, so they stand outside the table and
    // fill the cells it leaves free.
    btnOneMonth = addPreset(QStringLiteral("某年某月"), "btnOneMonth", 4, 2);
    bntOneDay = addPreset(QStringLiteral("某月某日"), "bntOneDay", 4, 3);
    btnYear_More = addPreset(QStringLiteral("20xx年"), "btnYear_More", 5, 3);
    connect(btnOneMonth, &QPushButton::clicked, this, &TDlgSelectDateTimeRange::btnOneMonthClick);
    connect(bntOneDay, &QPushButton::clicked, this, &TDlgSelectDateTimeRange::bntOneDayClick);
    // The menu is created after this connection; that works because the member is read at the
    // click.
    connect(btnYear_More, &QPushButton::clicked, this, [this] { PopupMenuYear->popup(QCursor::pos()); });
}

// Filled once, at construction, unlike the month and day menus, so its years are those offered
// when the dialog was made.
void TDlgSelectDateTimeRange::createYearMenu()
{
    PopupMenuYear = new QMenu(this);
    PopupMenuYear->setObjectName(QStringLiteral("PopupMenuYear"));
    popAll = PopupMenuYear->addAction(QStringLiteral("全部"));
    PopupMenuYear->addSeparator();
    popYearMode = PopupMenuYear->addAction(QStringLiteral("年份"));
    popYearMode->setVisible(false);
    connect(popAll, &QAction::triggered, this,
            [this] { confirm(TxDateTimeRangeForm::AllYearsItemRange(), popAll->text()); });

    // The year items share the handler of the hidden "年份" item.
    const auto yearClick = [this](const QDate& firstDay) {
        // Only the year of the item's day counts: 2023-01-01 gives the range of 2023 and the name
        // "2023年".
        confirm(TxDateTimeRangeForm::YearItemRange(firstDay.year()), QStringLiteral("%1年").arg(firstDay.year()));
    };
    fillMenu(PopupMenuYear, TxDateTimeRangeForm::YearMenu(TClock::Now()), yearClick);
}

int TDlgSelectDateTimeRange::dateWidth(const QDateEdit* picker) const
{
    // The designed width, unless the style's drop-down button leaves too
    // little room for the whole date.
    return qMax(Scaled(kDateWidth), picker->sizeHint().width());
}

// Call it before the range is set: the flag decides how setters and getters convert, and the
// pickers' present values are not converted again.
void TDlgSelectDateTimeRange::SetIsDateOnly(bool value)
{
    FIsDateOnley = value;
    if (!value)
        return;
    dtpBeginTime->hide();
    dtpEndTime->hide();
    // The date picker takes the room of the hidden time picker: 101 * 2 = 202 at design size,
    // against 101 + 4 + 89 = 194 for both with their spacing. The base is not the current width,
    // so a second call does not double it again.
    dtpBeginDate->setFixedWidth(dateWidth(dtpBeginDate) * 2);
    dtpEndDate->setFixedWidth(dateWidth(dtpBeginDate) * 2);
}

// Worked out from the pickers at each call, so edits by the user count at once.
QDateTime TDlgSelectDateTimeRange::S_DateTime() const
{
    return TxDateTimeRangeForm::StartFromPickers({dtpBeginDate->date(), dtpBeginTime->time()}, FIsDateOnley);
}

void TDlgSelectDateTimeRange::SetS_DateTime(const QDateTime& value)
{
    const TRangePickerValue pickers = TxDateTimeRangeForm::StartToPickers(value, FIsDateOnley);
    // A QDateEdit ignores an invalid date, and a QTimeEdit an invalid time; the picker then keeps
    // what it showed.
    dtpBeginDate->setDate(pickers.Date);
    dtpBeginTime->setTime(pickers.Time);
}

QDateTime TDlgSelectDateTimeRange::E_DateTime() const
{
    return TxDateTimeRangeForm::EndFromPickers({dtpEndDate->date(), dtpEndTime->time()}, FIsDateOnley);
}

// In date mode the day shown and the end of the range differ, so code that needs the end should
// ask E_DateTime(), not the picker.
void TDlgSelectDateTimeRange::SetE_DateTime(const QDateTime& value)
{
    const TRangePickerValue pickers = TxDateTimeRangeForm::EndToPickers(value, FIsDateOnley);
    dtpEndDate->setDate(pickers.Date);
    dtpEndTime->setTime(pickers.Time);
}

// Compares the whole text and searches every button in the panel, the three that open menus
// included. Null when no caption matches.
QPushButton* TDlgSelectDateTimeRange::PresetButton(const QString& caption) const
{
    const auto buttons = pnlButtons->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// A caption without a range does nothing and leaves the dialog open. Clock and offset are read at
// the click, so OffsetTime may be set after construction.
void TDlgSelectDateTimeRange::presetClicked(const QString& caption)
{
    if (const auto range = TxDateTimeRangeForm::PresetRange(caption, TClock::Now(), OffsetTime))
        confirm(*range, caption);
}

// The pickers and the name come first, because click() runs the OK handler at once, and that reads
// the pickers and may end the dialog.
void TDlgSelectDateTimeRange::confirm(const TDateTimeRange& range, const QString& rangeName)
{
    SetS_DateTime(range.S_DateTime);
    SetE_DateTime(range.E_DateTime);
    RangeName = rangeName;
    btnOK->click();
}

void TDlgSelectDateTimeRange::btnOneMonthClick()
{
    // Filled at each click, so the items follow the clock. The empty name marks a range that no
    // preset gave.
    fillSubMenus(PopupMenuOneMonth, TxDateTimeRangeForm::OneMonthMenu(TClock::Now()),
                 [this](const QDate& day) { confirm(TxDateTimeRangeForm::OneMonthItemRange(day), QString()); });
    popupBelow(PopupMenuOneMonth, btnOneMonth);
}

void TDlgSelectDateTimeRange::bntOneDayClick()
{
    fillSubMenus(PopupMenuOneDay, TxDateTimeRangeForm::OneDayMenu(TClock::Now()),
                 [this](const QDate& day) { confirm(TxDateTimeRangeForm::OneDayItemRange(day), QString()); });
    popupBelow(PopupMenuOneDay, bntOneDay);
}

// The menu must be filled before this call, as its size hint decides the position on the left.
void TDlgSelectDateTimeRange::popupBelow(QMenu* menu, QWidget* button)
{
    const QPoint bottomLeft = button->mapToGlobal(QPoint(0, button->height()));
    QPoint at = bottomLeft;
    // Near the screen's right edge the menu hangs to the left of the
    // button's lower right corner instead.
    if (const QScreen* screen = button->screen()) {
        const QRect area = screen->geometry();
        // With a screen from 0 to 1920 and a button 80 wide at 1800, 1800 + 80 + 50 = 1930 passes
        // the edge, so a menu 120 wide starts at 1880 - 120 = 1760. At 1780 the sum is 1910 and
        // the menu stays under the button's left corner.
        if (area.x() + area.width() < bottomLeft.x() + button->width() + 50)
            at = QPoint(bottomLeft.x() + button->width() - menu->sizeHint().width(), bottomLeft.y());
    }
    // popup() returns at once; the choice arrives later through the action's triggered signal.
    menu->popup(at);
}

void TDlgSelectDateTimeRange::copyToClipboard(const QDateTime& value)
{
    QGuiApplication::clipboard()->setText(TxDateTimeRangeForm::CopyText(value));
}

// Clipboard text that gives no date and time leaves the pickers as they are.
void TDlgSelectDateTimeRange::pasteFromClipboard(bool start)
{
    const auto value = TxDateTimeRangeForm::PastedDateTime(QGuiApplication::clipboard()->text());
    if (!value)
        return;
    if (start)
        SetS_DateTime(*value);
    else
        SetE_DateTime(*value);
}

void TDlgSelectDateTimeRange::setVisible(bool visible)
{
    // The base runs first, so the move below has the last word on the position and uses the size
    // of the shown dialog.
    TBaseDialog::setVisible(visible);
    // This dialog sits in the middle of the work area rather than at the
    // program's usual place.
    if (visible && !m_centred) {
        // Centred at the first showing only, so this code does not pull the dialog back later.
        m_centred = true;
        move(TxDialogPlacement::CentredOnWorkArea(WorkArea(), size()));
    }
}

bool TDlgSelectDateTimeRange_UI::Show_ForDate(QWidget* AOwner, QDateTime& AS_DateTime, QDateTime& AE_DateTime,
                                              QString& ARangeName)
{
    return show(AOwner, AS_DateTime, AE_DateTime, ARangeName, true);
}

bool TDlgSelectDateTimeRange_UI::Show_ForDateTime(QWidget* AOwner, QDateTime& AS_DateTime, QDateTime& AE_DateTime,
                                                  QString& ARangeName)
{
    return show(AOwner, AS_DateTime, AE_DateTime, ARangeName, false);
}

// Both modes share one remembered range per owner, so a range confirmed with times is also offered
// in a later date-only showing. After a cancel, rangeName is untouched.
bool TDlgSelectDateTimeRange_UI::show(QWidget* owner, QDateTime& start, QDateTime& end, QString& rangeName,
                                      bool dateOnly)
{
    TCacheList& cache = TCacheList::Instance();
    // The remembered range replaces the caller's values at once, so they
    // stay offered even when the dialog is cancelled.
    if (const TCache* remembered = cache.Find_ByOwner(owner)) {
        start = remembered->S_DateTime;
        end = remembered->E_DateTime;
    }

    TDlgSelectDateTimeRange dialog(owner);
    // Must precede the two setters, which convert by this flag.
    dialog.SetIsDateOnly(dateOnly);
    dialog.SetS_DateTime(start);
    dialog.SetE_DateTime(end);
    if (TxModalDialog::Exec(dialog) != TBaseDialog::mrOK)
        return false;

    start = dialog.S_DateTime();
    end = dialog.E_DateTime();
    // Both ends are brought to the start of their day. startOfDay() also copes with zones where a
    // clock change skips midnight.
    if (dateOnly) {
        start = start.date().startOfDay();
        end = end.date().startOfDay();
    }
    rangeName = dialog.RangeName;
    // Stored after the trimming to days, so the next showing offers exactly what the caller
    // received.
    cache.SetCache(owner, start, end);
    return true;
}

namespace TxDateTime {

bool SelectDateRange(QWidget* AOwner, QDateTime& AS_Date, QDateTime& AE_Date, QString& ARangeName)
{
    return TDlgSelectDateTimeRange_UI::Show_ForDate(AOwner, AS_Date, AE_Date, ARangeName);
}

bool SelectDateRange(QWidget* AOwner, QDateTime& AS_Date, QDateTime& AE_Date)
{
    QString rangeName;
    // The name is required by the full overload and dropped here.
    return SelectDateRange(AOwner, AS_Date, AE_Date, rangeName);
}

// Stays in date-time mode, as the date-only flag is not set. The caller's values change only after
// OK.
bool SelectDateTimeRange(QDateTime& AS_DateTime, QDateTime& AE_DateTime, QString& ARangeName, const QTime& AOffsetTime)
{
    TDlgSelectDateTimeRange dialog(nullptr);
    dialog.SetS_DateTime(AS_DateTime);
    dialog.SetE_DateTime(AE_DateTime);
    // A default-constructed QTime is invalid, not midnight, so it is replaced by an offset of
    // zero. A range set by hand is not shifted, since only presetClicked() uses the offset.
    dialog.OffsetTime = AOffsetTime.isValid() ? AOffsetTime : QTime(0, 0);
    if (TxModalDialog::Exec(dialog) != TBaseDialog::mrOK)
        return false;
    AS_DateTime = dialog.S_DateTime();
    AE_DateTime = dialog.E_DateTime();
    ARangeName = dialog.RangeName;
    return true;
}

bool SelectDateTimeRange(QDateTime& AS_DateTime, QDateTime& AE_DateTime, const QTime& AOffsetTime)
{
    QString rangeName;
    return SelectDateTimeRange(AS_DateTime, AE_DateTime, rangeName, AOffsetTime);
}

} // namespace TxDateTime

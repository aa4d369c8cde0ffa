/*
 * Checks the computing of date ranges and the dialog that lets a user choose one, from the bare
 * rules up to the entry points that show the dialog. A range holds its start and excludes its end;
 * in date mode the end picker shows the last day inside it, one day before that end. Tests that
 * open the dialog through an entry point first queue a function with answerNext(), which operates
 * the dialog and supplies its result. The clock and the queued answers are shared by the process,
 * so the fixture sets them before a test and clears them after it.
 */
#include "settings/Clock.h"
#include "settings/DateTimeRange.h"
#include "ui/DateTimeRangeForm.h"
#include "ui/DlgSelectDateTimeRange.h"
#include "ui/ModalDialog.h"
#include "support/ScopedTimeZone.h"

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest finds PrintTo() through the namespace of the printed type. The Qt types live in the
// global namespace, so these functions stand outside the unnamed one below; there they would not
// be found and failures would print raw bytes.
static void PrintTo(const QDate& value, std::ostream* out)
{
    *out << value.toString(Qt::ISODate).toStdString();
}

static void PrintTo(const QDateTime& value, std::ostream* out)
{
    *out << value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

static void PrintTo(const QTime& value, std::ostream* out)
{
    *out << value.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
}

// Uses the overloads for date and time, so a failing picker value reads like "2026-03-15
// 00:00:00.000".
static void PrintTo(const TRangePickerValue& value, std::ostream* out)
{
    PrintTo(value.Date, out);
    *out << ' ';
    PrintTo(value.Time, out);
}

namespace {

// Builds a local time, midnight unless told otherwise, which suits the range edges in the tables
// below.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The "now" of most tests. The middle of March has a 28-day month before it and, in the same year,
// months both past and still to come, which the disabled menu items need.
const QDateTime kMarch15 = at(2026, 3, 15, 10, 0);

// Comparing these texts instead of the values shows both moments down to the millisecond when a
// check fails.
std::string text(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

// Looks at the menu's own actions, not into submenus, and matches the whole caption: a disabled
// month has to be asked for as "//4月". Returns null if nothing matches.
QAction* findAction(const QMenu* menu, const QString& caption)
{
    const auto actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

// Separators appear as "-", so one list comparison covers both order and grouping. Hidden actions
// are listed too.
QStringList captions(const QMenu* menu)
{
    QStringList result;
    const auto actions = menu->actions();
    for (const QAction* action : actions)
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Answers the next range dialog with what the function does to it; the
// dialog's result (OK after a preset) is the answer.
void answerNext(const std::function<void(TDlgSelectDateTimeRange&)>& act)
{
    // The function object is copied into the handler, so a temporary may be passed. What it
    // captured by reference must still exist when the dialog opens, which is why callers queue it
    // right before the call. If another kind of dialog comes up, the answer is cancel and the
    // function does not run.
    TxModalDialog::SetNextHandler([act](QDialog& dialog) {
        auto* range = dynamic_cast<TDlgSelectDateTimeRange*>(&dialog);
        if (!range)
            return int(TBaseDialog::mrCancel);
        act(*range);
        return range->result();
    });
}

// The assertion leaves just this helper when the button is missing; the calling test goes on and
// fails at its own checks. click() also works on a hidden button, which the preset 前天 relies on.
void press(TDlgSelectDateTimeRange& dialog, const QString& caption)
{
    QPushButton* button = dialog.PresetButton(caption);
    ASSERT_NE(button, nullptr) << caption.toStdString();
    button->click();
}

// Fixes the clock at 2026-03-15 10:00 and starts with no queued answers. After the test an answer
// still waiting means that an expected dialog did not open; it is reported first and then cleared,
// so it cannot answer a dialog of the next test.
class DateTimeRangeDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TClock::SetFixed(kMarch15);
        TxModalDialog::ClearAnswers();
    }
    void TearDown() override
    {
        EXPECT_EQ(TxModalDialog::PendingAnswers(), 0);
        TxModalDialog::ClearAnswers();
        TClock::Reset();
    }
};

} // namespace

TEST(DateTimeRange, PeriodOfEveryTypeAtFixedMoments)
{
    const QDateTime jan10 = at(2026, 1, 10, 8, 0);
    const QDateTime mar31 = at(2026, 3, 31, 23, 59);
    struct Case
    {
        QDateTime now;
        TDateRangeType type;
        QDateTime start;
        QDateTime end;
    };
    // Ends are the first moment after the period. The last 10 days count today: 6 to 15 March, so
    // the end is the 16th. The last 30 are 14 to 28 February, 15 days, and 1 to 15 March, another
    // 15. Numbered months and quarters belong to the year of "now" even when they lie ahead, and
    // December and the fourth quarter end in the next year.
    const Case cases[] = {
        {kMarch15, dtToday, at(2026, 3, 15), at(2026, 3, 16)},
        {kMarch15, dtYesterday, at(2026, 3, 14), at(2026, 3, 15)},
        {kMarch15, dtBeforeYesterday, at(2026, 3, 13), at(2026, 3, 14)},
        {kMarch15, dtRecent10Days, at(2026, 3, 6), at(2026, 3, 16)},
        {kMarch15, dtRecent30Days, at(2026, 2, 14), at(2026, 3, 16)},
        {kMarch15, dtThisMonth, at(2026, 3, 1), at(2026, 4, 1)},
        {kMarch15, dtPreMonth, at(2026, 2, 1), at(2026, 3, 1)},
        {kMarch15, dtMonth1, at(2026, 1, 1), at(2026, 2, 1)},
        {kMarch15, dtMonth2, at(2026, 2, 1), at(2026, 3, 1)},
        {kMarch15, dtMonth3, at(2026, 3, 1), at(2026, 4, 1)},
        {kMarch15, dtMonth4, at(2026, 4, 1), at(2026, 5, 1)},
        {kMarch15, dtMonth5, at(2026, 5, 1), at(2026, 6, 1)},
        {kMarch15, dtMonth6, at(2026, 6, 1), at(2026, 7, 1)},
        {kMarch15, dtMonth7, at(2026, 7, 1), at(2026, 8, 1)},
        {kMarch15, dtMonth8, at(2026, 8, 1), at(2026, 9, 1)},
        {kMarch15, dtMonth9, at(2026, 9, 1), at(2026, 10, 1)},
        {kMarch15, dtMonth10, at(2026, 10, 1), at(2026, 11, 1)},
        {kMarch15, dtMonth11, at(2026, 11, 1), at(2026, 12, 1)},
        {kMarch15, dtMonth12, at(2026, 12, 1), at(2027, 1, 1)},
        {kMarch15, dtQuarter1, at(2026, 1, 1), at(2026, 4, 1)},
        {kMarch15, dtQuarter2, at(2026, 4, 1), at(2026, 7, 1)},
        {kMarch15, dtQuarter3, at(2026, 7, 1), at(2026, 10, 1)},
        {kMarch15, dtQuarter4, at(2026, 10, 1), at(2027, 1, 1)},
        {kMarch15, dtThisYear, at(2026, 1, 1), at(2027, 1, 1)},
        {kMarch15, dtPreYear, at(2025, 1, 1), at(2026, 1, 1)},
        {kMarch15, dtPreYear2, at(2024, 1, 1), at(2025, 1, 1)},
        {kMarch15, dtAllDays, at(1899, 12, 30), at(2100, 1, 1)},
        // January: the previous month is the December before.
        {jan10, dtPreMonth, at(2025, 12, 1), at(2026, 1, 1)},
        {jan10, dtRecent10Days, at(2026, 1, 1), at(2026, 1, 11)},
        {jan10, dtRecent30Days, at(2025, 12, 12), at(2026, 1, 11)},
        // The month step starts from the first of the month, so the 31st
        // does not spill into the next month or clip to a short one.
        {mar31, dtThisMonth, at(2026, 3, 1), at(2026, 4, 1)},
        {mar31, dtPreMonth, at(2026, 2, 1), at(2026, 3, 1)},
        {at(2024, 2, 29, 12, 0), dtPreYear, at(2023, 1, 1), at(2024, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " at " << text(c.now));
        // Start values far from the expected ones, so an edge the call left alone would fail the
        // comparison.
        QDateTime s = at(2001, 1, 1);
        QDateTime e = at(2001, 1, 1);
        TxDateTime::MakeDateTimeRange(c.type, c.now, s, e);
        EXPECT_EQ(text(s), text(c.start));
        EXPECT_EQ(text(e), text(c.end));
    }

    // The custom and null types keep what the caller had.
    for (const TDateRangeType type : {dtCustom, dtNull}) {
        // Odd times of day are used here, because a call that rounded the values to whole days
        // would otherwise pass unnoticed.
        QDateTime s = at(2001, 2, 3, 4, 5);
        QDateTime e = at(2002, 3, 4, 5, 6);
        TxDateTime::MakeDateTimeRange(type, kMarch15, s, e);
        EXPECT_EQ(s, at(2001, 2, 3, 4, 5));
        EXPECT_EQ(e, at(2002, 3, 4, 5, 6));
    }

    // Without a moment the clock's is used.
    TClock::SetFixed(jan10);
    QDateTime s, e;
    TxDateTime::MakeDateTimeRange(dtPreMonth, s, e);
    TClock::Reset();
    EXPECT_EQ(s, at(2025, 12, 1));
    EXPECT_EQ(e, at(2026, 1, 1));
}

// Covers the day whose midnight is missing. A range edge built as "date plus 00:00" would be
// invalid there, so the edges have to be the first moment of the day, 01:00.
TEST(DateTimeRange, DayWithoutMidnightStartsAtItsFirstMoment)
{
    // Declared before the date-times of this test, because local times are worked out in the zone
    // in force when they are used.
    const ScopedTimeZone zone(kZoneWithoutMidnight);
    const QDate day(2024, 9, 8);
    // Checks the ground of the test first: if midnight exists on this machine, the rest proves
    // nothing.
    ASSERT_FALSE(QDateTime(day, QTime(0, 0)).isValid()) << "the zone data lacks the 2024 change";
    const QDateTime dayStart = day.startOfDay();
    ASSERT_EQ(dayStart.time(), QTime(1, 0));
    const QDateTime sending(day, QTime(10, 0));

    // Every period that starts or ends on that day has a valid edge that
    // holds the day's sendings.
    struct Case
    {
        QDateTime now;
        TDateRangeType type;
    };
    // Each "now" is chosen so that the period starts on the 8th: the 8th itself, one day later,
    // two days later, and the 17th, whose last 10 days run from the 8th to the 17th.
    const Case cases[] = {
        {QDateTime(day, QTime(12, 0)), dtToday},
        {QDateTime(QDate(2024, 9, 9), QTime(12, 0)), dtYesterday},
        {QDateTime(QDate(2024, 9, 10), QTime(12, 0)), dtBeforeYesterday},
        {QDateTime(QDate(2024, 9, 17), QTime(12, 0)), dtRecent10Days},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type));
        const TDateTimeRange range = TxDateTime::MakeDateTimeRange(c.type, c.now);
        ASSERT_TRUE(range.S_DateTime.isValid());
        ASSERT_TRUE(range.E_DateTime.isValid());
        EXPECT_EQ(range.S_DateTime, dayStart);
        EXPECT_TRUE(range.S_DateTime <= sending && sending < range.E_DateTime);
    }
    // Here the missing midnight is the end of the range, not its start.
    const TDateTimeRange yesterday = TxDateTime::MakeDateTimeRange(dtYesterday, QDateTime(day, QTime(12, 0)));
    EXPECT_EQ(yesterday.E_DateTime, dayStart);

    // The range dialog's rules: pickers, presets, menu items.
    using F = TxDateTimeRangeForm;
    // In date mode the 09:00 of the picker is ignored. The end picker names the last day inside
    // the range, so the 7th gives the start of the 8th. Without date mode the picked 00:00 counts,
    // and it moves to 01:00 as well.
    EXPECT_EQ(F::StartFromPickers({day, QTime(9, 0)}, true), dayStart);
    EXPECT_EQ(F::EndFromPickers({QDate(2024, 9, 7), QTime(9, 0)}, true), dayStart);
    EXPECT_EQ(F::StartFromPickers({day, QTime(0, 0)}, false), dayStart);
    EXPECT_EQ(F::OneDayItemRange(day).S_DateTime, dayStart);
    EXPECT_EQ(F::OneDayItemRange(QDate(2024, 9, 7)).E_DateTime, dayStart);
    const auto preset = F::PresetRange(QStringLiteral("今天"), QDateTime(day, QTime(12, 0)), QTime(0, 0));
    // The preset comes back as an optional value, so it is checked before it is read.
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->S_DateTime, dayStart);
    // A time of day that the day skips moves forward by the skipped hour.
    EXPECT_EQ(TxDateTime::AtTimeOfDay(day, QTime(0, 30)), QDateTime(day, QTime(1, 30)));
    EXPECT_EQ(TxDateTime::AtTimeOfDay(day, QTime(8, 0)), QDateTime(day, QTime(8, 0)));
}

TEST_F(DateTimeRangeDialog, DateModeOnADayWithoutMidnight)
{
    const ScopedTimeZone zone(kZoneWithoutMidnight);
    const QDate day(2024, 9, 8);
    TClock::SetFixed(QDateTime(day, QTime(12, 0)));
    QDate shownStart, shownEnd;
    // The picker dates are copied inside the handler, while the dialog exists; after the call just
    // the resulting range is left.
    answerNext([&](TDlgSelectDateTimeRange& dialog) {
        press(dialog, QStringLiteral("今天"));
        shownStart = dialog.dtpBeginDate->date();
        shownEnd = dialog.dtpEndDate->date();
    });
    QDateTime s, e;
    QString name;
    ASSERT_TRUE(TxDateTime::SelectDateRange(nullptr, s, e, name));
    EXPECT_EQ(shownStart, day);
    // The end picker shows the 8th although the returned end is midnight of the 9th: the last day
    // inside the range against the first moment after it.
    EXPECT_EQ(shownEnd, day);
    EXPECT_EQ(s, day.startOfDay());
    EXPECT_EQ(e, QDateTime(QDate(2024, 9, 9), QTime(0, 0)));

    // A new dialog offers today, not day 0.
    TDlgSelectDateTimeRange dialog(nullptr);
    EXPECT_EQ(dialog.dtpBeginDate->date(), day);
    EXPECT_EQ(dialog.S_DateTime(), day.startOfDay());
}

TEST(DateTimeRange, PickersShowTheLastDayInDateModeAndGiveTheEndBack)
{
    using F = TxDateTimeRangeForm;
    const QDateTime start = at(2026, 3, 6, 7, 30);
    const QDateTime end = at(2026, 3, 16, 18, 45);

    // Date mode: whole days, the end picker one day earlier; read back the same.
    EXPECT_EQ(F::StartToPickers(start, true), (TRangePickerValue{QDate(2026, 3, 6), QTime(0, 0)}));
    // The 16th at 18:45 becomes the 15th at 00:00: one day back and the time dropped. Reading it
    // back adds the day but not the time, so a full round trip in date mode holds for ends at
    // midnight.
    EXPECT_EQ(F::EndToPickers(end, true), (TRangePickerValue{QDate(2026, 3, 15), QTime(0, 0)}));
    EXPECT_EQ(F::StartFromPickers({QDate(2026, 3, 6), QTime(9, 0)}, true), at(2026, 3, 6));
    EXPECT_EQ(F::EndFromPickers({QDate(2026, 3, 15), QTime(9, 0)}, true), at(2026, 3, 16));

    // Date-time mode: both pickers as they are.
    EXPECT_EQ(F::EndToPickers(end, false), (TRangePickerValue{QDate(2026, 3, 16), QTime(18, 45)}));
    EXPECT_EQ(F::EndFromPickers({QDate(2026, 3, 16), QTime(18, 45)}, false), end);

    // Outside date mode the dialog returns the times exactly as they were set, 07:30 and 18:45.
    TDlgSelectDateTimeRange dialog(nullptr);
    dialog.SetS_DateTime(start);
    dialog.SetE_DateTime(end);
    EXPECT_EQ(dialog.S_DateTime(), start);
    EXPECT_EQ(dialog.E_DateTime(), end);

    const int dateWidth = dialog.dtpBeginDate->width();
    EXPECT_GE(dateWidth, dialog.Scaled(101));
    // Date mode hides the time pickers and doubles the width of the date pickers. The width was
    // taken before the switch to have something to compare with.
    dialog.SetIsDateOnly(true);
    EXPECT_TRUE(dialog.dtpBeginTime->isHidden());
    EXPECT_TRUE(dialog.dtpEndTime->isHidden());
    EXPECT_EQ(dialog.dtpBeginDate->width(), 2 * dateWidth);
    EXPECT_EQ(dialog.dtpEndDate->width(), dialog.dtpBeginDate->width());
    // The range is set again after the switch, since the setters follow the mode in force when
    // they are called: 07:30 is now dropped and the start reads back as midnight.
    dialog.SetS_DateTime(start);
    dialog.SetE_DateTime(at(2026, 3, 16));
    EXPECT_EQ(dialog.dtpEndDate->date(), QDate(2026, 3, 15));
    EXPECT_EQ(dialog.dtpBeginTime->time(), QTime(0, 0));
    EXPECT_EQ(dialog.S_DateTime(), at(2026, 3, 6));
    EXPECT_EQ(dialog.E_DateTime(), at(2026, 3, 16));

    // Leaving date mode only clears the flag.
    dialog.SetIsDateOnly(false);
    EXPECT_FALSE(dialog.IsDateOnly());
    EXPECT_TRUE(dialog.dtpBeginTime->isHidden());
}

// Pins down the form as the user sees it: captions, formats, the grid of preset buttons and the
// tab order.
TEST_F(DateTimeRangeDialog, FormHasTheDesignedCaptionsPickersAndOrder)
{
    TDlgSelectDateTimeRange dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择起止时间范围"));
    EXPECT_EQ(dialog.DesignedClientSize(), QSize(432, 328));
    EXPECT_EQ(dialog.dtpBeginDate->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(dialog.dtpEndTime->displayFormat(), QStringLiteral("HH:mm:ss"));
    EXPECT_TRUE(dialog.dtpEndDate->font().bold());
    // A new dialog offers today.
    EXPECT_EQ(dialog.S_DateTime(), at(2026, 3, 15));
    // Both edges are midnight of the same day, so a new dialog starts with an empty range and not
    // with the whole of today. The clock's 10:00 plays no part.
    EXPECT_EQ(dialog.E_DateTime(), at(2026, 3, 15));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_TRUE(dialog.btnCopy1->isHidden());
    EXPECT_TRUE(dialog.btnPaste2->isHidden());

    // The visible buttons by row and column; nullptr marks a gap in the last row. Captions are
    // unique, so a caption is enough to find its button.
    const char* grid[5][6] = {
        {"今天", "昨天", "最近10天", "最近30天", "本月", "今年"},
        {"1月", "2月", "3月", "4月", "上月", "去年"},
        {"5月", "6月", "7月", "8月", "某年某月", "前年"},
        {"9月", "10月", "11月", "12月", "某月某日", "20xx年"},
        {"1月-3月", "4月-6月", "7月-9月", "10月-12月", nullptr, "全部"},
    };
    // The buttons stand in rows and columns, left to right and top to
    // bottom, side by side without overlapping.
    dialog.show();
    // Lets the layout place the buttons before their positions are read.
    QApplication::processEvents();
    // The first column has no gap, so its button can stand for the whole row when heights are
    // compared.
    const auto first = [&](int row) { return dialog.PresetButton(QString::fromUtf8(grid[row][0])); };
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 6; ++column) {
            if (!grid[row][column])
                continue;
            const QString caption = QString::fromUtf8(grid[row][column]);
            SCOPED_TRACE(caption.toStdString());
            QPushButton* button = dialog.PresetButton(caption);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->isHidden());
            EXPECT_EQ(button->y(), first(row)->y());
            EXPECT_EQ(button->x(), dialog.PresetButton(QString::fromUtf8(grid[0][column]))->x());
            if (row > 0) {
                // bottom() is the last pixel row inside the upper button, so a button directly
                // below it, without a gap, still passes.
                EXPECT_GT(button->y(), first(row - 1)->geometry().bottom());
            }
            // A button next to the gap has no left neighbour to compare with, hence the second
            // condition.
            if (column > 0 && grid[row][column - 1]) {
                EXPECT_GT(button->x(), dialog.PresetButton(QString::fromUtf8(grid[row][column - 1]))->geometry().right());
            }
        }
    }
    ASSERT_NE(dialog.PresetButton(QStringLiteral("前天")), nullptr);
    // 前天 exists and works as a preset but is not shown, which is why it is missing from the grid
    // above.
    EXPECT_TRUE(dialog.PresetButton(QStringLiteral("前天"))->isHidden());

    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.btnOK);
    // The tab order goes down the dates to OK, then down the times to cancel, not across from a
    // date to its time.
    QWidget* order[] = {dialog.dtpBeginDate, dialog.dtpEndDate, dialog.btnOK,
                        dialog.dtpBeginTime, dialog.dtpEndTime, dialog.btnCancel};
    for (int i = 0; i + 1 < 6; ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        // A spin box's line edit sits between it and the next control.
        while (next && next->parentWidget() == order[i])
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
    dialog.hide();
}

// Runs each preset twice: on a dialog of its own, where the range ends at midnight, and through
// the entry point with an offset, where both edges move by it.
TEST_F(DateTimeRangeDialog, EveryPresetConfirmsItsRangeWithTheOffsetTime)
{
    struct Case
    {
        const char* caption;
        QDateTime start;
        QDateTime end;
    };
    const Case cases[] = {
        {"今天", at(2026, 3, 15), at(2026, 3, 16)},     {"昨天", at(2026, 3, 14), at(2026, 3, 15)},
        {"前天", at(2026, 3, 13), at(2026, 3, 14)},     {"最近10天", at(2026, 3, 6), at(2026, 3, 16)},
        {"最近30天", at(2026, 2, 14), at(2026, 3, 16)}, {"本月", at(2026, 3, 1), at(2026, 4, 1)},
        {"上月", at(2026, 2, 1), at(2026, 3, 1)},       {"1月", at(2026, 1, 1), at(2026, 2, 1)},
        {"2月", at(2026, 2, 1), at(2026, 3, 1)},        {"3月", at(2026, 3, 1), at(2026, 4, 1)},
        {"4月", at(2026, 4, 1), at(2026, 5, 1)},        {"5月", at(2026, 5, 1), at(2026, 6, 1)},
        {"6月", at(2026, 6, 1), at(2026, 7, 1)},        {"7月", at(2026, 7, 1), at(2026, 8, 1)},
        {"8月", at(2026, 8, 1), at(2026, 9, 1)},        {"9月", at(2026, 9, 1), at(2026, 10, 1)},
        {"10月", at(2026, 10, 1), at(2026, 11, 1)},     {"11月", at(2026, 11, 1), at(2026, 12, 1)},
        {"12月", at(2026, 12, 1), at(2027, 1, 1)},      {"1月-3月", at(2026, 1, 1), at(2026, 4, 1)},
        {"4月-6月", at(2026, 4, 1), at(2026, 7, 1)},    {"7月-9月", at(2026, 7, 1), at(2026, 10, 1)},
        {"10月-12月", at(2026, 10, 1), at(2027, 1, 1)}, {"今年", at(2026, 1, 1), at(2027, 1, 1)},
        {"去年", at(2025, 1, 1), at(2026, 1, 1)},       {"前年", at(2024, 1, 1), at(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        SCOPED_TRACE(c.caption);

        // Without an offset the time pickers show midnight.
        TDlgSelectDateTimeRange plain(nullptr);
        // The pickers start at 09:09, so the midnight found afterwards was written by the preset.
        plain.SetS_DateTime(at(2001, 1, 1, 9, 9));
        plain.SetE_DateTime(at(2001, 1, 1, 9, 9));
        press(plain, caption);
        // The preset closes the dialog with OK by itself; no click on the OK button is needed.
        EXPECT_EQ(plain.result(), TBaseDialog::mrOK);
        EXPECT_EQ(plain.RangeName, caption);
        EXPECT_EQ(text(plain.S_DateTime()), text(c.start));
        EXPECT_EQ(text(plain.E_DateTime()), text(c.end));
        EXPECT_EQ(plain.dtpBeginTime->time(), QTime(0, 0));
        EXPECT_EQ(plain.dtpEndTime->time(), QTime(0, 0));

        // Through the entry point with an offset of 06:00.
        QDateTime s = at(2001, 1, 1);
        QDateTime e = at(2001, 1, 2);
        QString name;
        answerNext([&](TDlgSelectDateTimeRange& dialog) { press(dialog, caption); });
        EXPECT_TRUE(TxDateTime::SelectDateTimeRange(s, e, name, QTime(6, 0)));
        // The offset moves both edges, so the length stays the same: 今天 becomes 15 March 06:00 to
        // 16 March 06:00.
        EXPECT_EQ(text(s), text(c.start.addSecs(6 * 3600)));
        EXPECT_EQ(text(e), text(c.end.addSecs(6 * 3600)));
        EXPECT_EQ(name, caption);
    }
}

TEST_F(DateTimeRangeDialog, TheTwoAllRangesDiffer)
{
    // Date-time mode: the button's end is the last millisecond of 2099, without offset.
    QDateTime s = kMarch15;
    QDateTime e = kMarch15;
    QString name;
    answerNext([](TDlgSelectDateTimeRange& dialog) { press(dialog, QStringLiteral("全部")); });
    // The offset of 06:00 is passed on purpose: unlike the other presets, 全部 leaves it out, and
    // the start stays at midnight.
    ASSERT_TRUE(TxDateTime::SelectDateTimeRange(s, e, name, QTime(6, 0)));
    EXPECT_EQ(text(s), text(at(1899, 12, 30)));
    EXPECT_EQ(text(e), "2099-12-31 23:59:59.999");
    EXPECT_EQ(name, QStringLiteral("全部"));

    // Date mode: the button shows 2099-12-30 as the last day and gives the
    // 31st; the year menu's item shows 2098-12-31 and gives 1 January 2099.
    struct Case
    {
        std::function<void(TDlgSelectDateTimeRange&)> choose;
        QDateTime start;
        QDate lastDayShown;
        QDateTime end;
    };
    // The button's end, 2099-12-31 23:59:59.999, goes through the date-mode rule: a day back and
    // without its time it shows the 30th, and read back it becomes the 31st at 00:00.
    const Case cases[] = {
        {[](TDlgSelectDateTimeRange& d) { press(d, QStringLiteral("全部")); }, at(1899, 12, 30), QDate(2099, 12, 30),
         at(2099, 12, 31)},
        {[](TDlgSelectDateTimeRange& d) { d.popAll->trigger(); }, at(1900, 1, 1), QDate(2098, 12, 31), at(2099, 1, 1)},
    };
    // One owner serves both cases. The second dialog may be offered the range confirmed in the
    // first, which does not matter because the choice replaces it.
    QWidget owner;
    for (const Case& c : cases) {
        QDate shown;
        answerNext([&](TDlgSelectDateTimeRange& dialog) {
            c.choose(dialog);
            shown = dialog.dtpEndDate->date();
        });
        QDateTime start = kMarch15;
        QDateTime end = kMarch15;
        ASSERT_TRUE(TDlgSelectDateTimeRange_UI::Show_ForDate(&owner, start, end, name));
        EXPECT_EQ(shown, c.lastDayShown);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(name, QStringLiteral("全部"));
    }
}

// The shortest path through date mode: the preset covers 6 to 15 March, the picker shows the 15th,
// and the caller gets the 16th as the excluded end.
TEST_F(DateTimeRangeDialog, LastTenDaysInDateModeShowsTheFifteenthAndReturnsTheSixteenth)
{
    QDate shown;
    answerNext([&](TDlgSelectDateTimeRange& dialog) {
        press(dialog, QStringLiteral("最近10天"));
        shown = dialog.dtpEndDate->date();
    });
    // Invalid date-times are passed in; the preset fills both.
    QDateTime s, e;
    QString name;
    ASSERT_TRUE(TxDateTime::SelectDateRange(nullptr, s, e, name));
    EXPECT_EQ(shown, QDate(2026, 3, 15));
    EXPECT_EQ(s, at(2026, 3, 6));
    EXPECT_EQ(e, at(2026, 3, 16));
    EXPECT_EQ(name, QStringLiteral("最近10天"));
}

// Tests the menu contents as plain data, without a dialog. Items in the future stay in the lists,
// disabled and with "//" before the caption, so the position of an item still tells its month or
// day.
TEST(DateTimeRange, MenuContentsAndDisabledFutureItems)
{
    using F = TxDateTimeRangeForm;

    // The one-month menu reaches back to the decade before when the year ends in 0 to 2.
    struct YearsCase
    {
        QDateTime now;
        int first;
        int last;
    };
    for (const YearsCase& c :
         {YearsCase{at(2021, 6, 1), 2010, 2021}, YearsCase{kMarch15, 2020, 2026}, YearsCase{at(2020, 1, 1), 2010, 2020},
          YearsCase{at(2022, 12, 31), 2010, 2022}, YearsCase{at(2023, 1, 1), 2020, 2023}}) {
        SCOPED_TRACE(text(c.now));
        const QList<TRangeSubMenu> menu = F::OneMonthMenu(c.now);
        // With the count and both ends right, for 2021 twelve entries from 2010 to 2021, a missing
        // or doubled year would show.
        ASSERT_EQ(menu.size(), c.last - c.first + 1);
        EXPECT_EQ(menu.first().Caption, QStringLiteral("%1年").arg(c.first));
        EXPECT_EQ(menu.last().Caption, QStringLiteral("%1年").arg(c.last));
    }

    const QList<TRangeSubMenu> months = F::OneMonthMenu(kMarch15);
    const TRangeSubMenu& thisYear = months.last();
    ASSERT_EQ(thisYear.Items.size(), 12);
    for (int month = 1; month <= 12; ++month) {
        const TRangeMenuItem& item = thisYear.Items[month - 1];
        SCOPED_TRACE(month);
        EXPECT_EQ(item.Day, QDate(2026, month, 1));
        // The current month is enabled although it is not over; April is the first one disabled.
        EXPECT_EQ(item.Enabled, month <= 3);
        EXPECT_EQ(item.Caption, (month <= 3 ? QString() : QStringLiteral("//")) + QStringLiteral("%1月").arg(month));
        // A separator follows each quarter: after months 3, 6, 9 and 12.
        EXPECT_EQ(item.SeparatorAfter, month % 3 == 0);
    }
    EXPECT_TRUE(months.first().Items.last().Enabled);

    const QList<TRangeSubMenu> days = F::OneDayMenu(kMarch15);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].Caption, QStringLiteral("2026年1月"));
    EXPECT_EQ(days[0].Items.size(), 31);
    EXPECT_EQ(days[1].Items.size(), 28);
    EXPECT_TRUE(days[1].Items.last().Enabled);
    const TRangeSubMenu& march = days[2];
    EXPECT_EQ(march.Caption, QStringLiteral("2026年3月"));
    // Index 14 is the 15th, today, and still enabled. The next day is the first one disabled, but
    // its item keeps its date.
    EXPECT_EQ(march.Items[14].Caption, QStringLiteral("15日"));
    EXPECT_TRUE(march.Items[14].Enabled);
    EXPECT_EQ(march.Items[15].Caption, QStringLiteral("//16日"));
    EXPECT_FALSE(march.Items[15].Enabled);
    EXPECT_EQ(march.Items[15].Day, QDate(2026, 3, 16));
    // Separators follow the 10th, 20th and 30th, so in March the 31st stands alone after the last
    // one.
    for (const TRangeMenuItem& item : march.Items)
        EXPECT_EQ(item.SeparatorAfter, item.Day.day() % 10 == 0) << item.Day.day();

    const QList<TRangeMenuItem> years = F::YearMenu(kMarch15);
    // From 2026 down to 2000 makes 27 entries, the newest first.
    ASSERT_EQ(years.size(), 27);
    EXPECT_EQ(years.first().Caption, QStringLiteral("2026年"));
    EXPECT_EQ(years.last().Caption, QStringLiteral("2000年"));
    QList<int> separatedAfter;
    for (const TRangeMenuItem& item : years) {
        if (item.SeparatorAfter)
            separatedAfter << item.Day.year();
    }
    EXPECT_EQ(separatedAfter, (QList<int>{2020, 2010, 2000}));
    // The list stops at 2000, so a "now" before that year leaves nothing to offer.
    EXPECT_TRUE(F::YearMenu(at(1999, 5, 5)).isEmpty());
}

// Checks the same menus as real actions in the dialog, and that choosing an item closes the dialog
// with the right range and name.
TEST_F(DateTimeRangeDialog, MenusOfTheDialogOfferAndConfirmMonthsDaysAndYears)
{
    TDlgSelectDateTimeRange dialog(nullptr);
    QStringList yearCaptions = captions(dialog.PopupMenuYear);
    ASSERT_GE(yearCaptions.size(), 5);
    EXPECT_EQ(yearCaptions.mid(0, 5), (QStringList{QStringLiteral("全部"), QStringLiteral("-"), QStringLiteral("年份"),
                                                   QStringLiteral("2026年"), QStringLiteral("2025年")}));
    EXPECT_FALSE(dialog.popYearMode->isVisible());

    // The click fills the month menu, so its captions are read after it.
    dialog.btnOneMonth->click();
    QStringList monthYears = captions(dialog.PopupMenuOneMonth);
    EXPECT_EQ(monthYears.first(), QStringLiteral("2020年"));
    EXPECT_EQ(monthYears.last(), QStringLiteral("2026年"));
    QMenu* year2026 = findAction(dialog.PopupMenuOneMonth, QStringLiteral("2026年"))->menu();
    ASSERT_NE(year2026, nullptr);
    EXPECT_TRUE(findAction(year2026, QStringLiteral("3月"))->isEnabled());
    EXPECT_FALSE(findAction(year2026, QStringLiteral("//4月"))->isEnabled());
    // Pressing again rebuilds the menu rather than adding to it.
    dialog.btnOneMonth->click();
    EXPECT_EQ(captions(dialog.PopupMenuOneMonth), monthYears);

    struct Case
    {
        std::function<void(TDlgSelectDateTimeRange&)> choose;
        QDateTime start;
        QDateTime end;
        QString name;
    };
    // Takes the button and the menu as pointers to members, so one helper serves both months and
    // days. The returned function keeps copies of the captions, because it runs long after this
    // call. It clicks before it searches: the click rebuilds the menu, and an action found earlier
    // could be gone.
    const auto pick = [](QPushButton* TDlgSelectDateTimeRange::*button, QMenu* TDlgSelectDateTimeRange::*menu,
                         QString sub, QString item) {
        return [=](TDlgSelectDateTimeRange& d) {
            (d.*button)->click();
            QAction* subAction = findAction(d.*menu, sub);
            ASSERT_NE(subAction, nullptr);
            QAction* action = findAction(subAction->menu(), item);
            ASSERT_NE(action, nullptr);
            action->trigger();
        };
    };
    const Case cases[] = {
        {pick(&TDlgSelectDateTimeRange::btnOneMonth, &TDlgSelectDateTimeRange::PopupMenuOneMonth,
              QStringLiteral("2021年"), QStringLiteral("2月")),
         at(2021, 2, 1), at(2021, 3, 1), QString()},
        {pick(&TDlgSelectDateTimeRange::bntOneDay, &TDlgSelectDateTimeRange::PopupMenuOneDay,
              QStringLiteral("2026年3月"), QStringLiteral("15日")),
         at(2026, 3, 15), at(2026, 3, 16), QString()},
        {[](TDlgSelectDateTimeRange& d) { findAction(d.PopupMenuYear, QStringLiteral("2023年"))->trigger(); },
         at(2023, 1, 1), at(2024, 1, 1), QStringLiteral("2023年")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.start));
        TDlgSelectDateTimeRange each(nullptr);
        // A name and an offset are set beforehand to show what a menu choice does with them. A
        // month or a day clears the name and a year puts its own caption there; the offset of
        // 06:00 is ignored, as the expected edges at midnight show.
        each.RangeName = QStringLiteral("上月");
        each.OffsetTime = QTime(6, 0);
        c.choose(each);
        EXPECT_EQ(each.result(), TBaseDialog::mrOK);
        EXPECT_EQ(each.S_DateTime(), c.start);
        EXPECT_EQ(each.E_DateTime(), c.end);
        EXPECT_EQ(each.RangeName, c.name);
    }
}

TEST_F(DateTimeRangeDialog, RangeIsRememberedPerOwnerAfterConfirmingOnly)
{
    QWidget ownerA;
    QWidget ownerB;
    QString name;

    // The first confirmation for the null owner and for A.
    QDateTime s, e;
    // Two different ranges are stored first, two years back under the null owner and yesterday
    // under A, so that a mix-up between owners would show below.
    answerNext([](TDlgSelectDateTimeRange& d) { press(d, QStringLiteral("前年")); });
    ASSERT_TRUE(TDlgSelectDateTimeRange_UI::Show_ForDate(nullptr, s, e, name));
    answerNext([](TDlgSelectDateTimeRange& d) { press(d, QStringLiteral("昨天")); });
    ASSERT_TRUE(TDlgSelectDateTimeRange_UI::Show_ForDate(&ownerA, s, e, name));
    EXPECT_EQ(s, at(2026, 3, 14));
    EXPECT_EQ(e, at(2026, 3, 15));

    // Each owner is offered its own range whatever the caller passes; the
    // offered range stays with the caller after a cancel.
    struct Case
    {
        QWidget* owner;
        QDateTime start;
        QDateTime end;
    };
    // A and the null owner get their stored ranges instead of the 2011 dates passed in. B has
    // nothing stored and gets the caller's own dates.
    const Case cases[] = {
        {&ownerA, at(2026, 3, 14), at(2026, 3, 15)},
        {nullptr, at(2024, 1, 1), at(2025, 1, 1)},
        {&ownerB, at(2011, 5, 5), at(2011, 5, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner ? "owner" : "no owner");
        QDateTime start = at(2011, 5, 5);
        QDateTime end = at(2011, 5, 8);
        QDateTime offeredStart, offeredEnd;
        answerNext([&](TDlgSelectDateTimeRange& d) {
            // Read before the cancel click, to tell what the dialog offered from what the caller
            // is left with.
            offeredStart = d.S_DateTime();
            offeredEnd = d.E_DateTime();
            d.btnCancel->click();
        });
        QString keep = QStringLiteral("keep");
        // A cancel returns false and keeps the name, but start and end may have changed: for A
        // they now hold yesterday. A caller has to go by the return value, not by whether the
        // dates differ.
        EXPECT_FALSE(TDlgSelectDateTimeRange_UI::Show_ForDate(c.owner, start, end, keep));
        EXPECT_EQ(offeredStart, c.start);
        EXPECT_EQ(offeredEnd, c.end);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(keep, QStringLiteral("keep"));
    }
    // B only ever cancelled.
    EXPECT_EQ(TCacheList::Instance().Find_ByOwner(&ownerB), nullptr);

    // Date-time mode keeps the times and remembers them for the same owner.
    QDateTime start = at(2026, 3, 1);
    QDateTime end = at(2026, 3, 2);
    answerNext([](TDlgSelectDateTimeRange& d) {
        // Just the times are changed; the dates come from the values passed in, 1 and 2 March.
        d.dtpBeginTime->setTime(QTime(8, 30));
        d.dtpEndTime->setTime(QTime(17, 15, 20));
        d.btnOK->click();
    });
    ASSERT_TRUE(TDlgSelectDateTimeRange_UI::Show_ForDateTime(&ownerB, start, end, name));
    EXPECT_EQ(start, at(2026, 3, 1, 8, 30));
    EXPECT_EQ(end, QDateTime(QDate(2026, 3, 2), QTime(17, 15, 20)));
    // A range entered by hand has no preset name, so the name left from the earlier call is
    // cleared.
    EXPECT_TRUE(name.isEmpty());
    const TCache* remembered = TCacheList::Instance().Find_ByOwner(&ownerB);
    ASSERT_NE(remembered, nullptr);
    EXPECT_EQ(remembered->S_DateTime, start);
    EXPECT_EQ(remembered->E_DateTime, end);
}

// Uses a list of its own, so the ranges stored by other tests do not count here.
TEST(DateTimeRange, CacheListKeysOnTheOwnerIncludingNone)
{
    TCacheList list;
    QObject a;
    list.SetCache(&a, at(2026, 1, 1), at(2026, 1, 2));
    list.SetCache(nullptr, at(2025, 1, 1), at(2025, 1, 2));
    // A second range for the same owner replaces the first, which keeps the count at 2. The null
    // owner is a key like the others, not a wildcard: the unknown object below finds nothing.
    list.SetCache(&a, at(2026, 2, 1), at(2026, 2, 2));
    EXPECT_EQ(list.Count(), 2);
    ASSERT_NE(list.Find_ByOwner(&a), nullptr);
    EXPECT_EQ(list.Find_ByOwner(&a)->S_DateTime, at(2026, 2, 1));
    ASSERT_NE(list.Find_ByOwner(nullptr), nullptr);
    EXPECT_EQ(list.Find_ByOwner(nullptr)->E_DateTime, at(2025, 1, 2));
    QObject b;
    EXPECT_EQ(list.Find_ByOwner(&b), nullptr);
}

TEST_F(DateTimeRangeDialog, DateTimeSelectionWithOffsetRemembersNothing)
{
    // The shared list may hold entries from earlier tests, so the count is compared with this
    // starting value and not with 0.
    const int remembered = TCacheList::Instance().Count();
    QDateTime s = at(2020, 2, 2, 2, 2);
    QDateTime e = at(2020, 2, 3, 2, 2);
    QString name = QStringLiteral("before");
    QTime offered;
    answerNext([&](TDlgSelectDateTimeRange& d) {
        offered = d.OffsetTime;
        EXPECT_FALSE(d.IsDateOnly());
        // The dialog shows the caller's times unchanged at 02:02. The offset is handed over
        // separately and is not added on opening.
        EXPECT_EQ(d.S_DateTime(), at(2020, 2, 2, 2, 2));
        d.btnCancel->click();
    });
    EXPECT_FALSE(TxDateTime::SelectDateTimeRange(s, e, name, QTime(6, 0)));
    EXPECT_EQ(offered, QTime(6, 0));
    EXPECT_EQ(s, at(2020, 2, 2, 2, 2));
    EXPECT_EQ(e, at(2020, 2, 3, 2, 2));
    EXPECT_EQ(name, QStringLiteral("before"));

    answerNext([](TDlgSelectDateTimeRange& d) { press(d, QStringLiteral("今天")); });
    // This overload does without the name. After 今天 both edges carry the 06:00 offset.
    EXPECT_TRUE(TxDateTime::SelectDateTimeRange(s, e, QTime(6, 0)));
    EXPECT_EQ(s, at(2026, 3, 15, 6, 0));
    EXPECT_EQ(e, at(2026, 3, 16, 6, 0));
    EXPECT_EQ(TCacheList::Instance().Count(), remembered);
}

TEST_F(DateTimeRangeDialog, CopyAndPasteGoThroughTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    TDlgSelectDateTimeRange dialog(nullptr);
    dialog.SetS_DateTime(at(2026, 3, 6, 7, 30));
    dialog.SetE_DateTime(at(2026, 3, 16, 18, 45));

    // The start is copied and pasted into the end, so one pass checks the written format and the
    // reading of it.
    dialog.btnCopy1->click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("2026-03-06 07:30:00"));
    dialog.btnPaste2->click();
    EXPECT_EQ(dialog.E_DateTime(), at(2026, 3, 6, 7, 30));

    // Texts that are no date-time, or not after 31 December 1899, change nothing.
    for (const QString& ignored :
         {QStringLiteral("明天"), QStringLiteral("1899-12-31 00:00:00"), QStringLiteral("1899-12-30"), QString()}) {
        SCOPED_TRACE(ignored.toStdString());
        clipboard->setText(ignored);
        dialog.btnPaste1->click();
        EXPECT_EQ(dialog.S_DateTime(), at(2026, 3, 6, 7, 30));
    }
    // One second after the refused limit, the earliest moment in this test that a paste accepts.
    clipboard->setText(QStringLiteral("1899-12-31 00:00:01"));
    dialog.btnPaste1->click();
    EXPECT_EQ(dialog.S_DateTime(), QDateTime(QDate(1899, 12, 31), QTime(0, 0, 1)));

    // In date mode a pasted end is written by the date-mode rules.
    TDlgSelectDateTimeRange days(nullptr);
    days.SetIsDateOnly(true);
    // The pasted 1 April 12:30 is taken as an excluded end: the picker shows 31 March and the time
    // is dropped. Copying gives 1 April 00:00, the end of the range and not the day shown.
    clipboard->setText(QStringLiteral("2026-04-01 12:30:00"));
    days.btnPaste2->click();
    EXPECT_EQ(days.dtpEndDate->date(), QDate(2026, 3, 31));
    EXPECT_EQ(days.E_DateTime(), at(2026, 4, 1));
    days.btnCopy2->click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("2026-04-01 00:00:00"));
}

TEST_F(DateTimeRangeDialog, AnEndBeforeTheStartIsRefused)
{
    for (const bool dateOnly : {true, false}) {
        SCOPED_TRACE(dateOnly);
        TDlgSelectDateTimeRange dialog(nullptr);
        dialog.SetIsDateOnly(dateOnly);
        dialog.show();
        // In date mode the end picker on the 7th means the start of the 8th, the same moment as
        // the start, so the range would be empty. In date-time mode the end really lies a day
        // earlier. OK has to refuse both and leave the dialog open.
        dialog.dtpBeginDate->setDate(QDate(2024, 5, 8));
        dialog.dtpEndDate->setDate(QDate(2024, 5, 7));
        dialog.btnOK->click();
        EXPECT_TRUE(dialog.isVisible()) << "refused";
        EXPECT_NE(dialog.result(), int(TBaseDialog::mrOK));

        dialog.dtpEndDate->setDate(QDate(2024, 5, 8));
        // Date mode already turns the 8th into a full day, ending on the 9th at 00:00. With times,
        // both pickers would stand at midnight of the 8th, so the end needs a later time to give
        // the range a length.
        if (!dateOnly)
            dialog.dtpEndTime->setTime(QTime(23, 59));
        dialog.btnOK->click();
        EXPECT_EQ(dialog.result(), int(TBaseDialog::mrOK)) << "one day is a range";
    }
}

#pragma once

#include "settings/DateTimeRange.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>
#include <vector>

class QObject;

// What a date picker and a time picker of the range dialog show.
struct TRangePickerValue
{
    QDate Date;
    QTime Time;

    bool operator==(const TRangePickerValue&) const = default;
};

// One item of the range dialog's year, one-month and one-day menus. Day is
// the item's tag: the first day of its period.
struct TRangeMenuItem
{
    QString Caption;
    QDate Day;
    bool Enabled = true;
    bool SeparatorAfter = false;
};

struct TRangeSubMenu
{
    QString Caption;
    QList<TRangeMenuItem> Items;
};

// The rules of the range dialog apart from its widgets: how the pickers show
// and give back a range in the two modes, the range of each preset button,
// and the contents of the menus.
class TxDateTimeRangeForm
{
public:
    // In date mode the time pickers are unused (they show 00:00:00), and the
    // end picker shows the last day included, the day before the end.
    static TRangePickerValue StartToPickers(const QDateTime& start, bool dateOnly);
    static TRangePickerValue EndToPickers(const QDateTime& end, bool dateOnly);
    static QDateTime StartFromPickers(const TRangePickerValue& pickers, bool dateOnly);
    static QDateTime EndFromPickers(const TRangePickerValue& pickers, bool dateOnly);

    // The range of the preset button with this caption at the moment now,
    // the offset added to the start's and the end's day; none for a caption
    // that is no preset (a month caption without a positive month number).
    // "全部" takes no offset.
    static std::optional<TDateTimeRange> PresetRange(const QString& caption, const QDateTime& now, const QTime& offset);
    // The month number before "月" in a caption, or 0.
    static int MonthOfCaption(const QString& caption);

    // The "全部" item of the year menu, and a year item.
    static TDateTimeRange AllYearsItemRange();
    static TDateTimeRange YearItemRange(int year);
    static TDateTimeRange OneMonthItemRange(const QDate& firstOfMonth);
    static TDateTimeRange OneDayItemRange(const QDate& day);

    // The year items, the current year first, down to 2000.
    static QList<TRangeMenuItem> YearMenu(const QDateTime& now);
    // A submenu per year, from the start of the decade (the one before when
    // the year ends in 0, 1 or 2) to the current year, with twelve months each.
    static QList<TRangeSubMenu> OneMonthMenu(const QDateTime& now);
    // A submenu per month of the current year up to the current one, with
    // every day of the month.
    static QList<TRangeSubMenu> OneDayMenu(const QDateTime& now);

    // The text the copy buttons put on the clipboard.
    static QString CopyText(const QDateTime& value);
    // A pasted text read as a date-time in the system's formats (and in the
    // copy buttons' format); none when it does not convert or lies on or
    // before 31 December 1899.
    static std::optional<QDateTime> PastedDateTime(const QString& text);
};

// The range last confirmed for one owner of the dialog. The owner is only
// compared, never used; no owner (nullptr) is a key of its own.
class TCache
{
public:
    const QObject* Owner = nullptr;
    QDateTime S_DateTime;
    QDateTime E_DateTime;
};

class TCacheList
{
public:
    // The first entry of that owner, or nullptr.
    TCache* Find_ByOwner(const QObject* AOwner) const;
    // Updates the owner's entry, or appends one. Entries are never removed.
    void SetCache(const QObject* AOwner, const QDateTime& SS, const QDateTime& EE);
    int Count() const { return static_cast<int>(m_items.size()); }

    // The process-wide list, made on first use.
    static TCacheList& Instance();

private:
    std::vector<std::unique_ptr<TCache>> m_items;
};

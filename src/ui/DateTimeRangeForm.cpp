/*
 * Converts between the ways a user picks a date range and a pair of date-times. Menu items and
 * presets are turned into ranges, picker values are converted in both directions, and clipboard
 * text is written and parsed. The ranges built here for a day, month or year end at midnight after
 * the last day, and the date-only picker functions move that end by a day so the user sees the
 * last day included. The menu functions take the current time as a parameter, so they do not read
 * the clock. A separate process-wide list remembers the last range set for each owner.
 */
#include "DateTimeRangeForm.h"

#include "settings/DayCount.h"

#include <QLocale>

#include <algorithm>

namespace {

QDateTime atMidnight(const QDate& date)
{
    // startOfDay() gives the first moment that exists on that date, which matters where a clock
    // change skips midnight. An invalid date gives an invalid result, which PastedDateTime relies
    // on.
    return date.startOfDay();
}

// An invalid date-time stands for day 0, as everywhere in the program.
QDateTime orZero(const QDateTime& value)
{
    return value.isValid() ? value : wx::zeroDateTime();
}

struct FixedPreset
{
    QString caption;
    TDateRangeType type;
};

// PresetRange finds a preset by its exact caption, so changing a text here also changes what
// callers must pass.
const QList<FixedPreset>& fixedPresets()
{
    static const QList<FixedPreset> presets = {
        {QStringLiteral("今天"), dtToday},
        {QStringLiteral("昨天"), dtYesterday},
        {QStringLiteral("前天"), dtBeforeYesterday},
        {QStringLiteral("最近10天"), dtRecent10Days},
        {QStringLiteral("最近30天"), dtRecent30Days},
        {QStringLiteral("本月"), dtThisMonth},
        {QStringLiteral("上月"), dtPreMonth},
        {QStringLiteral("1月-3月"), dtQuarter1},
        {QStringLiteral("4月-6月"), dtQuarter2},
        {QStringLiteral("7月-9月"), dtQuarter3},
        {QStringLiteral("10月-12月"), dtQuarter4},
        {QStringLiteral("今年"), dtThisYear},
        {QStringLiteral("去年"), dtPreYear},
        {QStringLiteral("前年"), dtPreYear2},
    };
    return presets;
}

TRangeMenuItem dayItem(const QDate& day, const QString& caption, const QDateTime& now, bool separatorAfter)
{
    TRangeMenuItem item;
    item.Day = day;
    // A day counts as reached from its first moment: today is enabled at any hour and tomorrow is
    // not. A disabled item's caption gets "//" in front.
    item.Enabled = atMidnight(day) <= now;
    item.Caption = item.Enabled ? caption : QStringLiteral("//%1").arg(caption);
    item.SeparatorAfter = separatorAfter;
    return item;
}

} // namespace

TRangePickerValue TxDateTimeRangeForm::StartToPickers(const QDateTime& start, bool dateOnly)
{
    const QDateTime value = orZero(start);
    return {value.date(), dateOnly ? QTime(0, 0) : value.time()};
}

TRangePickerValue TxDateTimeRangeForm::EndToPickers(const QDateTime& end, bool dateOnly)
{
    const QDateTime value = orZero(end);
    if (dateOnly)
        return {value.date().addDays(-1), QTime(0, 0)};
    return {value.date(), value.time()};
}

QDateTime TxDateTimeRangeForm::StartFromPickers(const TRangePickerValue& pickers, bool dateOnly)
{
    return TxDateTime::AtTimeOfDay(pickers.Date, dateOnly ? QTime(0, 0) : pickers.Time);
}

QDateTime TxDateTimeRangeForm::EndFromPickers(const TRangePickerValue& pickers, bool dateOnly)
{
    if (dateOnly)
        return atMidnight(pickers.Date.addDays(1));
    return TxDateTime::AtTimeOfDay(pickers.Date, pickers.Time);
}

// Captions are tried as "全部", then as a fixed preset, then as a single month; anything else gives
// nullopt. "全部" returns early, so the offset does not apply to it.
std::optional<TDateTimeRange> TxDateTimeRangeForm::PresetRange(const QString& caption, const QDateTime& now,
                                                               const QTime& offset)
{
    if (caption == QStringLiteral("全部"))
        return TDateTimeRange{wx::zeroDateTime(), QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999))};

    const auto& presets = fixedPresets();
    // This search must come before MonthOfCaption, which reads only up to the first "月" and would
    // take "1月-3月" for January.
    const auto fixed = std::find_if(presets.begin(), presets.end(),
                                    [&](const FixedPreset& preset) { return preset.caption == caption; });
    TDateRangeType type = dtNull;
    if (fixed != presets.end()) {
        type = fixed->type;
    } else {
        const int month = MonthOfCaption(caption);
        if (month < 1 || month > 12)
            return std::nullopt;
        // Needs the twelve month values of the enum to be consecutive: "3月" gives dtMonth1 + 2.
        type = static_cast<TDateRangeType>(dtMonth1 + month - 1);
    }
    const TDateTimeRange range = TxDateTime::MakeDateTimeRange(type, now);
    // Both ends keep their dates and get the same time of day, so an offset of 08:00 moves start
    // and end alike. An invalid offset means midnight.
    const QTime time = offset.isValid() ? offset : QTime(0, 0);
    return TDateTimeRange{TxDateTime::AtTimeOfDay(range.S_DateTime.date(), time),
                          TxDateTime::AtTimeOfDay(range.E_DateTime.date(), time)};
}

int TxDateTimeRangeForm::MonthOfCaption(const QString& caption)
{
    const qsizetype end = caption.indexOf(QStringLiteral("月"));
    // Text must stand before "月": "12月" gives 12, while "本月" fails the number conversion and gives
    // 0. The upper limit of 12 is left to the caller.
    if (end <= 0)
        return 0;
    bool ok = false;
    const int month = caption.left(end).trimmed().toInt(&ok);
    return ok && month > 0 ? month : 0;
}

TDateTimeRange TxDateTimeRangeForm::AllYearsItemRange()
{
    return {atMidnight(QDate(1900, 1, 1)), atMidnight(QDate(2099, 1, 1))};
}

TDateTimeRange TxDateTimeRangeForm::YearItemRange(int year)
{
    return {atMidnight(QDate(year, 1, 1)), atMidnight(QDate(year + 1, 1, 1))};
}

TDateTimeRange TxDateTimeRangeForm::OneMonthItemRange(const QDate& firstOfMonth)
{
    // Expects the first day of a month: 2024-12-01 ends at 2025-01-01, but 2024-01-31 would end at
    // 2024-02-29, as addMonths() shortens to the month's last day.
    return {atMidnight(firstOfMonth), atMidnight(firstOfMonth.addMonths(1))};
}

TDateTimeRange TxDateTimeRangeForm::OneDayItemRange(const QDate& day)
{
    return {atMidnight(day), atMidnight(day.addDays(1))};
}

QList<TRangeMenuItem> TxDateTimeRangeForm::YearMenu(const QDateTime& now)
{
    QList<TRangeMenuItem> items;
    // Newest year first, with a separator after each year divisible by ten, so 2020 is set off
    // from 2019. A clock set before 2000 gives an empty menu.
    for (int year = now.date().year(); year >= 2000; --year) {
        TRangeMenuItem item;
        item.Caption = QStringLiteral("%1年").arg(year);
        item.Day = QDate(year, 1, 1);
        item.SeparatorAfter = year % 10 == 0;
        items.append(item);
    }
    return items;
}

QList<TRangeSubMenu> TxDateTimeRangeForm::OneMonthMenu(const QDateTime& now)
{
    const int current = now.date().year();
    // Starts at the decade's first year, or a decade earlier while the current one has at most
    // three years: 2024 lists 2020 to 2024, but 2022 lists 2010 to 2022.
    int first = current - current % 10;
    if (current % 10 <= 2)
        first -= 10;

    QList<TRangeSubMenu> menu;
    for (int year = first; year <= current; ++year) {
        TRangeSubMenu sub{QStringLiteral("%1年").arg(year), {}};
        // All twelve months are added even for the current year; dayItem disables those not yet
        // begun. Separators fall after each quarter.
        for (int month = 1; month <= 12; ++month)
            sub.Items.append(dayItem(QDate(year, month, 1), QStringLiteral("%1月").arg(month), now, month % 3 == 0));
        menu.append(sub);
    }
    return menu;
}

QList<TRangeSubMenu> TxDateTimeRangeForm::OneDayMenu(const QDateTime& now)
{
    const QDate today = now.date();
    QList<TRangeSubMenu> menu;
    // Covers the current year up to the current month. That month is listed in full, with its
    // coming days disabled.
    for (int month = 1; month <= today.month(); ++month) {
        const QDate first(today.year(), month, 1);
        TRangeSubMenu sub{QStringLiteral("%1年%2月").arg(today.year()).arg(month), {}};
        for (int day = 1; day <= first.daysInMonth(); ++day)
            sub.Items.append(dayItem(first.addDays(day - 1), QStringLiteral("%1日").arg(day), now, day % 10 == 0));
        menu.append(sub);
    }
    return menu;
}

QString TxDateTimeRangeForm::CopyText(const QDateTime& value)
{
    return orZero(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> TxDateTimeRangeForm::PastedDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QLocale system = QLocale::system();
    QDateTime value;
    // Each attempt here and below runs only while value is still invalid, so the first format that
    // fits wins. Within a format the date-time is tried before the bare date, which stands for its
    // midnight.
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (!value.isValid())
            value = system.toDateTime(trimmed, format);
        if (!value.isValid())
            value = atMidnight(system.toDate(trimmed, format));
    }
    // The copy buttons' own format, and its usual shorter forms, whatever the
    // system's formats are.
    static const QStringList ownFormats = {
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy-M-d H:mm"),
        QStringLiteral("yyyy/M/d H:mm:ss"),    QStringLiteral("yyyy/M/d H:mm"),
    };
    for (const QString& format : ownFormats) {
        if (!value.isValid())
            value = QDateTime::fromString(trimmed, format);
    }
    for (const QString& format : {QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d")}) {
        if (!value.isValid())
            value = atMidnight(QDate::fromString(trimmed, format));
    }
    // Text that parses to a day count of 1 or less is refused as well, so the day 0 that CopyText
    // writes for an invalid value is not accepted back.
    if (!value.isValid() || wx::toDayCount(value) <= 1.0)
        return std::nullopt;
    return value;
}

TCache* TCacheList::Find_ByOwner(const QObject* AOwner) const
{
    // Owners are compared by address only and never dereferenced.
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const std::unique_ptr<TCache>& item) { return item->Owner == AOwner; });
    return found != m_items.end() ? found->get() : nullptr;
}

void TCacheList::SetCache(const QObject* AOwner, const QDateTime& SS, const QDateTime& EE)
{
    // Each owner has at most one entry: a second call overwrites its range. The entries are held
    // by pointer, so a TCache returned by Find_ByOwner stays where it is when the list grows.
    TCache* item = Find_ByOwner(AOwner);
    if (!item) {
        m_items.push_back(std::make_unique<TCache>());
        item = m_items.back().get();
        item->Owner = AOwner;
    }
    item->S_DateTime = SS;
    item->E_DateTime = EE;
}

TCacheList& TCacheList::Instance()
{
    // Created on the first call and shared by all callers in the process.
    static TCacheList list;
    return list;
}

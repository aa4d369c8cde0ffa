/*
 * Sums sendings and freight per day, month or courier with one grouped query, then turns the
 * outcome into a table for display and export. Count has the engine group by day or company, folds
 * days into months itself and adds up the totals as whole cents. Table only formats such a Result,
 * and must be given the same By so that the first caption fits the keys.
 */
#include "005WxExpressStats.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The grouping expression of each kind; the same text in SELECT and GROUP BY.
QString groupOf(T005WxExpressStats::By by)
{
    // Day and Month share one expression, so a month query returns one row per day with sendings
    // and leaves the folding to Count.
    switch (by) {
    // Months are folded from the days here: the engine groups the days
    // faster than it computes a month per row.
    case T005WxExpressStats::By::Day:
    case T005WxExpressStats::By::Month:
        return QStringLiteral("cast(CreationDateTime as date)");
    case T005WxExpressStats::By::Courier:
        return QStringLiteral("CompanyID");
    }
    return {};
}

// Integer arithmetic avoids rounding: 1205 cents give 12 and 5, and the padding to two digits
// makes "12.05".
QString moneyText(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// The match is exact, with case: "Day" gives none.
std::optional<T005WxExpressStats::By> T005WxExpressStats::ByOfName(const QString& name)
{
    if (name == QLatin1String("day"))
        return By::Day;
    if (name == QLatin1String("month"))
        return By::Month;
    if (name == QLatin1String("courier"))
        return By::Courier;
    return std::nullopt;
}

std::optional<std::pair<QDate, QDate>> T005WxExpressStats::SentDays(QSqlDatabase db)
{
    // min and max return one row even from an empty table, with nulls in it; the null check below
    // is what recognises that case.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Both ends come from the index of the creation time.
    if (!query.exec(QStringLiteral("select min(CreationDateTime), max(CreationDateTime) from %1")
                        .arg(T005WxExpressTrack::TableName())) ||
        !query.next() || query.isNull(0))
        return std::nullopt;
    return std::make_pair(query.value(0).toDateTime().date(), query.value(1).toDateTime().date());
}

T005WxExpressStats::Result T005WxExpressStats::Count(QSqlDatabase db, const QDateTime& s, const QDateTime& e, By by)
{
    Result result;
    const QString group = groupOf(by);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // NUMERIC sums are exact in the engine (scaled integers); the total is
    // read back as cents.
    query.prepare(QStringLiteral("select %1, count(*), sum(Freight) from %2"
                                 " where CreationDateTime >= ? and CreationDateTime < ? group by %1 order by 1")
                      .arg(group, T005WxExpressTrack::TableName()));
    // Bound in the order of the markers: s is included, e is not, so adjoining periods never count
    // a sending twice.
    query.addBindValue(s);
    query.addBindValue(e);
    if (!query.exec()) {
        result.Error = query.lastError().text();
        return result;
    }
    while (query.next()) {
        Row row;
        const QVariant key = query.value(0);
        switch (by) {
        case By::Day:
            row.Key = key.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            break;
        case By::Month:
            row.Key = key.toDate().toString(QStringLiteral("yyyy-MM"));
            break;
        case By::Courier:
            // The courier's name is looked up here, after the grouping; an ID without a name still
            // gets a readable key made from its number.
            row.CompanyID = key.toInt();
            row.Key = T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(row.CompanyID);
            if (row.Key.isEmpty())
                row.Key = QStringLiteral("快递公司%1").arg(row.CompanyID);
            break;
        }
        row.Count = query.value(1).toLongLong();
        row.FreightCents = T005WxExpressFreight::CentsOfValue(query.value(2).toDouble());
        // The totals take each row before the folding, which may skip the append. For months, 3
        // sendings on 2026-11-30, 2 on 2026-12-01 and 4 on 2026-12-02 give the rows "2026-11" with
        // 3 and "2026-12" with 6, and a total of 9.
        result.Count += row.Count;
        result.FreightCents += row.FreightCents;
        // The days come in order: a day of the month before's last row
        // adds to it.
        if (by == By::Month && !result.Rows.isEmpty() && result.Rows.last().Key == row.Key) {
            result.Rows.last().Count += row.Count;
            result.Rows.last().FreightCents += row.FreightCents;
            continue;
        }
        result.Rows << row;
    }
    result.Ok = true;
    return result;
}

QString T005WxExpressStats::KeyCaption(By by)
{
    switch (by) {
    case By::Day:
        return QStringLiteral("日期");
    case By::Month:
        return QStringLiteral("月份");
    case By::Courier:
        return QStringLiteral("快递公司");
    }
    return {};
}

TExportTable T005WxExpressStats::Table(const Result& result, By by)
{
    TExportTable table;
    table.Captions = {KeyCaption(by), QStringLiteral("寄件数"), QStringLiteral("运费合计")};
    for (const Row& row : result.Rows)
        table.Rows.push_back({row.Key, QString::number(row.Count), moneyText(row.FreightCents)});
    // Taken from the Result's own totals, and added even when there are no rows.
    table.Rows.push_back({QStringLiteral("合计"), QString::number(result.Count), moneyText(result.FreightCents)});
    return table;
}

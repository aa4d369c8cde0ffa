#pragma once

#include "data/TableExport.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <utility>

// Counts of the sendings of a period per day, per month or per courier,
// with the freight summed alongside: what a shop checks against the
// courier's monthly bill. Read by the engine's GROUP BY over the index of
// the creation time, so a year of tracks is counted without reading them
// into the program. Deleted tracks (in the recycle bin) are not counted.
class T005WxExpressStats
{
public:
    enum class By { Day, Month, Courier };
    // "day", "month", "courier".
    static std::optional<By> ByOfName(const QString& name);

    struct Row
    {
        // "2026-12-14", "2026-12" or the courier's name.
        QString Key;
        int CompanyID = 0;
        qint64 Count = 0;
        qint64 FreightCents = 0;
    };
    struct Result
    {
        bool Ok = false;
        QString Error;
        // In the order of their days, months or couriers' IDs.
        QList<Row> Rows;
        qint64 Count = 0;
        qint64 FreightCents = 0;
    };
    // The tracks created in [s, e).
    static Result Count(QSqlDatabase db, const QDateTime& s, const QDateTime& e, By by);

    // The days of the first and the last sending stored; none when there is
    // none (or it cannot be read). What the period "全部" spans.
    static std::optional<std::pair<QDate, QDate>> SentDays(QSqlDatabase db);

    // The table as shown and exported: key, count, freight, and a last
    // "合计" row.
    static TExportTable Table(const Result& result, By by);
    static QString KeyCaption(By by);
};

#pragma once

#include <QDateTime>
#include <QString>

class T005WxExpressTrack;

// What a sending must be to be stored, as the fill-in dialog and the `add`
// command hold it to: a courier of the company list, a waybill number as
// T005WaybillNo takes it, a receiver, remark and freight that the columns
// hold, and a time it can have been typed at. A sending kept while the
// server was away is held to the same rules before it is written back.
// Each gives why the value is refused, empty when it is taken.
class T005WxExpressTrackRules
{
public:
    static QString CompanyProblem(int companyID);
    // The normalised number (T005WaybillNo::Normalise).
    static QString WaybillProblem(const QString& number);
    static QString ReceiverProblem(const QString& receiver);
    static QString RemarkProblem(const QString& remark);
    // A stored freight value (T005WxExpressFreight::ProblemOfValue).
    static QString FreightProblem(double freight);
    // A real date and time from the year 2000 on: the zero date of day
    // counts (30 December 1899) and other leftovers of a broken value are no
    // sending's time.
    static QString TimeProblem(const QDateTime& at);

    // The first problem of the sending; empty when it can be stored.
    static QString Problem(const T005WxExpressTrack& track);

    static inline const QDate EarliestDate{2000, 1, 1};
};

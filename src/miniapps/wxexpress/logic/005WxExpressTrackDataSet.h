#pragma once

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

// The calculated columns of the record list, computed per row.
class T005WxExpressTrackDataSet
{
public:
    static QStringList CalcFieldNames();
    // The value of one calculated field for the row; invalid for an unknown name.
    static QVariant CalcValue(const QString& calcFieldName, const QSqlRecord& row);
    // The same against a given today, read once by callers that compute
    // many rows (reading the clock converts the time zone).
    static QVariant CalcValue(const QString& calcFieldName, const QSqlRecord& row, const QDate& today);

    // The company's name.
    static QString Calc_CompanyName(const QSqlRecord& row);
    // The receiver's lines on one line.
    static QString Calc_ReceiverAddress(const QSqlRecord& row);
    // "2026-03-15(今天)", "(昨天)", "(前天)", or the bare date.
    static QString Calc_CreationDateTime(const QSqlRecord& row);
    static QString Calc_CreationDateTime(const QSqlRecord& row, const QDate& today);
};

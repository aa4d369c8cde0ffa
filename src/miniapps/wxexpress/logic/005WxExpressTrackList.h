#pragma once

#include "data/DataSet.h"
#include "data/DataSetFields.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class TAnyDB;

// The record list of tracks: which rows a period holds and which columns
// show them. The list window and the command line share it.
class T005WxExpressTrackList
{
public:
    // The translator text of the list: the visible columns in order.
    static QStringList TranslatorLines();

    // The tracks created in [s, e), in the order of their IDs; read once
    // from first to last when forwardOnly (lists and exports of any length).
    static std::unique_ptr<TDataSet> OpenPeriod(TAnyDB& db, const QDateTime& s, const QDateTime& e,
                                                bool forwardOnly = false);

    // The dataset's fields with the calculated ones, translated: only the
    // list's columns are visible, in order.
    static TDataSetFields Columns(const TDataSet& dataSet);
    // The text a cell shows for the row.
    static QString CellText(const TFieldDisplay& field, const QSqlRecord& row);
    static QString CellText(const TFieldDisplay& field, const QSqlRecord& row, const QDate& today);
};

/*
 * Reads the tracks of a period and turns their rows into the columns and cell texts of the list.
 * OpenPeriod() runs the select, Columns() extends the fields of the resulting dataset and applies
 * the translator text to them, and CellText() then renders one field of one row. Field names tie
 * these steps together: a calculated column needs the same name in TranslatorLines(), in
 * CalcFieldNames() and in CalcValue().
 */
#include "005WxExpressTrackList.h"

#include "data/AnyDB.h"
#include "data/DataSetTranslator.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackDataSet.h"
#include "settings/Clock.h"

QStringList T005WxExpressTrackList::TranslatorLines()
{
    return {
        QStringLiteral("TRACKID"),
        QStringLiteral("COMPANYID"),
        QString(),
        QStringLiteral("Calc_CREATIONDATETIME,寄件时间,22,left"),
        // Widths in characters of "0": at the window's default size every
        // column fits beside the period tree and a vertical scrollbar (the
        // full receiver and remark show in the view window).
        QStringLiteral("Calc_RECEIVERADDRESS,收件人地址,38,left"),
        QStringLiteral("Calc_CompanyName,快递公司,12,center"),
        QStringLiteral("WAYBILLNO,快递单号,20,left"),
        QStringLiteral("Calc_Freight,运费,10,right"),
        QStringLiteral("REMARK,备注,18,left"),
        QString(),
    };
}

std::unique_ptr<TDataSet> T005WxExpressTrackList::OpenPeriod(TAnyDB& db, const QDateTime& s, const QDateTime& e,
                                                             bool forwardOnly)
{
    db.ClearSqlTextAndParams();
    db.AddSqlText(QStringLiteral("select * from t_005_WxExpress_Track"));
    db.AddSqlText(QStringLiteral("where CreationDateTime>=:S_DateTime and CreationDateTime<:E_DateTime"));
    db.AddSqlText(QStringLiteral("order by TrackID"));
    // Both bounds compare the same column, so each has a parameter name of its own. A track
    // created exactly at e belongs to the next period, so adjoining periods never show it twice.
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("S_DateTime"), s);
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("E_DateTime"), e);
    return forwardOnly ? db.DoSelect_DataSetForwardOnly() : db.DoSelect_DataSet();
}

TDataSetFields T005WxExpressTrackList::Columns(const TDataSet& dataSet)
{
    TDataSetFields fields = dataSet.Fields();
    // The select yields table columns alone, so the calculated ones are appended by hand, and
    // before ApplyBlock(), whose lines refer to them by name.
    for (const QString& name : T005WxExpressTrackDataSet::CalcFieldNames()) {
        TFieldDisplay calc;
        calc.FieldName = name;
        calc.DisplayLabel = name;
        calc.Type = QMetaType(QMetaType::QString);
        calc.Calculated = true;
        fields.Append(calc);
    }
    TDataSetTranslator::ApplyBlock(fields, TranslatorLines());
    return fields;
}

QString T005WxExpressTrackList::CellText(const TFieldDisplay& field, const QSqlRecord& row)
{
    return CellText(field, row, TClock::Today());
}

QString T005WxExpressTrackList::CellText(const TFieldDisplay& field, const QSqlRecord& row, const QDate& today)
{
    // Has to come before the row is read: a calculated field is no column of the select, and
    // row.value() would give an invalid value and so an empty cell.
    if (field.Calculated)
        return T005WxExpressTrackDataSet::CalcValue(field.FieldName, row, today).toString();
    const QVariant value = row.value(field.FieldName);
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString();
}

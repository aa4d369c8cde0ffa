#pragma once

#include "miniapps/wxexpress/logic/Entity_005_WxExpressTrack.h"

// A track with what the program does with it.
class T005WxExpressTrack : public TEntity_005_WxExpressTrack
{
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    static QString TableName() { return QStringLiteral("t_005_WxExpress_Track"); }
    static QString KeyFieldName() { return QStringLiteral("TrackID"); }
    // The longest texts the columns hold, in characters.
    static constexpr int MaxWayBillNoLength = 30;
    static constexpr int MaxReceiverAddressLength = 200;
    static constexpr int MaxRemarkLength = 500;
    // Why a receiver's or a remark's text cannot be stored, or empty: it
    // holds a control character other than a line break (a NUL, a tab, an
    // escape), which nobody types into the fill-in dialog and which the
    // message and the list cannot show. `what` names the text ("收件人信息").
    static QString ControlCharacterProblem(const QString& text, const QString& what);

    // Inserts the track as a new row with the next ID and sets TrackID (0
    // when the insert failed). True when the new ID is greater than 0.
    bool DB_Insert();
    // Fills the members from the row with that ID; false when there is none.
    bool Load_ByID(int trackID);
    // The company's row with the highest ID; false when it has none.
    bool Load_Last_ByCompanyID(int companyID);
    // The latest row with that waybill number; false when it was never sent.
    bool Load_Last_ByWaybillNo(const QString& waybillNo);

    // The WeChat message for this track, each line ending with CR LF; empty
    // when the company is not known.
    QString MakeText_WxCode() const;
    // The message after an empty line, followed by the remark when there is
    // one; empty when the company is not known.
    QString MakeText_WxCodeWithRemark() const;

private:
    // The row with the highest ID whose field holds the value.
    bool loadLatestWhere(const QString& fieldName, const QVariant& value);
};

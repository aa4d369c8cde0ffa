/*
 * Builds the message text of a track, and stores and loads its row. The message is gathered as a
 * list of lines, with the courier's header, waybill and link lines taken from the global company
 * list, so a CompanyID that list does not know yields empty text. The database methods work on the
 * one global TAnyDB and clear its statement and parameters before filling them. An insert needs
 * its new ID first, since the search keys are stored under it.
 */
#include "005WxExpressTrack.h"

#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "data/AnyDB.h"
#include "settings/TextUtils.h"

#include <QStringList>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The last line gets its CR LF too, which a plain join would leave out; an empty item becomes a
// blank line.
QString joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kCrLf;
    return text;
}

// An SF Express number is "SF" and 13 digits; old scanners drop one digit.
bool isShortSfNumber(int companyID, const QString& waybillNo)
{
    // 14 characters are the two letters and 12 more, one short of the full 15. Only length and
    // prefix are tested, not that the rest are digits.
    return companyID == 1 && waybillNo.size() == 14 && waybillNo.startsWith(QLatin1String("SF"), Qt::CaseInsensitive);
}

} // namespace

QString T005WxExpressTrack::MakeText_WxCode() const
{
    const T005ExpressCompany* company = T005ExpressCompanyList::Global().Find_ByCompanyID(CompanyID);
    if (!company)
        return {};

    QStringList lines;
    lines << company->GetLine_Header();
    // Trimming serves the test only: an address of nothing but blanks gets no lines, any other is
    // passed on as stored.
    if (!wx::trimBlanks(ReceiverAddress).isEmpty())
        lines << QString() << TMyUtil::GetLine_ReceiverAddress(ReceiverAddress);
    lines << QString() << company->GetLine_WaybillNo(WayBillNo);
    lines << QString() << company->GetLine_LinkUrl(WayBillNo);
    lines << QString();
    if (isShortSfNumber(CompanyID, WayBillNo)) {
        const QString stars(72, QLatin1Char('*'));
        lines << stars << QStringLiteral("***** 您填写的顺丰快递单号为14位，正确的快递单号为15位，请检查修正 *****")
              << stars << QString();
    }
    lines << QStringLiteral("寄件日期：") + CreationDateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
    return joinLines(lines);
}

QString T005WxExpressTrack::MakeText_WxCodeWithRemark() const
{
    // Tested here as well, because joinLines would turn the two empty items into two line breaks
    // instead of an empty text.
    if (!T005ExpressCompanyList::Global().Find_ByCompanyID(CompanyID))
        return {};
    QStringList items{QString(), MakeText_WxCode()};
    if (!Remark.isEmpty()) {
        items << QString();
        // A remark containing a CR starts on its own line below the label; any other follows the
        // label directly.
        items << QStringLiteral("备注：") + (Remark.contains(QLatin1Char('\r')) ? kCrLf + Remark : Remark);
    }
    return joinLines(items);
}

QString T005WxExpressTrack::ControlCharacterProblem(const QString& text, const QString& what)
{
    for (const QChar c : text) {
        // CR and LF belong to the control category themselves, so they are let through before it
        // decides.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.category() != QChar::Other_Control)
            continue;
        const QString name = c == QLatin1Char('\t') ? QStringLiteral("制表符") : QStringLiteral("控制字符");
        // Padded to four hex digits: a tab is 9 and shows as U+0009.
        const QString code = QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        return QStringLiteral("%1中有%2（U+%3）").arg(what, name, code);
    }
    return {};
}

bool T005WxExpressTrack::DB_Insert()
{
    TAnyDB* db = TAnyDB::Global();
    // Reset before anything can fail, so that a failed insert does not leave an earlier ID behind.
    TrackID = 0;
    if (!db)
        return false;
    db->ClearSqlTextAndParams();
    db->AddInParams_FromEntifyInfo(*this, QStringLiteral("all"));
    // The key comes from the sequence, so two desks on one server never take
    // the same one.
    TrackID = db->DoInsert_ReturnSequenceID(TableName(), KeyFieldName(), T005WxExpressTrackSharing::SequenceName);
    if (TrackID <= 0)
        return false;
    // The track is stored; keys that fail here are made by the next catch-up
    // of the search keys, which starts above the keyed watermark.
    T005WxExpressTrackKeys::Store(db->Connection(), TrackID, WayBillNo, ReceiverAddress);
    return true;
}

bool T005WxExpressTrack::Load_ByID(int trackID)
{
    if (TAnyDB* db = TAnyDB::Global())
        db->ClearSqlTextAndParams();
    return LoadSingleRecord_ByID(QStringLiteral("select * from t_005_WxExpress_Track"), KeyFieldName(), trackID);
}

bool T005WxExpressTrack::Load_Last_ByCompanyID(int companyID)
{
    return loadLatestWhere(QStringLiteral("CompanyID"), companyID);
}

bool T005WxExpressTrack::Load_Last_ByWaybillNo(const QString& waybillNo)
{
    return loadLatestWhere(QStringLiteral("WayBillNo"), waybillNo);
}

// The descending order makes "first 1" the row with the highest TrackID. The parameter carries the
// field's own name, as in "CompanyID=:CompanyID", so AddWhereParam must get the same fieldName.
// Without a match the members keep their values.
bool T005WxExpressTrack::loadLatestWhere(const QString& fieldName, const QVariant& value)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    db->ClearSqlTextAndParams();
    db->AddSqlText(QStringLiteral("select first 1 * from t_005_WxExpress_Track"));
    // The field name is one of this class's own constants.
    db->AddSqlText(QStringLiteral("where %1=:%1").arg(fieldName));
    db->AddSqlText(QStringLiteral("order by TrackID desc"));
    db->AddWhereParam(fieldName, value);
    const auto ds = db->DoSelect_DataSet();
    if (ds->IsEmpty())
        return false;
    ReadFromDataset(*ds);
    return true;
}

/*
 * Decides whether a sending's values can be stored and words the refusal for the user; an empty
 * string means the value is taken. The field checks stand alone, so a single input can be tested
 * as it is typed, while Problem() runs them over a whole track. Nothing is changed or normalised
 * here.
 */
#include "005WxExpressTrackRules.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/TextUtils.h"

QString T005WxExpressTrackRules::CompanyProblem(int companyID)
{
    if (T005ExpressCompanyList::Global().Find_ByCompanyID(companyID))
        return {};
    return QStringLiteral("未知的快递公司编号：%1").arg(companyID);
}

QString T005WxExpressTrackRules::WaybillProblem(const QString& number)
{
    if (number.isEmpty())
        return QStringLiteral("快递单号为空");
    return T005WaybillNo::Problem(number);
}

QString T005WxExpressTrackRules::ReceiverProblem(const QString& receiver)
{
    // The limit itself still passes. codePointCount() is used because QString::size() counts a
    // character outside the basic plane as two.
    if (wx::codePointCount(receiver) <= T005WxExpressTrack::MaxReceiverAddressLength)
        return {};
    return QStringLiteral("收件人信息超过%1个字符").arg(T005WxExpressTrack::MaxReceiverAddressLength);
}

QString T005WxExpressTrackRules::RemarkProblem(const QString& remark)
{
    if (wx::codePointCount(remark) <= T005WxExpressTrack::MaxRemarkLength)
        return {};
    return QStringLiteral("备注超过%1个字符").arg(T005WxExpressTrack::MaxRemarkLength);
}

QString T005WxExpressTrackRules::FreightProblem(double freight)
{
    return T005WxExpressFreight::ProblemOfValue(freight);
}

QString T005WxExpressTrackRules::TimeProblem(const QDateTime& at)
{
    // 1 January 2000 at 00:00 passes, 31 December 1999 at 23:59 does not. An invalid time has no
    // text to show, so the message takes a fixed wording for it.
    if (at.isValid() && at.date() >= EarliestDate)
        return {};
    return QStringLiteral("寄件时间无效：%1")
        .arg(at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("（无法识别）"));
}

QString T005WxExpressTrackRules::Problem(const T005WxExpressTrack& track)
{
    // The braces run all six checks before the loop starts; their order decides which message wins
    // when several fields are wrong.
    for (const QString& problem :
         {CompanyProblem(track.CompanyID), WaybillProblem(track.WayBillNo), ReceiverProblem(track.ReceiverAddress),
          RemarkProblem(track.Remark), FreightProblem(track.Freight), TimeProblem(track.CreationDateTime)}) {
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

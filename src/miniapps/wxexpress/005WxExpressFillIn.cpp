#include "005WxExpressFillIn.h"

#include "miniapps/wxexpress/005ExpressCompanyList.h"
#include "miniapps/wxexpress/005WxExpressTrack.h"
#include "miniapps/wxexpress/005WxExpressUtils.h"
#include "settings/TextUtils.h"

QString T005WxExpressFillIn::Caption(int companyID)
{
    const QString name = T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(companyID);
    return QStringLiteral("%1微信填单 （微信PC电脑版）").arg(T005WxExpressUtils::RemoveRightChars_ForCompanyName(name));
}

QString T005WxExpressFillIn::WaybillLabel(int companyID)
{
    return T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(companyID) + QStringLiteral("单号");
}

QStringList T005WxExpressFillIn::WaybillListItems(const QString& lastWaybillNo)
{
    QStringList items{QString()};
    if (lastWaybillNo.size() > 6)
        items << T005WxExpressUtils::WaybillNoToxxxx(lastWaybillNo) << QString()
              << T005WxExpressUtils::WaybillNoToxxx(lastWaybillNo);
    return items;
}

QString T005WxExpressFillIn::MakeText_FromInputs(int companyID, const QString& typedWaybillNo,
                                                 const QString& receiverText, const QDateTime& now)
{
    const QString number = T005WaybillNo::Normalise(typedWaybillNo);
    if (number.isEmpty())
        return {};
    T005WxExpressTrack track;
    track.CompanyID = companyID;
    track.WayBillNo = number;
    track.ReceiverAddress = wx::trimBlanks(receiverText);
    track.CreationDateTime = now;
    return track.MakeText_WxCode();
}

int T005WxExpressFillIn::StarsToSelect(const QString& text)
{
    if (text.endsWith(QLatin1String("****")))
        return 4;
    if (text.endsWith(QLatin1String("***")))
        return 3;
    return 0;
}

T005WxExpressFillIn::OkCheck T005WxExpressFillIn::CheckOk(const QString& normalisedWaybillNo,
                                                          const QString& messageText)
{
    if (normalisedWaybillNo.isEmpty())
        return OkCheck::EmptyNumber;
    if (normalisedWaybillNo.contains(QLatin1Char('*')))
        return OkCheck::HasStars;
    if (messageText.trimmed().isEmpty())
        return OkCheck::EmptyMessage;
    return OkCheck::Ok;
}

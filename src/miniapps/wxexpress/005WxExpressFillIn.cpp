/*
 * Prepares the texts of the fill-in window and decides whether OK may go on, without keeping any
 * state. Company names come from the global company list, and the message is made by a temporary
 * track filled from the inputs. MakeText_FromInputs normalises the typed number itself, while
 * CheckOk expects one that is already normalised.
 */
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
    // The masks give nothing for 6 characters or fewer. "1234567" gives the items "", "123****",
    // "" and "1234***".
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
    // The track only carries the inputs to MakeText_WxCode; it is not stored and its TrackID stays
    // 0.
    T005WxExpressTrack track;
    track.CompanyID = companyID;
    track.WayBillNo = number;
    track.ReceiverAddress = wx::trimBlanks(receiverText);
    track.CreationDateTime = now;
    return track.MakeText_WxCode();
}

int T005WxExpressFillIn::StarsToSelect(const QString& text)
{
    // Four stars are tested first, because a text that ends in four also ends in three: "123****"
    // would otherwise give 3.
    if (text.endsWith(QLatin1String("****")))
        return 4;
    if (text.endsWith(QLatin1String("***")))
        return 3;
    return 0;
}

T005WxExpressFillIn::OkCheck T005WxExpressFillIn::CheckOk(const QString& normalisedWaybillNo,
                                                          const QString& messageText)
{
    // The first failing test decides, so a missing number is reported before a missing message.
    // Normalising keeps stars, so a masked number whose stars were not typed over is caught by the
    // second test.
    if (normalisedWaybillNo.isEmpty())
        return OkCheck::EmptyNumber;
    if (normalisedWaybillNo.contains(QLatin1Char('*')))
        return OkCheck::HasStars;
    if (messageText.trimmed().isEmpty())
        return OkCheck::EmptyMessage;
    return OkCheck::Ok;
}

QString T005WxExpressFillIn::NotStoredText(const QString& reason)
{
    const QString why = reason.trimmed().isEmpty() ? QStringLiteral("未知错误") : reason.trimmed();
    return QStringLiteral("寄件信息已复制到剪贴板，但这次寄件没有记录到寄件记录中。\r\n\r\n原因：%1\r\n\r\n"
                          "填写的内容仍在窗口中，排除问题后可再次点击确定保存。")
        .arg(why);
}

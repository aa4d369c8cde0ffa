/*
 * Holds the fill-in dialog's texts and decisions as functions that keep no state.
 * MakeText_FromInputs builds the message from the inputs, and CheckOk then judges the normalised
 * number together with that message. The others word captions, notices and questions, with company
 * names from the global company list. An empty result means there is nothing to show or ask.
 */
#include "005WxExpressFillIn.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/TextUtils.h"

#include <QRegularExpression>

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
    // A number that is empty once normalised gives no message, whatever the receiver holds.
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
    // Four stars must be tested first, since "****" also ends with "***"; "12****" gives 4.
    if (text.endsWith(QLatin1String("****")))
        return 4;
    if (text.endsWith(QLatin1String("***")))
        return 3;
    return 0;
}

T005WxExpressFillIn::OkCheck T005WxExpressFillIn::CheckOk(const QString& normalisedWaybillNo,
                                                          const QString& messageText)
{
    // Expects a number already normalised; blanks around it are not removed here.
    if (normalisedWaybillNo.isEmpty())
        return OkCheck::EmptyNumber;
    // Comes before the star test, so HasStars is returned only for a starred number that Problem()
    // lets pass.
    if (!T005WaybillNo::Problem(normalisedWaybillNo).isEmpty())
        return OkCheck::BadNumber;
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

QString T005WxExpressFillIn::EarlierSendingNotice(const QDateTime& sentAt, const QString& receiver)
{
    // Empty sections are skipped, so a receiver that begins with line breaks still yields its
    // first written line.
    const QString firstLine =
        receiver.section(QRegularExpression(QStringLiteral("[\\r\\n]+")), 0, 0, QString::SectionSkipEmpty).trimmed();
    QString text = QStringLiteral("该单号已于 %1 寄过").arg(sentAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // A receiver without any text leaves the notice at the time alone; a long first line is cut to
    // 40 characters.
    if (!firstLine.isEmpty())
        text += QStringLiteral("，收件人：%1").arg(firstLine.left(40));
    return text;
}

QString T005WxExpressFillIn::OtherCourierQuestion(int dialogCompanyID, int numberCompanyID)
{
    const T005ExpressCompany* dialogCompany = T005ExpressCompanyList::Global().Find_ByCompanyID(dialogCompanyID);
    const T005ExpressCompany* numberCompany = T005ExpressCompanyList::Global().Find_ByCompanyID(numberCompanyID);
    // Both pointers are used below, so an ID missing from the list must end here.
    if (!dialogCompany || !numberCompany)
        return {};
    return QStringLiteral("这个快递单号看起来是%1的单号，不是%2的。\n\n要改为%3吗？")
        .arg(numberCompany->CompanyName, dialogCompany->CompanyName,
             T005WxExpressUtils::RemoveRightChars_ForCompanyName(numberCompany->CompanyName) +
                 QStringLiteral("微信填单"));
}

#include "005ExpressCompany.h"

#include "core/Copyright.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"

QString T005ExpressCompany::GetLine_Header() const
{
    return QStringLiteral("【%1 - %2微信填单】")
        .arg(TCopyright::Global().Quorvel, T005WxExpressUtils::RemoveRightChars_ForCompanyName(CompanyName));
}

QString T005ExpressCompany::GetLine_WaybillNo(const QString& waybillNo) const
{
    return CompanyName + QStringLiteral("单号：") + waybillNo;
}

QString T005ExpressCompany::GetLine_LinkUrl(const QString& waybillNo) const
{
    return QStringLiteral("微信填单网址：") + MakeLinkUrl(waybillNo);
}

QString T005ExpressCompany::MakeLinkUrl(const QString& waybillNo) const
{
    // Plain substitution of the one "%s": the number goes in as entered, and
    // nothing in it is read as a placeholder.
    QString url = LinkUrlTemplate;
    const qsizetype at = url.indexOf(QLatin1String("%s"));
    if (at >= 0)
        url.replace(at, 2, waybillNo);
    return url;
}

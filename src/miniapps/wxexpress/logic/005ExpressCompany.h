#pragma once

#include <QString>

// One courier with the address of its WeChat fill-in page.
class T005ExpressCompany
{
public:
    int CompanyID = 0;
    QString CompanyName;
    // The fill-in address with one "%s" for the waybill number.
    QString LinkUrlTemplate;

    // "【Quorvel - 顺丰微信填单】"
    QString GetLine_Header() const;
    // "顺丰快递单号：SF1234567890123"
    QString GetLine_WaybillNo(const QString& waybillNo) const;
    // "微信填单网址：https://…"
    QString GetLine_LinkUrl(const QString& waybillNo) const;

    // The template with its "%s" replaced by the waybill number as entered.
    QString MakeLinkUrl(const QString& waybillNo) const;
};

#pragma once

#include <QString>

class T005WxExpressUtils
{
public:
    // "顺丰快递" gives "顺丰": a trailing "快递", then a trailing "速运", removed.
    static QString RemoveRightChars_ForCompanyName(const QString& companyName);
    // Numbers of 7 or more characters with the last three (four) masked by
    // "*"; shorter numbers give the empty string.
    static QString WaybillNoToxxx(const QString& waybillNo);
    static QString WaybillNoToxxxx(const QString& waybillNo);
};

class TMyUtil
{
public:
    // The receiver's lines joined by full-width commas.
    static QString GetLine_ReceiverAddress(const QString& receiverAddress);
};

class T005WaybillNo
{
public:
    // The number as typed or scanned, trimmed, without ASCII or ideographic
    // blanks, full-width digits made ASCII; nothing else changes.
    static QString Normalise(const QString& typed);
};

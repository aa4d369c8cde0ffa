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
    // The number as typed or scanned: full-width letters, digits and signs
    // made ASCII; blanks of every kind, tabs, line breaks, control and
    // invisible characters dropped; nothing else changes.
    static QString Normalise(const QString& typed);
    // Why a normalised number cannot be a waybill number (a character no
    // waybill number holds, such as Chinese or an emoji; more than 30
    // characters, as when a scanner read twice); empty when it can.
    static QString Problem(const QString& normalised);
    // The company the number's shape names: SF Express numbers begin with
    // "SF", Deppon numbers never do. 1 for SF-shaped, 2 otherwise, 0 for an
    // empty number.
    static int CompanyOfShape(const QString& normalised);
    // True when the shape leaves no doubt: "SF" and 12 or 13 digits is SF
    // Express's, 8 to 10 digits or "DPK" and 12 digits Deppon's. Other
    // numbers only lean to a courier (older SF numbers were 12 bare digits).
    static bool ShapeIsCertain(const QString& normalised);
    // A scanner that read one number twice: the number is its first half
    // repeated.
    static bool IsDoubleRead(const QString& normalised);
    // A mobile phone number (11 digits from 13 to 19): typed at speed into the
    // receiver it is no waybill.
    static bool IsMobilePhone(const QString& normalised);
    // The shortest number a courier gives: SF Express "SF" and 12 digits (the
    // old 14-character form the message warns about), Deppon 8 digits; 0 for
    // another company.
    static int ShortestLength(int companyID);
    // Why the number looks cut short for the company (a scan that lost its
    // first keys); empty when it does not, or when its shape names another
    // company.
    static QString CutProblem(const QString& normalised, int companyID);
};

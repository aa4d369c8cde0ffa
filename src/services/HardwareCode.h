#pragma once

#include <QString>

class TNetworkCardList;

// The facts of the computer that its identity code is made of.
class TxHardwareCode
{
public:
    static QString GetSystemBiosDate();
    static QString GetVideoBiosDate();
    // "000306A9-7FBAE3FF-BFEBFBFF-GENUINEINTEL": the processor's signature
    // and feature words (function 1: EAX, ECX, EDX) and its vendor text.
    static QString GetCpuID();
    static QString GetPcName();
};

// The network-card text of the identity code.
class TxMacAddress
{
public:
    // "{001A2B3C4D5E-00E04C680001}": the hardware addresses of the real
    // network cards in ascending order; "{}" without one, and also when the
    // adapter list cannot be read (the code is still made).
    static QString GetRealNetworkCardMacAddress();
    // The same for a given list (sorted and thinned out in place).
    static QString NetworkCardText(TNetworkCardList& cards);
};

// The machine identity code the top pane sends as "hd":
// "{Mini}{<24 digest digits>}{<computer name>}".
class THardCodeUtils
{
public:
    static QString GetHardwareCode_Mini();
    // The code of given facts.
    static QString MakeCode_Mini(const QString& systemBiosDate, const QString& videoBiosDate,
                                 const QString& networkCardText, const QString& cpuText, const QString& pcName);
};

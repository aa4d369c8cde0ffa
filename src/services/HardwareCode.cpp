#include "HardwareCode.h"

#include "platform/MachineFacts.h"
#include "platform/Platform.h"
#include "services/NetworkCard.h"
#include "services/xMD5.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Each fact is digested with a suffix of its own, so that two facts with the
// same text never give the same digits.
constexpr char kSuffixSystemBios[] = "QSB";
constexpr char kSuffixVideoBios[] = "QVB";
constexpr char kSuffixNetworkCard[] = "QNC";
constexpr char kSuffixCpu[] = "QCP";

// Digits first..first+count-1 (counted from 1) of the fact's digest.
QString digits(const QString& fact, const char* suffix, int first, int count)
{
    return TxMD5::GetMD5Code_ByString(fact + QLatin1String(suffix)).mid(first - 1, count);
}

QString hex8(unsigned int value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString TxHardwareCode::GetSystemBiosDate()
{
    return wx::platform::systemBiosDate();
}

QString TxHardwareCode::GetVideoBiosDate()
{
    return wx::platform::videoBiosDate();
}

QString TxHardwareCode::GetCpuID()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    unsigned int vendor[3] = {};
#if defined(__x86_64__) || defined(__i386__)
    unsigned int maxLeaf = 0;
    if (__get_cpuid(0, &maxLeaf, &vendor[0], &vendor[2], &vendor[1]) && maxLeaf >= 1)
        __get_cpuid(1, &eax, &ebx, &ecx, &edx);
#endif
    // The vendor text lies in EBX, EDX, ECX, lowest byte first.
    QByteArray vendorText(reinterpret_cast<const char*>(vendor), sizeof vendor);
    vendorText.replace('\0', "");
    return QStringLiteral("%1-%2-%3-%4")
        .arg(hex8(eax), hex8(ecx), hex8(edx), QString::fromLatin1(vendorText))
        .toUpper();
}

QString TxHardwareCode::GetPcName()
{
    return wx::platform::computerName().left(127).trimmed();
}

QString TxMacAddress::NetworkCardText(TNetworkCardList& cards)
{
    cards.SortByMacAddress_ASC();
    cards.DeleteItems_EmptyIpAddress();
    cards.DeleteItems_127_0_0_1();
    cards.DeleteItems_0_0_0_0();
    cards.DeleteItems_Bluetooth();
    cards.DeleteItems_MiniPort();
    cards.DeleteItems_Virtual();
    cards.DeleteItems_VPN();
    cards.DeleteItems_RemoteNDIS();
    cards.DeleteItems_TeamViewer();
    cards.DeleteItems_Tunneling();
    QStringList addresses;
    for (int i = 0; i < cards.Count(); ++i)
        addresses << cards.Item(i)->MacAddressNoMinus();
    return QLatin1Char('{') + addresses.join(QLatin1Char('-')) + QLatin1Char('}');
}

QString TxMacAddress::GetRealNetworkCardMacAddress()
{
    TNetworkCardList cards;
    // An adapter list that cannot be read counts as no card: the code is
    // still made and the top pane still loads.
    if (!cards.InitList())
        return QStringLiteral("{}");
    return NetworkCardText(cards);
}

QString THardCodeUtils::MakeCode_Mini(const QString& systemBiosDate, const QString& videoBiosDate,
                                      const QString& networkCardText, const QString& cpuText, const QString& pcName)
{
    return QStringLiteral("{Mini}") +
           QStringLiteral("{%1%2%3%4}{%5}")
               .arg(digits(systemBiosDate, kSuffixSystemBios, 6, 4), digits(videoBiosDate, kSuffixVideoBios, 12, 4),
                    digits(networkCardText, kSuffixNetworkCard, 10, 8), digits(cpuText, kSuffixCpu, 12, 8), pcName);
}

QString THardCodeUtils::GetHardwareCode_Mini()
{
    return MakeCode_Mini(TxHardwareCode::GetSystemBiosDate(), TxHardwareCode::GetVideoBiosDate(),
                         TxMacAddress::GetRealNetworkCardMacAddress(), TxHardwareCode::GetCpuID(),
                         TxHardwareCode::GetPcName());
}

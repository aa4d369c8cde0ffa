/*
 * Checks how network adapters, a CPU ID and a computer name become the text that identifies a
 * machine. Made-up adapters go through NetworkCardText, which filters, sorts and joins their MAC
 * addresses, so those rules can be tested without the real hardware, and the resulting card text
 * is fed to the mini code. Later tests read the machine they run on, so they check shape and
 * repeatability instead of fixed values. The last one lowers the descriptor limit of the whole
 * process for a moment and has to restore it.
 */
#include "services/HardwareCode.h"
#include "services/NetworkCard.h"
#include "services/xMD5.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Borrows its strings without owning them; the rows here are filled from string literals, which
// live for the whole run. The description is UTF-8, as some rows hold Chinese text.
struct Card
{
    const char* mac;
    const char* ip;
    const char* description;
};

QString cardText(std::initializer_list<Card> cards)
{
    TNetworkCardList list;
    for (const Card& c : cards)
        list.Add(TNetworkCard::Make(QString::fromLatin1(c.mac), QString::fromLatin1(c.ip),
                                    QString::fromUtf8(c.description)));
    return TxMacAddress::NetworkCardText(list);
}

const Card realCard{"00-1A-2B-3C-4D-5E", "192.168.1.20", "Realtek PCIe GbE Family Controller"};

} // namespace

TEST(MachineIdentity, Md5IsTheUpperCaseDigest)
{
    EXPECT_EQ(TxMD5::GetMD5Code_ByString(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(TxMD5::GetMD5Code_ByString(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(MachineIdentity, AdaptersThatAreNoNetworkCardDoNotCount)
{
    const QString one = cardText({realCard});
    EXPECT_EQ(one, QStringLiteral("{001A2B3C4D5E}"));
    struct Case
    {
        const char* name;
        Card extra;
    };
    // The rows described as "Intel Ethernet" can be ruled out by their address alone, while the
    // Bluetooth, miniport and VPN rows have an ordinary address and fall by their description. The
    // loopback row has several grounds at once, so it does not show which rule caught it.
    const Case cases[] = {
        {"no address", {"11-11-11-11-11-11", "", "Intel Ethernet"}},
        {"loopback", {"00-00-00-00-00-00", "127.0.0.1", "lo Virtual"}},
        {"unconfigured", {"22-22-22-22-22-22", "0.0.0.0", "Intel Ethernet"}},
        {"bluetooth", {"33-33-33-33-33-33", "10.0.0.2", "Bluetooth Device (Personal Area Network)"}},
        {"bluetooth in Chinese", {"33-33-33-33-33-34", "10.0.0.3", "蓝牙设备"}},
        {"miniport", {"44-44-44-44-44-44", "10.0.0.4", "WAN miniport (IP)"}},
        {"virtual", {"55-55-55-55-55-55", "172.17.0.1", "docker0 bridge VIRTUAL"}},
        {"virtual in Chinese", {"55-55-55-55-55-56", "172.17.0.2", "虚拟网卡"}},
        {"vpn", {"66-66-66-66-66-66", "10.8.0.2", "Cisco AnyConnect vpn Adapter"}},
        {"remote ndis", {"77-77-77-77-77-77", "192.168.42.2", "Remote NDIS based Internet Sharing Device #2"}},
        {"teamviewer", {"88-88-88-88-88-88", "7.1.1.1", "TeamViewer VPN Adapter"}},
        {"tunneling", {"99-99-99-99-99-99", "2.0.0.1", "Teredo Tunneling Pseudo-Interface"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra card stands first, so the real one must be found behind it. If the docker0 row
        // were counted, the text would read {001A2B3C4D5E-555555555555}.
        EXPECT_EQ(cardText({c.extra, realCard}), one);
    }
    // "VPN" only counts as a word of its own.
    EXPECT_NE(cardText({{"66-66-66-66-66-67", "10.8.0.3", "OpenVPNish Ethernet"}, realCard}), one);
    EXPECT_EQ(cardText({}), QStringLiteral("{}"));
}

TEST(MachineIdentity, TwoCardsInAscendingOrderAndTheCodeChangesWithTheSecond)
{
    const Card second{"00-E0-4C-68-00-01", "192.168.2.9", "Realtek USB Ethernet"};
    // Both input orders must give the same text, sorted by address: 001A2B3C4D5E comes before
    // 00E04C680001. The identity therefore does not depend on the order in which adapters are
    // listed.
    EXPECT_EQ(cardText({second, realCard}), QStringLiteral("{001A2B3C4D5E-00E04C680001}"));
    EXPECT_EQ(cardText({realCard, second}), QStringLiteral("{001A2B3C4D5E-00E04C680001}"));

    // Holds everything but the card text constant, so a difference between two codes can come from
    // the cards alone.
    const auto code = [](const QString& cards) {
        return THardCodeUtils::MakeCode_Mini(QStringLiteral("03/14/2014"), QString(), cards,
                                             QStringLiteral("000306A9-7FBAE3FF-BFEBFBFF-GENUINEINTEL"),
                                             QStringLiteral("shop-pc"));
    };
    EXPECT_NE(code(cardText({realCard})), code(cardText({realCard, second})));
    EXPECT_EQ(code(cardText({realCard})),
              code(cardText({realCard, {"55-55-55-55-55-55", "172.17.0.1", "Virtual Ethernet"}})));
}

TEST(MachineIdentity, TheCodeOfThisComputer)
{
    const QString code = THardCodeUtils::GetHardwareCode_Mini();
    const QString name = TxHardwareCode::GetPcName();
    EXPECT_EQ(code, THardCodeUtils::GetHardwareCode_Mini()) << "the same at every call";
    // The fixed part is 6 characters for "{Mini}", 26 for the 24 hex digits in braces and 2 for
    // the braces around the name, 34 in all.
    EXPECT_EQ(code.size(), name.size() + 34);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{Mini\\}\\{[0-9A-F]{24}\\}\\{")).match(code).hasMatch())
        << code.toStdString();
    EXPECT_TRUE(code.endsWith(QLatin1Char('{') + name + QLatin1Char('}')));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{8}-[0-9A-F]{8}-[A-Z]*$"))
                    .match(TxHardwareCode::GetCpuID())
                    .hasMatch())
        << TxHardwareCode::GetCpuID().toStdString();
}

TEST(MachineIdentity, TheLoopbackAdapterIsListedAndLeftOut)
{
    TNetworkCardList cards;
    QString error;
    ASSERT_TRUE(cards.InitList(&error)) << error.toStdString();
    bool loopback = false;
    for (int i = 0; i < cards.Count(); ++i) {
        if (cards.Item(i)->IpAddresses_1_IpAddress == QLatin1String("127.0.0.1")) {
            loopback = true;
            EXPECT_TRUE(cards.Item(i)->Description.contains(QLatin1String("Virtual")));
            EXPECT_EQ(cards.Item(i)->IpAddresses.left(14), QStringLiteral("A: 127.0.0.1 M"));
        }
    }
    // Without this, the check below could pass merely because no loopback adapter was listed.
    EXPECT_TRUE(loopback);
    EXPECT_FALSE(TxMacAddress::NetworkCardText(cards).contains(QLatin1String("000000000000")));
}

TEST(MachineIdentity, AnUnreadableAdapterListGivesAnEmptyCardTextNotAFailure)
{
    // With every descriptor below the limit in use, the adapter list's
    // socket cannot be opened.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // A new descriptor must be below the soft limit. If 0 to 6 are open, dup gives 7, and a limit
    // of 7 leaves no number free. The hard limit stays as it was, so the soft one can be raised
    // again.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    TNetworkCardList cards;
    QString error;
    // Results are kept in locals and checked after the limit is restored. An ASSERT that returned
    // in between would leave the rest of the process unable to open files.
    const bool read = cards.InitList(&error);
    const QString text = TxMacAddress::GetRealNetworkCardMacAddress();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(read);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(text, QStringLiteral("{}"));
}

#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace wx::platform {
struct NetworkAdapter;
}

// One network adapter with IPv4 information, as the system lists it.
class TNetworkCard
{
public:
    int ComboIndex = 0;
    QString AdapterName;
    QString Description;
    // The hardware address, two upper-case hexadecimal digits per byte,
    // joined with "-".
    QString MacAddress;
    int Index = 0;
    int _Type = 0;
    int DHCPEnabled = 0;
    QString CurrentIPAddress;
    // For each address: "A: ", the address, " M: ", the mask and a CR.
    QString IpAddresses;
    QString IpAddresses_1_IpAddress;
    QString IpAddresses_1_IpMask;
    QString GatewayList;
    QString DHCPServer;
    bool HaveWINS = false;
    QString PrimaryWINSServer;
    QString SecondaryWINSServer;
    int LeaseObtained = 0;
    int LeaseExpires = 0;

    QString MacAddressNoMinus() const { return QString(MacAddress).remove(QLatin1Char('-')); }

    static std::unique_ptr<TNetworkCard> FromAdapter(const wx::platform::NetworkAdapter& adapter);
    // A card with just the facts the identity reads (for building lists by
    // hand).
    static std::unique_ptr<TNetworkCard> Make(const QString& macAddress, const QString& firstIpAddress,
                                              const QString& description);
};

// The adapters of the computer; owns its cards.
class TNetworkCardList
{
public:
    // Reads the system's adapter list, replacing the cards. False with the
    // reason when the list cannot be read (the cards are then cleared).
    bool InitList(QString* error = nullptr);

    // Ascending by MacAddress: for each position every later card that
    // compares smaller (locale-aware, case-sensitive) is swapped into it.
    void SortByMacAddress_ASC();

    // The removals, each of the cards whose first address or description
    // (any case) shows that it is no real network card.
    void DeleteItems_EmptyIpAddress();
    void DeleteItems_127_0_0_1();
    void DeleteItems_0_0_0_0();
    void DeleteItems_Bluetooth();
    void DeleteItems_MiniPort();
    void DeleteItems_Virtual();
    void DeleteItems_VPN();
    void DeleteItems_RemoteNDIS();
    void DeleteItems_TeamViewer();
    void DeleteItems_Tunneling();

    void Add(std::unique_ptr<TNetworkCard> card) { m_items.push_back(std::move(card)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const TNetworkCard* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    void Clear() { m_items.clear(); }

private:
    template <class Pred> void removeIf(Pred pred);
    void removeByFirstAddress(const QString& address);
    void removeByDescription(std::initializer_list<const char*> words);

    std::vector<std::unique_ptr<TNetworkCard>> m_items;
};

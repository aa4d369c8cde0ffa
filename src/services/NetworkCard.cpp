/*
 * Turns the platform's adapter records into cards and thins the list down by address and
 * description. InitList replaces the content with one card per adapter; the sort and the
 * DeleteItems methods then change that same list in place. The removals share removeIf, which
 * keeps the order of the remaining cards, so sorting may come before or after them.
 */
#include "NetworkCard.h"

#include "platform/MachineFacts.h"

#include <algorithm>

std::unique_ptr<TNetworkCard> TNetworkCard::FromAdapter(const wx::platform::NetworkAdapter& adapter)
{
    auto card = std::make_unique<TNetworkCard>();
    card->ComboIndex = adapter.index;
    card->Index = adapter.index;
    card->AdapterName = adapter.name.left(260);
    card->Description = adapter.description.left(132);
    QStringList bytes;
    // A char may be signed; the cast keeps a byte such as E0 from being taken as a negative
    // number. The width of 2 keeps the leading zero, so 0A does not shrink to A.
    for (const char byte : adapter.hardwareAddress)
        bytes << QStringLiteral("%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0')).toUpper();
    card->MacAddress = bytes.join(QLatin1Char('-'));
    card->_Type = adapter.type;
    for (const auto& [address, mask] : adapter.ipv4)
        card->IpAddresses += QStringLiteral("A: %1 M: %2\r").arg(address, mask);
    // Without an IPv4 address both fields stay empty, which is what DeleteItems_EmptyIpAddress
    // looks for.
    if (!adapter.ipv4.isEmpty()) {
        card->IpAddresses_1_IpAddress = adapter.ipv4.first().first;
        card->IpAddresses_1_IpMask = adapter.ipv4.first().second;
    }
    return card;
}

std::unique_ptr<TNetworkCard> TNetworkCard::Make(const QString& macAddress, const QString& firstIpAddress,
                                                 const QString& description)
{
    auto card = std::make_unique<TNetworkCard>();
    card->MacAddress = macAddress;
    card->IpAddresses_1_IpAddress = firstIpAddress;
    card->Description = description;
    return card;
}

bool TNetworkCardList::InitList(QString* error)
{
    // Cleared before reading, so a failure leaves an empty list and not the cards of an earlier
    // call.
    Clear();
    QList<wx::platform::NetworkAdapter> adapters;
    QString reason;
    if (!wx::platform::listNetworkAdapters(adapters, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    for (const auto& adapter : adapters)
        Add(TNetworkCard::FromAdapter(adapter));
    return true;
}

void TNetworkCardList::SortByMacAddress_ASC()
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        for (size_t j = i + 1; j < m_items.size(); ++j) {
            // Only a strictly smaller address is swapped in, and the swap exchanges the owning
            // pointers, not the cards. For C, A, B the first pass gives A, C, B and the second A,
            // B, C.
            if (QString::localeAwareCompare(m_items[j]->MacAddress, m_items[i]->MacAddress) < 0)
                std::swap(m_items[i], m_items[j]);
        }
    }
}

template <class Pred> void TNetworkCardList::removeIf(Pred pred)
{
    // remove_if moves the kept cards to the front; erase then destroys the rest, so pointers got
    // from Item() for removed cards become invalid.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [&](const auto& card) { return pred(*card); }),
                  m_items.end());
}

void TNetworkCardList::removeByFirstAddress(const QString& address)
{
    // Only the first address counts: a card with the given address in second place stays.
    removeIf([&](const TNetworkCard& card) {
        return card.IpAddresses_1_IpAddress.trimmed().compare(address, Qt::CaseInsensitive) == 0;
    });
}

void TNetworkCardList::removeByDescription(std::initializer_list<const char*> words)
{
    removeIf([&](const TNetworkCard& card) {
        // One matching word is enough to remove the card.
        return std::any_of(words.begin(), words.end(), [&](const char* word) {
            return card.Description.contains(QString::fromUtf8(word), Qt::CaseInsensitive);
        });
    });
}

void TNetworkCardList::DeleteItems_EmptyIpAddress()
{
    removeIf([](const TNetworkCard& card) { return card.IpAddresses_1_IpAddress.trimmed().isEmpty(); });
}

void TNetworkCardList::DeleteItems_127_0_0_1()
{
    removeByFirstAddress(QStringLiteral("127.0.0.1"));
}

void TNetworkCardList::DeleteItems_0_0_0_0()
{
    removeByFirstAddress(QStringLiteral("0.0.0.0"));
}

void TNetworkCardList::DeleteItems_Bluetooth()
{
    removeByDescription({"Bluetooth", "蓝牙"});
}

void TNetworkCardList::DeleteItems_MiniPort()
{
    removeByDescription({"MiniPort"});
}

void TNetworkCardList::DeleteItems_Virtual()
{
    removeByDescription({"Virtual", "虚拟"});
}

void TNetworkCardList::DeleteItems_VPN()
{
    // The spaces are part of the search text: "TeamViewer VPN Adapter" matches, while a
    // description that begins or ends with "VPN" does not match by that word.
    removeByDescription({" VPN "});
}

void TNetworkCardList::DeleteItems_RemoteNDIS()
{
    removeByDescription({"Remote NDIS based Internet Sharing Device"});
}

void TNetworkCardList::DeleteItems_TeamViewer()
{
    removeByDescription({"TeamViewer VPN Adapter"});
}

void TNetworkCardList::DeleteItems_Tunneling()
{
    removeByDescription({"Tunneling"});
}

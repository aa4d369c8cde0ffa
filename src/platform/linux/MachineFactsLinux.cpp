/*
 * Collects facts about the machine from /sys and the network interface list. listNetworkAdapters
 * merges the system's separate link and IPv4 entries into one record for each adapter name, then
 * adds a description and from that a numeric type. The BIOS date comes from a small file and is
 * empty when that can't be read; the video BIOS date is always empty here.
 */
#include "platform/MachineFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

namespace wx::platform {

namespace {

QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read, and trimming removes the newline that ends such files.
    return QString::fromLatin1(file.read(256)).trimmed();
}

// Gives an empty text for a null address or one of another family, so a missing netmask needs no
// check by the caller.
QString ipv4Text(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

// The description from /sys/class/net: the kernel's name for the device's
// kind, and "Virtual" for an adapter with no device behind it (bridges,
// tunnels, container and VPN interfaces), so that the identity ignores it.
void describe(NetworkAdapter& adapter)
{
    const QString sys = QStringLiteral("/sys/class/net/") + adapter.name;
    // The device link exists only for adapters backed by a device.
    const bool hasDevice = QFileInfo(sys + QStringLiteral("/device")).exists();
    QString devType;
    const QString uevent = readSmallFile(sys + QStringLiteral("/uevent"));
    for (const QString& line : uevent.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("DEVTYPE=")))
            devType = line.mid(8).trimmed();
    }
    // The last part of the link's target is the driver's name.
    const QString driver = QFileInfo(sys + QStringLiteral("/device/driver")).symLinkTarget();
    QStringList words{adapter.name};
    if (devType.compare(QLatin1String("bluetooth"), Qt::CaseInsensitive) == 0)
        words << QStringLiteral("Bluetooth");
    else if (!devType.isEmpty())
        words << devType;
    if (!driver.isEmpty())
        words << QFileInfo(driver).fileName();
    if (!hasDevice)
        words << QStringLiteral("Virtual");
    // Examples are "wlp3s0 wlan iwlwifi" for a wireless card and "br0 bridge Virtual" for a
    // bridge.
    adapter.description = words.join(QLatin1Char(' '));
}

int windowsType(unsigned short arpType, const QString& description)
{
    if (arpType == ARPHRD_LOOPBACK)
        return 24;
    // Tested before Ethernet because wireless adapters usually report ARPHRD_ETHER too. The word
    // may come from the device type or from the name, so both wlp3s0 with DEVTYPE=wlan and wlan0
    // give 71.
    if (description.contains(QLatin1String("wlan")))
        return 71;
    if (arpType == ARPHRD_ETHER)
        return 6;
    return 1;
}

} // namespace

QString systemBiosDate()
{
    return readSmallFile(QStringLiteral("/sys/class/dmi/id/bios_date"));
}

QString videoBiosDate()
{
    return {};
}

bool listNetworkAdapters(QList<NetworkAdapter>& adapters, QString& error)
{
    // Emptied first, so a failed call leaves no adapters from an earlier one.
    adapters.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // In the system's order of first appearance; each adapter once.
    QMap<QString, int> position;
    QMap<QString, unsigned short> arpTypes;
    // The returned reference is good only until the next call that appends, so it is used at once
    // and not kept.
    const auto adapterOf = [&](const QString& name) -> NetworkAdapter& {
        auto it = position.constFind(name);
        if (it == position.constEnd()) {
            NetworkAdapter adapter;
            adapter.name = name;
            adapter.index = static_cast<int>(if_nametoindex(name.toLocal8Bit().constData()));
            adapters.append(adapter);
            it = position.insert(name, static_cast<int>(adapters.size() - 1));
        }
        return adapters[*it];
    };
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address of its own can appear with a null ifa_addr.
        if (!entry->ifa_name || !entry->ifa_addr)
            continue;
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            NetworkAdapter& adapter = adapterOf(name);
            // The bytes are copied, as the list is freed below. The length is capped at 8, the
            // size of sll_addr.
            adapter.hardwareAddress =
                QByteArray(reinterpret_cast<const char*>(link->sll_addr), std::min<int>(link->sll_halen, 8));
            arpTypes.insert(name, link->sll_hatype);
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            adapterOf(name).ipv4.append({ipv4Text(entry->ifa_addr), ipv4Text(entry->ifa_netmask)});
        }
    }
    freeifaddrs(list);
    for (NetworkAdapter& adapter : adapters) {
        describe(adapter);
        // The description must be ready by now, since the type is partly read from it. An adapter
        // without a link entry gets ARP type 0, and so type 1 unless its description contains
        // "wlan".
        adapter.type = windowsType(arpTypes.value(adapter.name, 0), adapter.description);
    }
    return true;
}

} // namespace wx::platform

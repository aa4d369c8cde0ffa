#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Facts of the computer's hardware that identify it across runs.
namespace wx::platform {

// The system firmware's date as the system reports it; empty when it cannot
// be read.
QString systemBiosDate();
// The video firmware's date; empty where the system does not report it.
QString videoBiosDate();

// One network adapter.
struct NetworkAdapter
{
    QString name;
    // What the adapter is; the words "Virtual", "Bluetooth" and the like
    // tell adapters that belong to no network card.
    QString description;
    QByteArray hardwareAddress;
    int index = 0;
    // The Windows adapter type numbers: 6 Ethernet, 24 loopback, 71 wireless,
    // 1 other.
    int type = 1;
    // The adapter's IPv4 addresses with their masks, in the system's order.
    QList<QPair<QString, QString>> ipv4;
};

// The adapters in the system's order; false with a reason when the list
// cannot be read.
bool listNetworkAdapters(QList<NetworkAdapter>& adapters, QString& error);

} // namespace wx::platform

/*
 * Answers that nothing can be read here: empty dates, and a failed adapter listing with its
 * reason.
 */
#include "platform/MachineFacts.h"

namespace wx::platform {

QString systemBiosDate()
{
    return {};
}

QString videoBiosDate()
{
    return {};
}

bool listNetworkAdapters(QList<NetworkAdapter>& adapters, QString& error)
{
    adapters.clear();
    error = QStringLiteral("此系统上无法读取网卡");
    return false;
}

} // namespace wx::platform

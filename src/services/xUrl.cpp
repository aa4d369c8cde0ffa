/*
 * Composes addresses by plain string work, without parsing them. The number, version and tick
 * helpers format their value and end in the string AddValue, which keeps a key that is already
 * there, so adding the same key again changes nothing.
 */
#include "xUrl.h"

#include <QElapsedTimer>
#include <QUrl>

#include <cmath>

QString TxUrl::CatUrl(const QString& base, const QString& path)
{
    QString result = base;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

QString TxUrl::AddValue(const QString& address, const QString& key, bool encode, const QString& value)
{
    if (address.contains(key + QLatin1Char('='), Qt::CaseInsensitive))
        return address;
    const QString text = encode ? QString::fromLatin1(QUrl::toPercentEncoding(value)) : value;
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + key +
           QLatin1Char('=') + text;
}

QString TxUrl::ShortestNumber(double number)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
    return QString::number(number, 'g', 15);
}

QString TxUrl::VersionText(double version)
{
    // 1.1 gives about 110 and prints "1.10"; 1.085 gives about 108.5 and prints "1.085". The
    // tolerance is needed because 1.1 * 100 is not exactly 110 in binary.
    const double hundred = version * 100;
    if (std::fabs(hundred - std::round(hundred)) < 1e-9)
        return QString::number(version, 'f', 2);
    return ShortestNumber(version);
}

QString TxUrl::AddValue(const QString& address, const QString& key, double number)
{
    return AddValue(address, key, false, ShortestNumber(number));
}

QString TxUrl::AddVersion(const QString& address, double version)
{
    return AddValue(address, QStringLiteral("version"), false, VersionText(version));
}

QString TxUrl::AddRand(const QString& address)
{
    QElapsedTimer ticks;
    ticks.start();
    return AddValue(address, QStringLiteral("rand"), false,
                    QString::number(static_cast<quint64>(ticks.msecsSinceReference())));
}

QString TxUrl::TryAddLastSlash(const QString& address, const QString& slash)
{
    return address.endsWith(slash, Qt::CaseInsensitive) ? address : address + slash;
}

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Small helpers shared by the database object's source files.
namespace wx::db {

// The names of a list separated by any of the separators, trimmed, empty
// ones dropped.
inline QStringList splitNames(QString names, const QString& separators)
{
    for (const QChar c : separators)
        names.replace(c, QLatin1Char('|'));
    QStringList result;
    for (const QString& part : names.split(QLatin1Char('|'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

inline int variantToInt(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<int>(d) : 0;
}

inline QString pad4(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace wx::db

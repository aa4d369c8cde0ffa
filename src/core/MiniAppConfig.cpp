/*
 * Holds one mini-app's settings as raw texts and converts them on request. ReadFromIniSection() is
 * meant to run several times on the same object, general section first, since a later section
 * overwrites only what it names. The text parsers are static and work without an object.
 */
#include "MiniAppConfig.h"

#include "core/Copyright.h"
#include "core/MiniAppUtils.h"
#include "settings/MemIniFile.h"

QString TMiniAppConfig::GetAppID_00N() const
{
    return TMiniAppUtils::MakeAppID00N(AppID);
}

QString TMiniAppConfig::GetAppID_AppName() const
{
    return TMiniAppUtils::MakeAppIDName(AppID, AppName);
}

QString TMiniAppConfig::GetSoftwareNameNoDot() const
{
    return QStringLiteral("%1%2").arg(TCopyright::Global().Quorvel, ChsName);
}

QString TMiniAppConfig::GetSoftwareNameWithDot() const
{
    return QStringLiteral("%1·%2").arg(TCopyright::Global().Quorvel, ChsName);
}

double TMiniAppConfig::GetVersionAsFloat() const
{
    return VersionToFloat(Version);
}

double TMiniAppConfig::VersionToFloat(const QString& version)
{
    // Digits before the first dot form the integer part, all later digits the fraction, and other
    // characters are dropped: "v2.1.3" collects "2" and "13" and gives 2.13.
    QString integerPart;
    QString fraction;
    bool afterDot = false;
    for (const QChar c : version) {
        if (c == QLatin1Char('.')) {
            afterDot = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (afterDot ? fraction : integerPart).append(c);
        }
    }
    if (integerPart.isEmpty() && fraction.isEmpty())
        return 0;
    const QString number = (integerPart.isEmpty() ? QStringLiteral("0") : integerPart) + QLatin1Char('.') +
                           (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

std::optional<QSize> TMiniAppConfig::ParseSizeText(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype split = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c == QLatin1Char('x') || c == QLatin1Char('X') || c == QLatin1Char('*') || c == QLatin1Char(',')) {
            split = i;
            break;
        }
    }
    if (split < 0)
        return std::nullopt;
    const auto toInt = [](const QString& part) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok, 10);
        // A half that is no number becomes 0 instead of failing the whole text: "1200x" gives 1200
        // by 0. Callers must check both sides even when a size is returned. Only the first
        // separator splits, so "1200x680x2" has the height 0.
        return ok ? value : 0;
    };
    return QSize(toInt(trimmed.left(split)), toInt(trimmed.mid(split + 1)));
}

std::optional<bool> TMiniAppConfig::ParseBoolText(const QString& text)
{
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Any number but zero is true: "$1F" is read as 31 and gives true, "0x0" gives false. A prefix
    // with no digits after it is not a number and gives none.
    qlonglong number = 0;
    if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = value.mid(2).toLongLong(&ok, 16);
    else if (value.startsWith(QLatin1Char('$')))
        number = value.mid(1).toLongLong(&ok, 16);
    else
        number = value.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number != 0;
}

void TMiniAppConfig::ReadFromIniSection(const TMemIniFile& ini, const QString& section)
{
    // A missing key leaves the field alone, which is how values of the section read earlier
    // survive.
    const auto readText = [&](const char* key, QString& field) {
        if (auto value = ini.Value(section, QLatin1String(key)))
            field = *value;
    };
    const auto readBool = [&](const char* key, bool& field) {
        if (auto value = ini.Value(section, QLatin1String(key))) {
            // A text that is no boolean counts like a missing key and keeps the earlier value.
            if (auto parsed = ParseBoolText(*value))
                field = *parsed;
        }
    };
    // List keys are cleared on every read, so they are never inherited.
    const auto readList = [&](const char* key, QStringList& field) { field = ini.Values(section, QLatin1String(key)); };

    readText("Version", Version);
    readText("DefaultSize", DefaultSize);
    readText("MinSize", MinSize);
    readBool("UseFdb", UseFdb);
    readBool("IsSingleMode", IsSingleMode);
    readText("FdbResName", FdbResName);
    readList("Tabs", FTabStrings);
    readText("TabColor", TabColor);
    readList("GroupCategoryID", FGroupCategoryStrings);
    readText("StatusBarWidths", StatusBarWidths);
}

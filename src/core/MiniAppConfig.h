#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class TMemIniFile;

// One mini-app's configuration, read from its section of the configuration
// resource over the values of "[Default]".
class TMiniAppConfig
{
public:
    QString SectionName;
    int AppID = 0;
    QString AppName;
    QString ChsName;
    QString Version;
    QString DefaultSize;
    QString MinSize;
    bool UseFdb = false;
    bool IsSingleMode = false;
    QString FdbResName;
    QStringList FTabStrings;
    QString TabColor;
    QStringList FGroupCategoryStrings;
    QString StatusBarWidths;

    QString GetAppID_00N() const;
    QString GetAppID_AppName() const;
    QString GetSoftwareNameNoDot() const;
    QString GetSoftwareNameWithDot() const;
    double GetVersionAsFloat() const;

    // Reads the keys of one section over the current field values.
    void ReadFromIniSection(const TMemIniFile& ini, const QString& section);

    // "1.0.8" gives 1.08; text without digits gives 0.
    static double VersionToFloat(const QString& version);
    // "1200x680", "1200*680" or "1200,680"; none without a separator.
    static std::optional<QSize> ParseSizeText(const QString& text);
    // "True"/"False" in any case, or a decimal or hexadecimal ("0x", "$")
    // integer; none for anything else.
    static std::optional<bool> ParseBoolText(const QString& text);
};

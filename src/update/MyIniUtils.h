#pragma once

#include <QString>

// Reading of the update information text: the published version and the
// rule that applies to an installed version.
class TMyIniUtils
{
public:
    // "Version1" and "Version2" of section "Version" must be the same
    // non-empty text and the same number above 0; then they are the
    // published version.
    static bool GetServerVersion(const QString& responseText, QString& versionString, double& versionFloat);
    // The lines of section "Rules" as "name=value", joined with CR LF; empty
    // when the section is missing or empty.
    static QString GetRuleStringsText(const QString& responseText);
    // The action ("ask", "force" or whatever the first matching rule names)
    // for the installed version; empty when no rule applies.
    static QString GetActionName(const QString& responseText, double currentVersion);
};

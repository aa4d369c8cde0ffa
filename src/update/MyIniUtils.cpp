/*
 * Reads the update information text with TMemIniFile and answers two questions: which version is
 * published, and which action applies to the installed one. The rules go from their section
 * through a CR LF text to GetActionName, which tests them in order. Nothing is kept between calls.
 */
#include "MyIniUtils.h"

#include "settings/MemIniFile.h"
#include "xMath.h"

#include <QStringList>

bool TMyIniUtils::GetServerVersion(const QString& responseText, QString& versionString, double& versionFloat)
{
    const TMemIniFile ini(responseText);
    const QString text1 = ini.ReadString(QStringLiteral("Version"), QStringLiteral("Version1")).trimmed();
    const QString text2 = ini.ReadString(QStringLiteral("Version"), QStringLiteral("Version2")).trimmed();
    const double number1 = TxMath::StrToFloatDef0(text1);
    const double number2 = TxMath::StrToFloatDef0(text2);
    // The texts are compared as well as the numbers, so "1.0" and "1.00" do not agree. "1.0.9" is
    // no number, reads as 0 and is refused. On false the output arguments stay untouched.
    if (text1.isEmpty() || text1 != text2 || number1 != number2 || number1 <= 0 || number2 <= 0)
        return false;
    versionString = text1;
    versionFloat = number1;
    return true;
}

QString TMyIniUtils::GetRuleStringsText(const QString& responseText)
{
    const TMemIniFile ini(responseText);
    const TMemIniFile::Section* rules = ini.FindSection(QStringLiteral("Rules"));
    if (!rules)
        return {};
    QStringList lines;
    for (const TMemIniFile::KeyLine& line : rules->lines)
        lines << (line.hasValue ? line.name + QLatin1Char('=') + line.value : line.name);
    return lines.join(QLatin1String("\r\n"));
}

QString TMyIniUtils::GetActionName(const QString& responseText, double currentVersion)
{
    const QStringList lines = GetRuleStringsText(responseText).split(QLatin1String("\r\n"));
    for (QString line : lines) {
        // A "?" is what a lost character of another code page turns into.
        line = line.remove(QLatin1Char('?')).trimmed();
        // "@" keeps a range key such as "[1,3]" from reading as a section.
        if (line.startsWith(QLatin1Char('@')))
            line = line.mid(1).trimmed();
        // "@[0,1.09)=ask" has lost its "@" by now and splits into the key "[0,1.09)" and the
        // action "ask".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString action = line.mid(eq + 1).trimmed();
        if (key.isEmpty() || action.isEmpty())
            continue;
        // A key that is a number above 0 must equal the version; any other is tried as a range.
        // The key "0" has no comma and so matches nothing.
        const double exact = TxMath::StrToFloatDef0(key);
        const bool applies = exact > 0 ? currentVersion == exact : TxMath::IsInRangeString(key, currentVersion);
        if (applies)
            return action;
    }
    return {};
}

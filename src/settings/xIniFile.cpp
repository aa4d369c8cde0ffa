/*
 * Wraps TIniFile in static calls that keep no state between them: each builds a temporary object
 * for the path and passes on its result. Only writing a whole section does work of its own,
 * parsing the text into pairs before handing them over in one call.
 */
#include "xIniFile.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

QString TxIniFile::ReadString(const QString& fileName, const QString& section, const QString& name)
{
    return TIniFile(fileName).ReadString(section, name, QString());
}

int TxIniFile::ReadInteger(const QString& fileName, const QString& section, const QString& name)
{
    return TIniFile(fileName).ReadInteger(section, name, 0);
}

bool TxIniFile::WriteString(const QString& fileName, const QString& section, const QString& name, const QString& value)
{
    return TIniFile(fileName).WriteString(section, name, value);
}

bool TxIniFile::WriteInteger(const QString& fileName, const QString& section, const QString& name, int value)
{
    return TIniFile(fileName).WriteInteger(section, name, value);
}

bool TxIniFile::EraseSection(const QString& fileName, const QString& section)
{
    return TIniFile(fileName).EraseSection(section);
}

bool TxIniFile::EraseNameValue(const QString& fileName, const QString& section, const QString& name)
{
    return TIniFile(fileName).DeleteKey(section, name);
}

QString TxIniFile::ReadOneSectionStringsText(const QString& fileName, const QString& section)
{
    return TIniFile(fileName).ReadSectionValues(section).join(QLatin1String("\r\n"));
}

bool TxIniFile::WriteOneSectionStringsText(const QString& fileName, const QString& section, const QString& text)
{
    TIniFile ini(fileName);
    // Checked before any parsing, so a wrong path cannot bring a new file into being here.
    if (!ini.FileExists())
        return false;
    QString normalized = text;
    // All line breaks become LF so that one split serves; CR LF goes first, or it would leave an
    // extra empty line.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<QPair<QString, QString>> keyValues;
    for (const QString& line : normalized.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines starting with it (0). Only the first "=" divides:
        // " a = b=c " gives name "a" and value "b=c".
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        // A name of blanks only, as in "  =5", passes the test above and is dropped here.
        if (!name.isEmpty())
            keyValues.append({name, line.mid(eq + 1).trimmed()});
    }
    // Text without a usable line still gets here, with an empty list of pairs.
    return ini.ReplaceSection(section, keyValues);
}

bool TxIniFile::TryForceDirectories_ByIniFilePath(const QString& fileName)
{
    // A relative file name is resolved against the current directory first; mkpath also succeeds
    // when the folder is already there.
    return QDir().mkpath(QFileInfo(fileName).absolutePath());
}

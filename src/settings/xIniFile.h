#pragma once

#include <QString>

// One-call INI operations on a file path, for callers that keep no INI object
// (the grid layout memory). Each call opens the file, does its one thing and
// lets it go. Reads of a missing file give empty text or 0.
class TxIniFile
{
public:
    static QString ReadString(const QString& fileName, const QString& section, const QString& name);
    static int ReadInteger(const QString& fileName, const QString& section, const QString& name);
    // The writes and deletes return whether the file now holds the change.
    static bool WriteString(const QString& fileName, const QString& section, const QString& name, const QString& value);
    static bool WriteInteger(const QString& fileName, const QString& section, const QString& name, int value);
    static bool EraseSection(const QString& fileName, const QString& section);
    static bool EraseNameValue(const QString& fileName, const QString& section, const QString& name);
    // Every key line of the section as "name=value", joined with CR LF.
    static QString ReadOneSectionStringsText(const QString& fileName, const QString& section);
    // Only for an existing file (false otherwise, nothing written): the
    // section is replaced by the lines of the text that have a name before
    // their "=", name and value trimmed; a repeated name keeps its last value.
    static bool WriteOneSectionStringsText(const QString& fileName, const QString& section, const QString& text);
    // Creates the folder chain of the file; true when it exists afterwards.
    static bool TryForceDirectories_ByIniFilePath(const QString& fileName);
};

/*
 * Moves option fields between memory and an INI file, with one call per field serving both
 * directions. AccessAll hands the same TIniFile and direction to each section, whose AccessIni is
 * expected to call the typed helpers here. The helpers differ in what a missing key yields and in
 * whether a field at its default is stored. They return nothing, so a caller learns of a refused
 * or failed write from the TIniFile.
 */
#include "IniOptions.h"

#include "DayCount.h"

void TzIniOptionSection::AccessBool(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                                    bool& field, bool defaultValue)
{
    if (rw == rwRead)
        field = ini.ReadBool(section, key, defaultValue);
    else if (field == defaultValue)
        ini.DeleteKey(section, key);
    else
        ini.WriteBool(section, key, field);
}

void TzIniOptionSection::AccessBool_CurrentAsDefault(TIniFile& ini, TReadOrWrite rw, const QString& section,
                                                     const QString& key, bool& field)
{
    if (rw == rwRead)
        field = ini.ReadBool(section, key, field);
    else
        ini.WriteBool(section, key, field);
}

void TzIniOptionSection::AccessInteger_NoDelete(TIniFile& ini, TReadOrWrite rw, const QString& section,
                                                const QString& key, int& field, int defaultValue)
{
    if (rw == rwRead)
        field = ini.ReadInteger(section, key, defaultValue);
    else
        ini.WriteInteger(section, key, field);
}

void TzIniOptionSection::AccessDateTime(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                                        QDateTime& field)
{
    if (rw == rwWrite) {
        ini.WriteFloat(section, key, wx::toDayCount(field));
        return;
    }
    // Read as text rather than with ReadFloat, so that a missing key, unreadable text and a day
    // count out of range all leave the field untouched.
    const auto value = ini.ReadValue(section, key);
    const auto days = value ? TIniFile::ParseFloat(*value) : std::nullopt;
    if (days && wx::isDayCountInRange(*days))
        field = wx::fromDayCount(*days);
}

void TzIniOptionSection::AccessString(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                                      QString& field, const QString& defaultValue)
{
    if (rw == rwRead)
        field = ini.ReadString(section, key, defaultValue);
    else if (field == defaultValue)
        ini.DeleteKey(section, key);
    else
        ini.WriteString(section, key, field);
}

void TzIniOptionSection::AccessWect(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                                    TWect& field)
{
    const QString left = key + QLatin1String("_Left");
    const QString top = key + QLatin1String("_Top");
    const QString width = key + QLatin1String("_Width");
    const QString height = key + QLatin1String("_Height");
    if (rw == rwRead) {
        // Each key falls back on its own: if only "_Left" is present, the other three members keep
        // their values.
        field.Left = ini.ReadInteger(section, left, field.Left);
        field.Top = ini.ReadInteger(section, top, field.Top);
        field.Width = ini.ReadInteger(section, width, field.Width);
        field.Height = ini.ReadInteger(section, height, field.Height);
    } else {
        ini.WriteInteger(section, left, field.Left);
        ini.WriteInteger(section, top, field.Top);
        ini.WriteInteger(section, width, field.Width);
        ini.WriteInteger(section, height, field.Height);
    }
}

// Outside a TIniFileBatch each key that changes rewrites the file, so a batch opened around a
// write pass turns them into one replacement.
void TzIniOptions::AccessAll(TIniFile& ini, TReadOrWrite rw)
{
    for (const auto& section : FList)
        section->AccessIni(ini, rw);
}

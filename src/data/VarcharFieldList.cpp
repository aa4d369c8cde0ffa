/*
 * Holds field lengths read from an INI text, each section a table and each key a field, and looks
 * them up by linear scan on the field name alone, ignoring case and outer spaces.
 */
#include "VarcharFieldList.h"

#include "settings/MemIniFile.h"
#include "settings/Resources.h"

// When several tables share the field, the first entry added wins. The pointer goes into the
// vector, so a later Add, load or Clear can invalidate it.
const TVarcharField* TVarcharFieldList::Find_ByFieldName(const QString& fieldName) const
{
    const QString name = fieldName.trimmed();
    for (const TVarcharField& f : m_items) {
        if (f.FieldName.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

int TVarcharFieldList::GetFieldLength(const QString& fieldName) const
{
    const QString name = fieldName.trimmed();
    int result = 0;
    for (const TVarcharField& f : m_items) {
        // Lengths of 0 or less are passed over: 50, 0 and 20 give 20.
        if (f.Length > 0 && f.FieldName.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            result = result == 0 ? f.Length : std::min(result, f.Length);
    }
    return result;
}

bool TVarcharFieldList::LoadFromRES()
{
    const auto bytes = TResources::ReadBytes(QStringLiteral("VarCharFieldsLength"));
    if (!bytes)
        return false;
    LoadFromIni(TMemIniFile::FromBytes(*bytes));
    return true;
}

void TVarcharFieldList::LoadFromIni(const TMemIniFile& ini)
{
    for (const QString& table : ini.SectionNames()) {
        const TMemIniFile::Section* section = ini.FindSection(table);
        for (const TMemIniFile::KeyLine& line : section->lines) {
            bool ok = false;
            const int length = line.value.trimmed().toInt(&ok);
            // A value that is no integer is kept as 0, so IsExistField still finds the field while
            // GetFieldLength ignores the entry.
            m_items.push_back({table, line.name, ok ? length : 0});
        }
    }
}

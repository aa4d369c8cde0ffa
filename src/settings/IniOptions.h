#pragma once

#include "IniFile.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

enum TReadOrWrite { rwRead = 0, rwWrite = 1 };

// A rectangle as the options file keeps it.
struct TWect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TWect&, const TWect&) = default;
};

// One section of an options file. A section lists each of its fields once,
// in AccessIni, through the typed access operations below; the same list then
// serves reading and writing.
class TzIniOptionSection
{
public:
    virtual ~TzIniOptionSection() = default;
    virtual void AccessIni(TIniFile& ini, TReadOrWrite rw) = 0;

    // Read: the key as boolean, or the default when missing.
    // Write: the key is deleted when the field equals the default.
    static void AccessBool(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key, bool& field,
                           bool defaultValue);
    // Read: the key as boolean, or the field's current value. Write: always.
    static void AccessBool_CurrentAsDefault(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                                            bool& field);
    // Read: the key as integer, or the default. Write: always.
    static void AccessInteger_NoDelete(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                                       int& field, int defaultValue);
    // The file holds a day count (day 0 = 30 December 1899). Read: a missing
    // key or one that is no day count keeps the field's current value.
    // Write: always.
    static void AccessDateTime(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key,
                               QDateTime& field);
    // Read: the key's text, or the default when missing.
    // Write: the key is deleted when the field equals the default.
    static void AccessString(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key, QString& field,
                             const QString& defaultValue);
    // Four integer keys: key + "_Left", "_Top", "_Width", "_Height", each read
    // with the field's current value as default. Write: always.
    static void AccessWect(TIniFile& ini, TReadOrWrite rw, const QString& section, const QString& key, TWect& field);
};

// An options object: its sections in creation order, read or written together.
class TzIniOptions
{
public:
    TzIniOptions() = default;
    TzIniOptions(const TzIniOptions&) = delete;
    TzIniOptions& operator=(const TzIniOptions&) = delete;
    virtual ~TzIniOptions() = default;

    template <class T, class... Args> T* CreateByClass_AsPointer(Args&&... args)
    {
        auto section = std::make_unique<T>(std::forward<Args>(args)...);
        T* result = section.get();
        FList.push_back(std::move(section));
        return result;
    }

    void AccessAll(TIniFile& ini, TReadOrWrite rw);

    const std::vector<std::unique_ptr<TzIniOptionSection>>& Sections() const { return FList; }

protected:
    std::vector<std::unique_ptr<TzIniOptionSection>> FList;
};

#pragma once

#include <QString>

#include <memory>
#include <vector>

// Lists that count how often each distinct value occurs (the grid frame fills
// them from the values of one column). Entries keep their address while the
// list lives, so the pointers AddOne and Find_ByKey return stay valid.

struct TIntegerWithCount
{
    int FKey = 0;
    int FCount = 0;
};

struct TStringWithCount
{
    QString FKey;
    int FCount = 0;
};

class TIntegerWithCountList
{
public:
    // Adds 1 to the count of the key's entry, or appends one with count 1.
    TIntegerWithCount* AddOne(int key);
    TIntegerWithCount* Find_ByKey(int key) const;
    qsizetype Count() const { return static_cast<qsizetype>(m_items.size()); }
    TIntegerWithCount& operator[](qsizetype i) const { return *m_items[static_cast<size_t>(i)]; }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TIntegerWithCount>> m_items;
};

class TStringWithCountList
{
public:
    // Keys are compared without regard to case; the entry keeps the spelling
    // of the first key added.
    TStringWithCount* AddOne(const QString& key);
    TStringWithCount* Find_ByKey(const QString& key) const;
    // Orders the entries by key in the locale's case-sensitive text order.
    void Sort_ByKey();
    qsizetype Count() const { return static_cast<qsizetype>(m_items.size()); }
    TStringWithCount& operator[](qsizetype i) const { return *m_items[static_cast<size_t>(i)]; }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TStringWithCount>> m_items;
};

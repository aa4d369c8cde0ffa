#pragma once

#include <QList>
#include <QString>

// How often each value of a column occurs, in the order the values were met.
struct TIntegerWithCount
{
    int FKey = 0;
    int FCount = 0;
};

class TIntegerWithCountList
{
public:
    // Adds 1 to the key's count, or appends the key with count 1.
    TIntegerWithCount& AddOne(int key);
    // The first entry with the key, or nullptr.
    const TIntegerWithCount* Find_ByKey(int key) const;
    qsizetype Count() const { return m_items.size(); }
    const TIntegerWithCount& Items(qsizetype index) const { return m_items.at(index); }
    void Clear() { m_items.clear(); }

private:
    QList<TIntegerWithCount> m_items;
};

struct TStringWithCount
{
    QString FKey;
    int FCount = 0;
};

class TStringWithCountList
{
public:
    // Keys are compared without regard to case.
    TStringWithCount& AddOne(const QString& key);
    const TStringWithCount* Find_ByKey(const QString& key) const;
    // Orders the entries by key in the locale's case-sensitive order.
    void Sort_ByKey();
    qsizetype Count() const { return m_items.size(); }
    const TStringWithCount& Items(qsizetype index) const { return m_items.at(index); }
    void Clear() { m_items.clear(); }

private:
    QList<TStringWithCount> m_items;
};

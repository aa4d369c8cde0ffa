/*
 * Counts occurrences by looking a key up from the front of the list and either raising its entry's
 * count or appending a new entry. Entries stay in order of first appearance until the text list is
 * sorted. Each entry is a separate heap object, so growing or sorting the vector moves only the
 * owning pointers.
 */
#include "WithCountLists.h"

#include <utility>

TIntegerWithCount* TIntegerWithCountList::AddOne(int key)
{
    // Searching before appending keeps each key to one entry; the cost of an add grows with the
    // number of distinct keys.
    if (TIntegerWithCount* item = Find_ByKey(key)) {
        ++item->FCount;
        return item;
    }
    m_items.push_back(std::make_unique<TIntegerWithCount>(TIntegerWithCount{key, 1}));
    return m_items.back().get();
}

TIntegerWithCount* TIntegerWithCountList::Find_ByKey(int key) const
{
    for (const auto& item : m_items) {
        if (item->FKey == key)
            return item.get();
    }
    return nullptr;
}

TStringWithCount* TStringWithCountList::AddOne(const QString& key)
{
    if (TStringWithCount* item = Find_ByKey(key)) {
        ++item->FCount;
        return item;
    }
    m_items.push_back(std::make_unique<TStringWithCount>(TStringWithCount{key, 1}));
    return m_items.back().get();
}

TStringWithCount* TStringWithCountList::Find_ByKey(const QString& key) const
{
    for (const auto& item : m_items) {
        if (QString::compare(item->FKey, key, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

void TStringWithCountList::Sort_ByKey()
{
    // A simple exchange sort: the lists hold the distinct values of one column.
    for (size_t i = 0; i + 1 < m_items.size(); ++i) {
        for (size_t j = i + 1; j < m_items.size(); ++j) {
            // Swapping the owners leaves the entries in place: pointers handed out earlier still
            // work, but an index may now mean another entry.
            if (QString::localeAwareCompare(m_items[i]->FKey, m_items[j]->FKey) > 0)
                std::swap(m_items[i], m_items[j]);
        }
    }
}

/*
 * Tallies integer or string keys by scanning a list for each one, so the cost of adding grows with
 * the number of distinct keys.
 */
#include "WithCountList.h"

#include <algorithm>

// The reference points into the list and may dangle after the next append or Clear.
TIntegerWithCount& TIntegerWithCountList::AddOne(int key)
{
    for (TIntegerWithCount& item : m_items) {
        if (item.FKey == key) {
            ++item.FCount;
            return item;
        }
    }
    m_items.append({key, 1});
    return m_items.last();
}

const TIntegerWithCount* TIntegerWithCountList::Find_ByKey(int key) const
{
    const auto found =
        std::find_if(m_items.cbegin(), m_items.cend(), [key](const TIntegerWithCount& i) { return i.FKey == key; });
    return found == m_items.cend() ? nullptr : &*found;
}

TStringWithCount& TStringWithCountList::AddOne(const QString& key)
{
    for (TStringWithCount& item : m_items) {
        // The spelling met first is kept: "Ab" then "AB" leaves one entry "Ab" with count 2.
        if (item.FKey.compare(key, Qt::CaseInsensitive) == 0) {
            ++item.FCount;
            return item;
        }
    }
    m_items.append({key, 1});
    return m_items.last();
}

const TStringWithCount* TStringWithCountList::Find_ByKey(const QString& key) const
{
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(), [&key](const TStringWithCount& i) {
        return i.FKey.compare(key, Qt::CaseInsensitive) == 0;
    });
    return found == m_items.cend() ? nullptr : &*found;
}

void TStringWithCountList::Sort_ByKey()
{
    // Sorting moves entries, so pointers from Find_ByKey may then show another key. Lookups don't
    // rely on the order, and keys added later go at the end until the next sort.
    std::stable_sort(m_items.begin(), m_items.end(), [](const TStringWithCount& a, const TStringWithCount& b) {
        return QString::localeAwareCompare(a.FKey, b.FKey) < 0;
    });
}

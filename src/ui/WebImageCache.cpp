/*
 * Evicts by insertion age, keeping hash, order list and byte total in step; lookups don't refresh
 * an address.
 */
#include "WebImageCache.h"

std::optional<QImage> TWebImageCache::Find(const QUrl& url) const
{
    const auto it = m_images.constFind(url);
    if (it == m_images.constEnd())
        return std::nullopt;
    return *it;
}

void TWebImageCache::Insert(const QUrl& url, const QImage& image)
{
    // Otherwise a replaced image's bytes would count twice and its address be listed twice.
    remove(url);
    const QImage kept = image.sizeInBytes() > m_maxBytes ? QImage() : image;
    // With maxBytes 100 and 60 then 30 held, a new 50 drops only the 60.
    while (!m_order.isEmpty() && (m_totalBytes + kept.sizeInBytes() > m_maxBytes || m_images.size() + 1 > m_maxEntries))
        remove(m_order.first());
    m_images.insert(url, kept);
    m_order.append(url);
    m_totalBytes += kept.sizeInBytes();
}

void TWebImageCache::remove(const QUrl& url)
{
    const auto it = m_images.find(url);
    if (it == m_images.end())
        return;
    m_totalBytes -= it->sizeInBytes();
    m_images.erase(it);
    // Comes last: url may refer to this list's own first element.
    m_order.removeOne(url);
}

void TWebImageCache::Clear()
{
    m_images.clear();
    m_order.clear();
    m_totalBytes = 0;
}

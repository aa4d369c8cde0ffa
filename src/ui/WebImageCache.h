#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QUrl>

#include <optional>

// The images the web panes fetched, kept for the run within a total size and
// a number of addresses: when a new one would pass either, the oldest go
// first. A null image marks an address that could not be had, so that it is
// not asked for again; it counts as one address and no bytes.
class TWebImageCache
{
public:
    TWebImageCache(qint64 maxBytes, int maxEntries) : m_maxBytes(maxBytes), m_maxEntries(maxEntries) {}

    // The image kept for the address (a null one: not had); none when
    // nothing is kept.
    std::optional<QImage> Find(const QUrl& url) const;
    // Keeps the image (replacing one of the same address), dropping the
    // oldest to stay within the limits; an image larger than the whole
    // cache is kept as not had.
    void Insert(const QUrl& url, const QImage& image);

    qint64 TotalBytes() const { return m_totalBytes; }
    int Count() const { return static_cast<int>(m_images.size()); }
    void Clear();

private:
    void remove(const QUrl& url);

    qint64 m_maxBytes;
    int m_maxEntries;
    qint64 m_totalBytes = 0;
    QHash<QUrl, QImage> m_images;
    // Oldest first.
    QList<QUrl> m_order;
};

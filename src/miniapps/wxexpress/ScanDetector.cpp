/*
 * Gathers typed characters in a buffer and tells a scan by the gaps between time stamps.
 */
#include "ScanDetector.h"

void TScanDetector::FeedText(const QString& text, unsigned long timestampMs)
{
    // A gap of 60 ms continues the text; 61 starts afresh.
    if (!m_buffer.isEmpty() && timestampMs - m_last > MaxGapMs)
        m_buffer.clear();
    m_buffer += text;
    m_last = timestampMs;
}

std::optional<QString> TScanDetector::FeedEnter(unsigned long timestampMs)
{
    std::optional<QString> scanned;
    if (m_buffer.size() >= MinLength && timestampMs - m_last <= MaxGapMs)
        scanned = m_buffer;
    Reset();
    return scanned;
}

void TScanDetector::Reset()
{
    m_buffer.clear();
    m_last = 0;
}

#pragma once

#include <QString>

#include <optional>

// Tells a keyboard-wedge scanner from a person typing: a scanner types a
// number's characters a few milliseconds apart and ends with Enter. Keys come
// with their event time stamps, so keys that waited in the queue while the
// program was busy still count as the scan they were.
class TScanDetector
{
public:
    // The longest pause between two keys of one scan, and the shortest scan.
    static constexpr unsigned long MaxGapMs = 60;
    static constexpr int MinLength = 6;

    // Feeds a typed character (text of a key press without modifiers other
    // than Shift).
    void FeedText(const QString& text, unsigned long timestampMs);
    // Feeds Enter: the scanned text when it ends a scan, else none. Either
    // way the detector starts over.
    std::optional<QString> FeedEnter(unsigned long timestampMs);
    // Any other key: starts over.
    void Reset();

private:
    QString m_buffer;
    unsigned long m_last = 0;
};

#pragma once

#include <QString>

#include <optional>

// Tells a keyboard-wedge scanner from a person typing: a scanner types a
// number's characters a few milliseconds apart and ends with Enter. Keys come
// with their event time stamps, so keys that waited in the queue while the
// program was busy still count as the scan they were.
//
// It sees key presses as the device sends them: a capital letter is Shift
// down, the letter, Shift up. Modifier keys (Shift, Caps Lock, AltGr, Num
// Lock...) belong to the scan; releases are not looked at; any other key
// without text (a function key, an arrow, Esc, Tab) and a mouse click break
// it, and so does a pause longer than the gap.
class TScanDetector
{
public:
    // The longest pause between two presses of one scan by default: USB
    // scanners type 1-15 ms apart, Bluetooth ones in keyboard mode 20-50 ms
    // with an occasional late key; a person rarely keeps under it for seven
    // keys in a row.
    static constexpr int DefaultMaxGapMs = 80;
    static constexpr int MinMaxGapMs = 10;
    static constexpr int MaxMaxGapMs = 1000;
    // The shortest scan.
    static constexpr int MinLength = 6;

    explicit TScanDetector(int maxGapMs = DefaultMaxGapMs);

    // The gap set in Options.ini ([Scanner] KeyGapMs), kept within
    // MinMaxGapMs..MaxMaxGapMs; the default when the key is missing.
    static int MaxGapFromOptions();
    static int ClampMaxGap(int ms);

    enum class KeyKind
    {
        Text,     // one printable character, no Ctrl, Alt or Meta
        Modifier, // Shift, Ctrl, Alt, AltGr, Meta, Caps Lock, Num Lock...
        Enter,    // Return or keypad Enter, no Ctrl, Alt or Meta
        Other,    // anything else: it breaks a scan
    };
    // `key` is a Qt::Key, `modifiers` Qt::KeyboardModifiers as an int.
    static KeyKind Classify(int key, const QString& text, int modifiers);

    // Feeds one key press. The scanned text when it is an Enter that ends a
    // scan, else none; Enter and other keys start over.
    std::optional<QString> FeedPress(int key, const QString& text, int modifiers, unsigned long timestampMs);

    // The pieces FeedPress is made of, for callers that classified the key.
    void FeedText(const QString& text, unsigned long timestampMs);
    void FeedModifier(unsigned long timestampMs);
    std::optional<QString> FeedEnter(unsigned long timestampMs);
    // A key or click that is no part of a scan: starts over.
    void Reset();

    int MaxGapMs() const { return m_maxGapMs; }

private:
    bool withinGap(unsigned long timestampMs) const;

    int m_maxGapMs;
    QString m_buffer;
    unsigned long m_last = 0;
};

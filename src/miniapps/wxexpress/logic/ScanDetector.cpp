/*
 * Gathers printable keys in a buffer and hands it back when Enter follows in time. FeedPress
 * classifies a press and passes it to the matching Feed method, while m_buffer and m_last carry
 * the state between presses. The gap is measured from the previous key, not the first, so a long
 * number may take longer in total than one gap.
 */
#include "ScanDetector.h"

#include "core/App.h"
#include "settings/IniFile.h"

#include <Qt>

#include <algorithm>

namespace {

// Shift and the keypad flag are left out, so capitals and keypad digits still count as text.
constexpr int kNotText = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

TScanDetector::TScanDetector(int maxGapMs) : m_maxGapMs(ClampMaxGap(maxGapMs)) {}

int TScanDetector::ClampMaxGap(int ms)
{
    // A gap of 5 becomes 10, and one of 5000 becomes 1000.
    return std::clamp(ms, MinMaxGapMs, MaxMaxGapMs);
}

int TScanDetector::MaxGapFromOptions()
{
    const int configured = TIniFile(TApp::OptionsIniFilePath())
                               .ReadInteger(QStringLiteral("Scanner"), QStringLiteral("KeyGapMs"), DefaultMaxGapMs);
    return ClampMaxGap(configured);
}

TScanDetector::KeyKind TScanDetector::Classify(int key, const QString& text, int modifiers)
{
    // Modifier keys are tested first: a press of Ctrl may carry the Ctrl flag itself and would
    // otherwise break the scan as Other.
    if (isModifierKey(key))
        return KeyKind::Modifier;
    if (modifiers & kNotText)
        return KeyKind::Other;
    // Some scanners end a number with a line feed instead of Return.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || text == QLatin1String("\r") || text == QLatin1String("\n"))
        return KeyKind::Enter;
    // A space is no text here, so it ends the scan instead of joining the buffer.
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace())
        return KeyKind::Text;
    return KeyKind::Other;
}

std::optional<QString> TScanDetector::FeedPress(int key, const QString& text, int modifiers,
                                                unsigned long timestampMs)
{
    switch (Classify(key, text, modifiers)) {
    case KeyKind::Text:
        FeedText(text, timestampMs);
        return std::nullopt;
    case KeyKind::Modifier:
        FeedModifier(timestampMs);
        return std::nullopt;
    case KeyKind::Enter:
        return FeedEnter(timestampMs);
    case KeyKind::Other:
        break;
    }
    Reset();
    return std::nullopt;
}

bool TScanDetector::withinGap(unsigned long timestampMs) const
{
    // Time stamps of one device only grow; one from before the last key
    // (another source's clock) counts as no pause.
    return timestampMs <= m_last || timestampMs - m_last <= static_cast<unsigned long>(m_maxGapMs);
}

void TScanDetector::FeedText(const QString& text, unsigned long timestampMs)
{
    // A late key starts a new buffer with itself as first character, so a letter typed well before
    // a scan does not end up in front of it.
    if (!m_buffer.isEmpty() && !withinGap(timestampMs))
        m_buffer.clear();
    m_buffer += text;
    m_last = timestampMs;
}

void TScanDetector::FeedModifier(unsigned long timestampMs)
{
    // A Shift pressed for the next capital keeps the scan alive; after a
    // pause the scan is over and the press alone starts nothing.
    if (m_buffer.isEmpty())
        return;
    if (withinGap(timestampMs))
        m_last = timestampMs;
    else
        Reset();
}

std::optional<QString> TScanDetector::FeedEnter(unsigned long timestampMs)
{
    std::optional<QString> scanned;
    // Six characters are enough, five are not. The buffer is emptied in both cases, so a second
    // Enter returns nothing.
    if (m_buffer.size() >= MinLength && withinGap(timestampMs))
        scanned = m_buffer;
    Reset();
    return scanned;
}

void TScanDetector::Reset()
{
    m_buffer.clear();
    m_last = 0;
}


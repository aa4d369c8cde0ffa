#pragma once

#include "miniapps/wxexpress/logic/ScanDetector.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QKeyEvent;
class QListWidget;
class QPlainTextEdit;

// The list of earlier receivers under the fill-in dialog's receiver edit.
// What the user types is looked up once the typing pauses; Down (then Up and
// Down) chooses, Enter or a click takes the chosen receiver, Esc closes the
// list. The edit keeps the focus throughout.
//
// Enter takes a receiver only when one was chosen, and never when it ends a
// scan: a keyboard-wedge scanner typing into the edit while the list is open
// must not fill in a receiver nobody chose. A scan that reads as a waybill
// number is reported (ScanLanded) and its Enter kept from the edit.
class TReceiverRecallPopup : public QObject
{
    Q_OBJECT

public:
    using Lookup = std::function<QStringList(const QString& typed)>;
    static constexpr int DebounceMs = 150;

    TReceiverRecallPopup(QPlainTextEdit* edit, Lookup lookup);

    QListWidget* List() const { return m_list; }
    QTimer& Debounce() { return m_debounce; }
    // Looks up the edit's text now (what the pause in typing does).
    void SuggestNow();

Q_SIGNALS:
    void Taken(const QString& receiver);
    // A waybill number scanned into the edit (by its key timing) ended with
    // its Enter, which the edit did not get: its characters are still there,
    // in front of the cursor, for the dialog to take out.
    void ScanLanded(const QString& scanned);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* key);
    void take(int row);
    void hide();

    QPlainTextEdit* m_edit;
    QListWidget* m_list;
    Lookup m_lookup;
    QTimer m_debounce;
    TScanDetector m_scan{TScanDetector::MaxGapFromOptions()};
};

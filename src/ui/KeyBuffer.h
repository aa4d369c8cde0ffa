#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include <QEvent>

// Keeps the keys typed while a dialog is being opened or while a wait runs,
// and delivers them, in the order typed, to the input that has the focus once
// the dialog is ready. A keyboard-wedge scanner types a whole number in about
// 0.15 s; without this the part typed before the dialog took the focus went
// to the window behind it, or nowhere.
//
// One buffer serves the whole program. While it holds, every key press,
// release and input-method commit is kept, whoever it was meant for; it stops
// holding and delivers when the awaited window is the active modal window and
// a widget of it has the focus.
class TKeyBuffer : public QObject
{
    Q_OBJECT

public:
    static TKeyBuffer& Global();

    // Holds keys until `target` (a dialog about to be shown, or a window
    // about to become active again) is ready for them.
    void HoldFor(QWidget* target);
    // Holds keys for a window that does not exist yet (a waiting dialog
    // before the real one): whatever comes next with HoldFor receives them.
    // If nothing asks within `patienceMs`, they go to the focus widget.
    void HoldForNext(int patienceMs = 10000);
    // Delivers what is held to the focus widget now and stops holding.
    void Release();

    bool IsHolding() const { return m_holding; }
    int HeldCount() const { return static_cast<int>(m_held.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKeyBuffer();
    void startHolding();
    bool targetReady() const;
    void deliverIfReady();
    void deliver(QWidget* to);

    bool m_holding = false;
    QPointer<QWidget> m_target;
    std::vector<std::unique_ptr<QEvent>> m_held;
    // Hands the keys on when the awaited window never gets ready (a window
    // manager that does not activate it, a dialog that was not shown).
    QTimer m_patience;
};

// Holds keys for a dialog from before it is shown until it is ready, and
// while a modal wait runs. Used by the modal-dialog runner.
class TKeyHoldScope
{
public:
    // `takesInput` false: a wait that shows something but takes no keys; what
    // is typed meanwhile is kept for the dialog that follows it.
    TKeyHoldScope(QWidget* dialog, bool takesInput);
    // Keys typed into the dialog after it was accepted, while it is being
    // closed, are kept for the window below it.
    ~TKeyHoldScope();

private:
    QPointer<QWidget> m_dialog;
    bool m_takesInput;
};

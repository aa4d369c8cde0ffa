#pragma once

#include <QDialog>

class QPlainTextEdit;

// Shows a long text in a memo with both scroll bars that fills the window.
class TDlgShowLargeMessage : public QDialog
{
    Q_OBJECT

public:
    explicit TDlgShowLargeMessage(QWidget* owner);

    void Init_(const QString& largeMessage, const QString& title);

    QPlainTextEdit* Memo1 = nullptr;
};

class TDlgShowLargeMessage_UI
{
public:
    static void Show(QWidget* owner, const QString& largeMessage, const QString& title);
};

// Helpers for looking at what the program holds while it runs.
class TxDebug
{
public:
    // The text in TDlgShowLargeMessage, title as caption, shown modally.
    static void ShowLargeMessage(const QString& largeMessage, const QString& title);
};

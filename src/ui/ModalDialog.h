#pragma once

#include <QString>

#include <functional>

class QDialog;

// Runs dialogs modally. Tests answer the next dialogs in advance: an answered
// dialog is not shown, and exec's result is the given code (or what the
// given handler returns after it looked at or filled in the dialog).
class TxModalDialog
{
public:
    using Handler = std::function<int(QDialog&)>;

    // Shows the dialog modally and returns its result, or takes the first
    // answer given in advance. While boxes go unattended (TUnattendedBoxes)
    // a dialog without such an answer is not shown and is rejected.
    static int Exec(QDialog& dialog);
    // A dialog that only shows a wait: keys typed meanwhile are kept for the
    // dialog that follows it.
    static int ExecWait(QDialog& dialog);

    static void SetNextAnswer(int result);
    static void SetNextHandler(Handler handler);
    static int PendingAnswers();
    static void ClearAnswers();
    // The window title of the last dialog run through Exec.
    static QString LastTitle();

private:
    static int run(QDialog& dialog, bool takesInput);
};

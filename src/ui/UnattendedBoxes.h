#pragma once

#include <QObject>

class QWidget;

// While one exists, nobody is there to answer a box: the program is ending
// because the system asked it to (a logout, "kill", Ctrl+C). The dialogs and
// message boxes open when it is made go as if Esc was pressed in them (a
// message box gives the answer of its Esc button); TProcedure::MsgBox and
// TxModalDialog show none from then on (a message box's text goes to the
// error output, the answer is the one Esc gives, a dialog is rejected); and a
// modal window that other code still shows goes as soon as its event loop
// runs. One at a time, made and destroyed on the GUI thread.
class TUnattendedBoxes : public QObject
{
public:
    explicit TUnattendedBoxes(QObject* parent = nullptr);
    ~TUnattendedBoxes() override;
    TUnattendedBoxes(const TUnattendedBoxes&) = delete;
    TUnattendedBoxes& operator=(const TUnattendedBoxes&) = delete;

    static bool IsActive();

    // Dismisses the modal windows that are open; true when there were some.
    static bool DismissOpen();
    // The answer of an unanswered TProcedure::MsgBox with these flags.
    static int EscapeAnswer(int flag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void dismiss(QWidget* window);
};

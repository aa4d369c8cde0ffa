#pragma once

#include <QString>

#include <optional>

class QWidget;

// The system message box, with the icon and button codes the program has
// always used: 16 error, 48 warning, 64 information, +4 for Yes/No, +256 for
// "No" as the default button. The result is the pressed button's code (1 OK,
// 2 Cancel, 6 Yes, 7 No).
class TProcedure
{
public:
    enum : int {
        MB_OK = 0,
        // Yes, No and Cancel: Esc and the close box answer Cancel.
        MB_YESNOCANCEL = 3,
        MB_YESNO = 4,
        MB_ICONERROR = 16,
        MB_ICONWARNING = 48,
        MB_ICONINFORMATION = 64,
        // A destructive question: Enter (a scanner's closing key) and Esc
        // both answer "No".
        MB_DEFBUTTON2 = 256,
        IDOK = 1,
        IDCANCEL = 2,
        IDYES = 6,
        IDNO = 7,
    };

    // Every "#13#10" of the text becomes a line break. While boxes go
    // unattended (TUnattendedBoxes) none is shown: the text goes to the error
    // output and the answer is the one Esc gives.
    static int MsgBox(QWidget* owner, const QString& text, const QString& caption, int flag);

    // Tests answer the next message box in advance: it is not shown, its
    // text is kept for inspection and the given code is returned.
    static void SetNextAnswer(int code);
    static QString LastText();
    static QString LastCaption();
    static int LastFlag();

    // A sky-blue hint panel of 400 x 70 centred over the base control,
    // closing after the given time (callers give 1500 ms); the icon flag is
    // one of the icon codes above or 900 for "please wait".
    static void ShowHintText(QWidget* baseControl, const QString& text, int iconFlag, int milliseconds);
    // Closes the base control's hint panel at once.
    static void CloseHintText(QWidget* baseControl);
};

// Hints over a control's parent rather than over the control itself.
class TClassHelperProcedure
{
public:
    // A centred hint panel of 300 x 70 over the control's parent, closing
    // after 1500 ms.
    static void ShowHintText(QWidget* control, const QString& text, int iconFlag);
};

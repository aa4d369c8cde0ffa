#include "ModalDialog.h"

#include "ui/KeyBuffer.h"
#include "ui/UnattendedBoxes.h"

#include <QDialog>

#include <deque>

namespace {

struct ModalState
{
    std::deque<TxModalDialog::Handler> answers;
    QString lastTitle;
};

ModalState& state()
{
    static ModalState s;
    return s;
}

} // namespace

int TxModalDialog::Exec(QDialog& dialog)
{
    return run(dialog, true);
}

int TxModalDialog::ExecWait(QDialog& dialog)
{
    return run(dialog, false);
}

int TxModalDialog::run(QDialog& dialog, bool takesInput)
{
    ModalState& s = state();
    s.lastTitle = dialog.windowTitle();
    if (s.answers.empty() && TUnattendedBoxes::IsActive()) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    if (s.answers.empty()) {
        // Keys typed before the dialog is ready go to it, not to the window
        // behind it; keys typed during a wait go to the dialog after it.
        const TKeyHoldScope hold(&dialog, takesInput);
        return dialog.exec();
    }
    const Handler handler = std::move(s.answers.front());
    s.answers.pop_front();
    // An answered dialog is never shown: keys kept for it go on now.
    if (TKeyBuffer::Global().IsHolding())
        TKeyBuffer::Global().Release();
    const int result = handler(dialog);
    dialog.setResult(result);
    return result;
}

void TxModalDialog::SetNextAnswer(int result)
{
    state().answers.push_back([result](QDialog&) { return result; });
}

void TxModalDialog::SetNextHandler(Handler handler)
{
    state().answers.push_back(std::move(handler));
}

int TxModalDialog::PendingAnswers()
{
    return static_cast<int>(state().answers.size());
}

void TxModalDialog::ClearAnswers()
{
    state().answers.clear();
}

QString TxModalDialog::LastTitle()
{
    return state().lastTitle;
}

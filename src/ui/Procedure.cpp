/*
 * Shows message boxes and hint panels, turning numeric flag codes into Qt icons and buttons and
 * the pressed button back into a code. MsgBox first records the prepared text, the caption and the
 * flag in one process-wide state, then takes the first way that applies: an answer set in advance,
 * the unattended answer, or a real modal box. The getters read that state, so they report the
 * latest call however it was answered. The hint methods keep nothing here and pass their arguments
 * on to TxHintPanel.
 */
#include "Procedure.h"

#include "settings/SystemErrorText.h"
#include "ui/HintPanel.h"
#include "ui/KeyBuffer.h"
#include "ui/UnattendedBoxes.h"

#include <QMessageBox>

#include <cstdio>

namespace {

struct MsgBoxState
{
    std::optional<int> nextAnswer;
    QString lastText;
    QString lastCaption;
    int lastFlag = 0;
};

MsgBoxState& state()
{
    static MsgBoxState s;
    return s;
}

QMessageBox::Icon iconOf(int flag)
{
    // The icon code sits in bits 4 to 7, so the button and default bits do not disturb it: 308
    // (256 + 48 + 4) masked with 0xF0 leaves 48, a warning.
    switch (flag & 0xF0) {
    case TProcedure::MB_ICONERROR:
        return QMessageBox::Critical;
    case TProcedure::MB_ICONWARNING:
        return QMessageBox::Warning;
    case TProcedure::MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int TProcedure::MsgBox(QWidget* owner, const QString& text, const QString& caption, int flag)
{
    // A reason from the system or the engine comes in English: it is
    // explained in Chinese before it.
    QString shown = TSystemErrorText::Explained(text);
    // This matches the six typed characters, not a real line break; the next line handles those.
    shown.replace(QLatin1String("#13#10"), QLatin1String("\n"));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    MsgBoxState& s = state();
    s.lastText = shown;
    s.lastCaption = caption;
    s.lastFlag = flag;
    // The low four bits are one number, not separate switches: 3 or 4. yesNo holds for both, so
    // code that treats Cancel differently must test yesNoCancel first.
    const bool yesNoCancel = (flag & 0x0F) == MB_YESNOCANCEL;
    const bool yesNo = (flag & 0x0F) == MB_YESNO || yesNoCancel;
    if (s.nextAnswer) {
        const int answer = *s.nextAnswer;
        // Cleared before returning, so one answer serves one box; it also wins over the unattended
        // state tested below.
        s.nextAnswer.reset();
        return answer;
    }
    if (TUnattendedBoxes::IsActive()) {
        // Nobody would read it: it goes to the error output, on one line.
        const QString line = (caption.isEmpty() ? QString() : caption + QStringLiteral("：")) +
                             QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        std::fprintf(stderr, "wxexpress: %s\n", line.toUtf8().constData());
        std::fflush(stderr);
        return TUnattendedBoxes::EscapeAnswer(flag);
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (yesNoCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    else if (yesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(iconOf(flag), caption, shown, buttons, owner);
    if (yesNo)
        box.setDefaultButton((flag & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
    if (yesNoCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (yesNo && (flag & MB_DEFBUTTON2))
        box.setEscapeButton(QMessageBox::No);
    int pressed = 0;
    {
        // Keys typed before the box is up are its own; when it goes, the
        // window below gets the focus and the keys typed meanwhile.
        const TKeyHoldScope hold(&box, true);
        pressed = box.exec();
    }
    if (yesNoCancel && pressed == QMessageBox::Cancel)
        return IDCANCEL;
    // Cancel has already been returned, so any result other than Yes counts as No.
    if (yesNo)
        return pressed == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

void TProcedure::SetNextAnswer(int code)
{
    state().nextAnswer = code;
}

QString TProcedure::LastText()
{
    return state().lastText;
}

QString TProcedure::LastCaption()
{
    return state().lastCaption;
}

int TProcedure::LastFlag()
{
    return state().lastFlag;
}

void TProcedure::ShowHintText(QWidget* baseControl, const QString& text, int iconFlag, int milliseconds)
{
    TxHintPanel::ShowHintPanel_Center(baseControl, 400, 70, text, iconFlag, milliseconds);
}

void TProcedure::CloseHintText(QWidget* baseControl)
{
    TxHintPanel::CloseHintPanel(baseControl);
}

void TClassHelperProcedure::ShowHintText(QWidget* control, const QString& text, int iconFlag)
{
    // A control without a parent gets no hint, as there is nothing to centre it over.
    if (control && control->parentWidget())
        TxHintPanel::ShowHintPanel_Center(control->parentWidget(), 300, 70, text, iconFlag,
                                          TxHintPanel::DefaultDuration);
}

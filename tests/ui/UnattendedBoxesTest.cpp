#include "ui/ModalDialog.h"
#include "ui/Procedure.h"
#include "ui/UnattendedBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// Boxes while the program ends because the system asked it to: nobody is
// there to answer them.
namespace {

// The modal windows shown while it lives, by class.
class ShownModalWindows : public QObject
{
public:
    ShownModalWindows() { qApp->installEventFilter(this); }

    QStringList Names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->isModal())
                Names << QString::fromLatin1(window->metaObject()->className());
        }
        return false;
    }
};

// Ends the modal windows still up every few seconds and says so: a box that
// waits for a user would hold the test for ever.
class Failsafe : public QObject
{
public:
    Failsafe()
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible() || !window->isModal())
                    continue;
                Fired = true;
                if (auto* dialog = qobject_cast<QDialog*>(window))
                    dialog->done(QDialog::Rejected);
                else
                    window->close();
            }
        });
        m_timer.start(3000);
    }

    bool Fired = false;

private:
    QTimer m_timer;
};

struct BoxCase
{
    int flag;
    int answer; // what Esc gives
};

const BoxCase kBoxes[] = {
    {TProcedure::MB_ICONERROR, TProcedure::IDOK},
    {TProcedure::MB_YESNO + TProcedure::MB_ICONWARNING, TProcedure::IDNO},
    {TProcedure::MB_YESNO + TProcedure::MB_ICONWARNING + TProcedure::MB_DEFBUTTON2, TProcedure::IDNO},
    {TProcedure::MB_YESNOCANCEL + TProcedure::MB_ICONWARNING, TProcedure::IDCANCEL},
};

} // namespace

TEST(UnattendedBoxes, BoxesThatWouldOpenAreNeitherShownNorWaitedFor)
{
    const Failsafe failsafe;
    const ShownModalWindows shown;
    {
        const TUnattendedBoxes unattended;
        ASSERT_TRUE(TUnattendedBoxes::IsActive());
        for (const BoxCase& box : kBoxes) {
            SCOPED_TRACE(box.flag);
            EXPECT_EQ(
                TProcedure::MsgBox(nullptr, QStringLiteral("第一行#13#10第二行"), QStringLiteral("标题"), box.flag),
                box.answer);
            EXPECT_EQ(TProcedure::LastText(), QStringLiteral("第一行\n第二行"));
        }
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("对话框"));
        EXPECT_EQ(TxModalDialog::Exec(dialog), QDialog::Rejected);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(TxModalDialog::LastTitle(), QStringLiteral("对话框"));
        // An answer given in advance is still the answer.
        TProcedure::SetNextAnswer(TProcedure::IDYES);
        EXPECT_EQ(TProcedure::MsgBox(nullptr, QStringLiteral("问题"), QString(), TProcedure::MB_YESNO),
                  TProcedure::IDYES);
    }
    EXPECT_FALSE(TUnattendedBoxes::IsActive());
    EXPECT_TRUE(shown.Names.isEmpty()) << shown.Names.join(' ').toStdString();
    EXPECT_FALSE(failsafe.Fired);
}

// A dialog with a box over it, both waiting, when the request comes: each
// goes as with Esc, the box first, and its caller gets Esc's answer.
TEST(UnattendedBoxes, OpenBoxesGoAsWithEsc)
{
    for (const BoxCase& box : kBoxes) {
        SCOPED_TRACE(box.flag);
        const Failsafe failsafe;
        std::unique_ptr<TUnattendedBoxes> unattended;
        int boxAnswer = 0;
        QDialog dialog;
        QTimer::singleShot(50, &dialog, [&] {
            QTimer::singleShot(50, &dialog, [&] { unattended = std::make_unique<TUnattendedBoxes>(); });
            boxAnswer = TProcedure::MsgBox(&dialog, QStringLiteral("问题"), QStringLiteral("标题"), box.flag);
        });
        EXPECT_EQ(TxModalDialog::Exec(dialog), QDialog::Rejected);
        EXPECT_EQ(boxAnswer, box.answer);
        EXPECT_TRUE(unattended) << "the box never came up";
        EXPECT_FALSE(failsafe.Fired);
    }
}

// Code that shows its own modal window, not through TProcedure or
// TxModalDialog: the window goes as soon as its event loop runs.
TEST(UnattendedBoxes, WindowsOtherCodeShowsGoOnceTheirLoopRuns)
{
    const Failsafe failsafe;
    const ShownModalWindows shown;
    const TUnattendedBoxes unattended;
    QDialog plain;
    EXPECT_EQ(plain.exec(), QDialog::Rejected);
    QMessageBox question(QMessageBox::Question, QStringLiteral("标题"), QStringLiteral("问题"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.exec(), QMessageBox::No);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(files.exec(), QDialog::Rejected);
    EXPECT_FALSE(plain.isVisible() || question.isVisible() || files.isVisible());
    EXPECT_EQ(shown.Names, QStringList({"QDialog", "QMessageBox", "QFileDialog"}));
    EXPECT_FALSE(failsafe.Fired);
}

TEST(UnattendedBoxes, BoxesWaitForTheUserAgainOnceItIsGone)
{
    {
        const TUnattendedBoxes unattended;
    }
    const ShownModalWindows shown;
    QTimer::singleShot(100, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(TProcedure::MsgBox(nullptr, QStringLiteral("问题"), QString(), TProcedure::MB_YESNO), TProcedure::IDYES);
    EXPECT_EQ(shown.Names, QStringList({"QMessageBox"}));
}

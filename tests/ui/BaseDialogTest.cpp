/*
 * Checks the dialog base classes, their placement arithmetic, the list and detail form and Qt's
 * Chinese texts against fixed values. The arithmetic is tested on plain numbers; the widget tests
 * mostly show real windows, send keys or clicks, and read back visibility, modal result, focus and
 * geometry. Two small dialogs stand in for real ones: one validates its input, the other matters
 * only for its class name. Tests that install the translations remove them again, because the
 * default locale is shared by the whole process.
 */
#include "ui/BaseDlgOKCancel.h"
#include "ui/BaseDlgOKCancelForAddModify.h"
#include "ui/BaseDlgTopBar.h"
#include "ui/BaseFormEdit.h"
#include "ui/DialogPlacement.h"
#include "ui/DlgShowLargeMessage.h"
#include "ui/HintPanel.h"
#include "ui/ModalDialog.h"
#include "ui/QtTranslations.h"
#include "ui/ResourceImage.h"

#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog with an edit that must not be empty, and a memo.
class TDlgSample : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TDlgSample(QWidget* owner = nullptr) : TBaseDlgOKCancel(owner)
    {
        auto* layout = new QVBoxLayout(ClientPanel());
        Edit1 = new QLineEdit(ClientPanel());
        Memo1 = new QPlainTextEdit(ClientPanel());
        layout->addWidget(Edit1);
        layout->addWidget(Memo1);
    }

    QLineEdit* Edit1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // The control that had the focus while btnOKClick() ran, kept because a refusal moves the
    // focus again before a test can look.
    QWidget* FocusWhenValidating = nullptr;

protected:
    // The base handler runs first, so that mrNone set afterwards overrides the result it leaves.
    // With text in Edit1 nothing is overridden and the dialog closes with mrOK.
    void btnOKClick() override
    {
        TBaseDlgOKCancel::btnOKClick();
        FocusWhenValidating = QApplication::focusWidget();
        if (Edit1->text().isEmpty()) {
            SetModalResult(mrNone);
            Edit1->setFocus();
        }
    }
};

// Adds no behaviour. Q_OBJECT gives it a meta-object of its own; without it className() would
// report the base class and the login name would be lost.
class TDlgUserLogin : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    using TBaseDlgOKCancel::TBaseDlgOKCancel;
};

// QImage comparison also looks at the pixel format, so both sides are converted to the same one
// before they are compared.
QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Controls get the keyboard focus only in an active window, so tests that send keys or check focus
// wait here. A failed ASSERT_TRUE leaves just this helper: the failure is recorded, but the
// calling test goes on.
void showActive(QWidget& dialog)
{
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

} // namespace

TEST(DialogPlacement, ScalingRoundsHalfToEven)
{
    struct Case
    {
        int designed;
        int pixelsPerInch;
        int expected;
    };
    // Apart from the unchanged size at 96, the expected values fit designed * (pixelsPerInch - 1)
    // / 96 with ties going to the even number. 48 at 120 is 59.5 and gives 60, while 144 at 120 is
    // 178.5 and gives 178; a plain 120/96 would give 180.
    const Case cases[] = {
        {420, 96, 420}, {420, 120, 521}, {232, 120, 288}, {48, 120, 60}, {144, 120, 178}, {82, 144, 122}, {28, 120, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.designed << " at " << c.pixelsPerInch);
        EXPECT_EQ(TxDialogPlacement::Scaled(c.designed, c.pixelsPerInch), c.expected);
    }
    // The arguments are numerator and denominator. 2.5 goes to 2 but 3.5 to 4, and negative values
    // mirror this; 8/5 is no tie, so 1.6 simply goes to the nearest, 2.
    EXPECT_EQ(TxDialogPlacement::RoundHalfEven(5, 2), 2);
    EXPECT_EQ(TxDialogPlacement::RoundHalfEven(7, 2), 4);
    EXPECT_EQ(TxDialogPlacement::RoundHalfEven(-5, 2), -2);
    EXPECT_EQ(TxDialogPlacement::RoundHalfEven(-7, 2), -4);
    EXPECT_EQ(TxDialogPlacement::RoundHalfEven(8, 5), 2);
    EXPECT_EQ(TxDialogPlacement::RoundHalfEven(-8, 5), -2);
}

TEST(DialogPlacement, CentredHorizontallyTwoFifthsDownNeverNegative)
{
    struct Case
    {
        const char* name;
        QSize dialog;
        QPoint expected;
    };
    const QSize workArea(1366, 728);
    // Left is half the free width and top two fifths of the free height. For 420 x 232 that is 946
    // / 2 = 473 and 496 * 2 / 5 = 198.4, so 198; for height 726 it is 0.8, so 1. Where the dialog
    // exceeds the area, the negative offset becomes 0.
    const Case cases[] = {
        {"designed size", QSize(420, 232), QPoint(473, 198)},
        {"odd free width", QSize(421, 233), QPoint(472, 198)},
        {"rounds 0.8 up", QSize(400, 726), QPoint(483, 1)},
        {"taller than the work area", QSize(400, 900), QPoint(483, 0)},
        {"wider than the work area", QSize(1500, 300), QPoint(0, 171)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TxDialogPlacement::Position(workArea, c.dialog), c.expected);
    }
    // The area's origin is added after the clamp: 100 + 483 = 583 across, and the too tall dialog
    // starts at the area's top, 30, instead of above it.
    EXPECT_EQ(TxDialogPlacement::PositionOnWorkArea(QRect(QPoint(100, 30), workArea), QSize(400, 900)),
              QPoint(583, 30));
}

TEST(BaseDialogs, ShownDialogSitsOnTheWorkArea)
{
    {
        TDlgSample dialog;
        const QRect area = dialog.WorkArea();
        ASSERT_TRUE(area.isValid());
        dialog.show();
        EXPECT_EQ(dialog.pos(), TxDialogPlacement::PositionOnWorkArea(area, QSize(420, 232)));
        EXPECT_EQ(dialog.size(), QSize(420, 232));
        EXPECT_EQ(dialog.pnlOKCancel->height(), 48);
    }
    {
        TDlgSample dialog;
        const QRect area = dialog.WorkArea();
        // Taking the height from the work area makes the dialog too tall on whatever screen the
        // test runs, so the clamp to the top edge is always reached.
        dialog.SetDesignedClientSize(300, area.height() + 200);
        dialog.show();
        EXPECT_EQ(dialog.pos().y(), area.top());
        EXPECT_EQ(dialog.pos().x(), area.left() + (area.width() - 300) / 2);
    }
}

TEST(BaseDialogs, OKCancelStripLayout)
{
    TDlgSample dialog;
    dialog.show();
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_TRUE(dialog.btnOK->isDefault());
    EXPECT_EQ(dialog.btnOK->size(), QSize(82, 28));
    EXPECT_EQ(dialog.btnCancel->size(), QSize(81, 28));
    const QRect strip = dialog.pnlOKCancel->geometry();
    EXPECT_EQ(strip.bottom(), dialog.height() - 1);
    // QRect::right() is x + width - 1, hence the extra - 1 to get the gap. In a strip 420 wide,
    // Cancel at x 309 with width 81 has right 389, and 420 - 389 - 1 = 30.
    EXPECT_EQ(dialog.pnlOKCancel->width() - dialog.btnCancel->geometry().right() - 1, 30);
    EXPECT_EQ(dialog.btnCancel->x() - dialog.btnOK->geometry().right() - 1, 20);
    EXPECT_EQ(dialog.btnOK->y(), 10);
}

TEST(BaseDialogs, EscCancelsAndEnterPressesOKUnlessTheControlUsesIt)
{
    enum Target { Edit, Memo, CancelButton };
    struct Case
    {
        const char* name;
        Target target;
        Qt::Key key;
        bool stillOpen;
        int result;
    };
    const Case cases[] = {
        {"Esc in an edit", Edit, Qt::Key_Escape, false, TBaseDialog::mrCancel},
        {"Esc in a memo", Memo, Qt::Key_Escape, false, TBaseDialog::mrCancel},
        {"Enter in an edit", Edit, Qt::Key_Return, false, TBaseDialog::mrOK},
        {"keypad Enter in an edit", Edit, Qt::Key_Enter, false, TBaseDialog::mrOK},
        {"Enter in a memo", Memo, Qt::Key_Return, true, TBaseDialog::mrNone},
        {"Enter on Cancel", CancelButton, Qt::Key_Return, false, TBaseDialog::mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDlgSample dialog;
        // The sample's OK handler refuses an empty edit, so without this text the Enter rows would
        // stay open for the wrong reason.
        dialog.Edit1->setText(QStringLiteral("SF1234567890"));
        showActive(dialog);
        QWidget* target = c.target == Edit   ? static_cast<QWidget*>(dialog.Edit1)
                          : c.target == Memo ? static_cast<QWidget*>(dialog.Memo1)
                                             : static_cast<QWidget*>(dialog.btnCancel);
        target->setFocus();
        QTest::keyClick(target, c.key);
        EXPECT_EQ(dialog.isVisible(), c.stillOpen);
        EXPECT_EQ(dialog.ModalResult(), c.result);
        // The line break in the memo shows that the memo used the key itself; an open dialog alone
        // could also mean that the key got lost.
        if (c.target == Memo && c.stillOpen) {
            EXPECT_EQ(dialog.Memo1->toPlainText(), QStringLiteral("\n"));
        }
    }
}

TEST(BaseDialogs, OKHandlerCanKeepTheDialogOpen)
{
    TDlgSample dialog;
    showActive(dialog);
    dialog.Edit1->setFocus();

    QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ModalResult(), TBaseDialog::mrNone);
    // Enter was pressed in the edit, yet OK has the focus by the time the handler validates. The
    // handler then gives it back to Edit1, which the next line checks.
    EXPECT_EQ(dialog.FocusWhenValidating, dialog.btnOK);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Edit1);

    // The same dialog goes on after the refusal, which shows that mrNone leaves it usable and that
    // a later OK is accepted.
    QTest::keyClicks(dialog.Edit1, QStringLiteral("YT100"));
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), TBaseDialog::mrOK);
}

TEST(BaseDialogs, FirstActivationPutsCaretAtTheEnd)
{
    TDlgSample dialog;
    dialog.Edit1->setText(QStringLiteral("中通快递"));
    // setText() leaves the caret at the end already. Moving it to 0 first makes sure that the 4
    // below, the length of the text, comes from the activation.
    dialog.Edit1->setCursorPosition(0);
    dialog.Edit1->setFocus();
    showActive(dialog);
    EXPECT_EQ(dialog.Edit1->cursorPosition(), 4);
}

TEST(BaseDialogs, LoginDialogsGetAWindowOfTheirOwn)
{
    // The two spellings show that the match ignores case and that the word may stand inside a
    // longer class name.
    EXPECT_TRUE(TBaseDlgOKCancel::WantsOwnWindow("TDlgUserLogin"));
    EXPECT_TRUE(TBaseDlgOKCancel::WantsOwnWindow("TDlgLOGIN"));
    EXPECT_FALSE(TBaseDlgOKCancel::WantsOwnWindow("TDlgWxExpressTrack"));

    // The owner is declared first so that it is destroyed last. In the other order it would delete
    // its child dialogs, which live on the stack.
    QWidget owner;
    TDlgUserLogin login(&owner);
    TDlgSample sample(&owner);
    login.show();
    sample.show();
    EXPECT_EQ(login.parentWidget(), nullptr);
    EXPECT_EQ(sample.parentWidget(), &owner);
}

TEST(BaseDialogs, TopBarDialogClosesWithEscOrItsButton)
{
    {
        TBaseDlgTopBar dialog(nullptr);
        EXPECT_EQ(dialog.btnClose->text(), QStringLiteral("关闭返回"));
        EXPECT_EQ(dialog.size(), QSize(619, 390));
        showActive(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), TBaseDialog::mrCancel);
    }
    {
        TBaseDlgTopBar dialog(nullptr);
        showActive(dialog);
        dialog.btnClose->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), TBaseDialog::mrCancel);
    }
}

TEST(BaseDialogs, AddModifyCaptionAndIcon)
{
    struct Case
    {
        const char* designed;
        int modifyingID;
        const char* caption;
        const char* icon;
    };
    // The title reads add caption/modify caption, optionally ending in /Icon, which asks for the
    // mode's icon and is dropped. Spaces around the parts and the case of Icon do not matter. Only
    // the first slash divides the captions, so "新增/修改/备用" with ID 7 gives "修改/备用"; a title with a
    // single caption keeps it in both modes.
    const Case cases[] = {
        {"新增快递/修改快递/Icon", 0, "新增快递", "AddModify_Add_PNG"},
        {"新增快递/修改快递/Icon", 5, "修改快递", "AddModify_Modify_PNG"},
        {" 新增 / 修改 /icon ", 5, "修改", "AddModify_Modify_PNG"},
        {"新增 / 修改", 0, "新增", ""},
        {"新增/修改/备用", 7, "修改/备用", ""},
        {"查看记录", 5, "查看记录", ""},
        {"记录/Icon", 0, "记录", "AddModify_Add_PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.designed);
        TBaseDlgOKCancel_ForAddModify dialog(nullptr);
        EXPECT_EQ(dialog.ModifyingID(), 0);
        dialog.setWindowTitle(QString::fromUtf8(c.designed));
        const qint64 iconBefore = dialog.windowIcon().cacheKey();
        // The add rows set the 0 that is already there and still expect the title to be split, so
        // a setter that returned early on an unchanged value would fail them.
        dialog.SetModifyingID(c.modifyingID);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.IsModifyMode(), c.modifyingID > 0);
        EXPECT_EQ(dialog.IsAddMode(), c.modifyingID == 0);
        EXPECT_EQ(dialog.AddOrModify(), c.modifyingID > 0 ? TEditMode::emModify : TEditMode::emAdd);
        const QString icon = QLatin1String(c.icon);
        if (icon.isEmpty()) {
            // An equal cache key means that the icon was not replaced at all.
            EXPECT_EQ(dialog.windowIcon().cacheKey(), iconBefore);
            continue;
        }
        // The icon is asked for at the image's own size, so that no scaling changes the pixels
        // compared.
        const QPixmap expected = TxResourceImage::Load(icon);
        EXPECT_EQ(argb(dialog.windowIcon().pixmap(expected.size()).toImage()), argb(expected.toImage()));
    }
}

TEST(BaseDialogs, LargeMessageShowsTheTextWithItsTitle)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("第%1行：SELECT * FROM T_005_WXEXPRESS_TRACK\n").arg(i);
    QString seenText;
    QString seenTitle;
    QSize seenSize;
    // The handler answers the dialog in place of a user. It copies out what it sees, since the
    // dialog is not available to the test afterwards, and the cast to a reference throws if
    // another kind of dialog turns up.
    TxModalDialog::SetNextHandler([&](QDialog& dialog) {
        auto& message = dynamic_cast<TDlgShowLargeMessage&>(dialog);
        seenText = message.Memo1->toPlainText();
        seenTitle = message.windowTitle();
        seenSize = message.size();
        return 0;
    });
    TxDebug::ShowLargeMessage(text, QStringLiteral("调试信息"));
    // No answer left over proves that the handler was used and cannot spill into a later test.
    EXPECT_EQ(TxModalDialog::PendingAnswers(), 0);
    EXPECT_EQ(seenText, text);
    EXPECT_EQ(seenTitle, QStringLiteral("调试信息"));
    EXPECT_EQ(TxModalDialog::LastTitle(), QStringLiteral("调试信息"));
    EXPECT_EQ(seenSize, QSize(705, 501));
}

TEST(BaseFormEdit, ListWithoutQueryRefusesEditsAndKeepsDetailOnClose)
{
    // The form frees itself on its final close, so it is made with new and never deleted here. The
    // QPointer turns null once it is gone, which is how the test tells a kept window from a freed
    // one.
    auto* form = new TBaseFormEdit;
    QPointer<TBaseFormEdit> guard(form);
    form->Init_001(QStringLiteral("快递公司"), nullptr);
    form->show();
    // Without a query the title shows -1 as the record count, which differs from an empty list.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("快递公司 [共-1条记录]"));
    EXPECT_FALSE(form->IsDetailShown());

    form->btnAdd->click();
    THintPanel* hint = TxHintPanel::FindHintPanel(form->DBGrid1);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Text(), QStringLiteral("未指定Grid.DataSource或者Grid.DataSource.DataSet！"));
    EXPECT_FALSE(form->IsDetailShown());

    // Closing while the detail is shown acts as Cancel and keeps the window.
    form->ShowPanel_Detail();
    form->close();
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->IsDetailShown());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("快递公司 [共-1条记录]"));

    // From the list it closes and frees itself.
    form->close();
    // The form need not be gone when close() returns, so this keeps processing events until the
    // pointer is null.
    QTRY_VERIFY(guard.isNull());
}

#include "BaseDialogTest.moc"

TEST(BaseDialogs, QtsOwnButtonsSpeakChinese)
{
    ASSERT_TRUE(TQtTranslations::Install()) << "Qt's translations (qt6-translations-l10n) are missing";
    // The box is made after Install(), because its buttons take their texts when they are created.
    QMessageBox box(QMessageBox::Warning, "t", "q", QMessageBox::Yes | QMessageBox::No);
    const QString yes = box.button(QMessageBox::Yes)->text();
    const QString no = box.button(QMessageBox::No)->text();
    // The texts are copied before this, so the translations are gone again whatever the checks
    // below find.
    TQtTranslations::Remove();
    EXPECT_NE(yes, QStringLiteral("&Yes"));
    EXPECT_TRUE(yes.contains(QChar(0x662F))) << yes.toStdString(); // 是
    EXPECT_TRUE(no.contains(QChar(0x5426))) << no.toStdString();   // 否
}

TEST(BaseDialogs, TheProgramSpeaksChineseWhateverTheEnvironmentSays)
{
    struct Case
    {
        const char* system;
        const char* program;
    };
    // A Chinese system locale keeps its own territory, as zh_TW and zh_HK show; the others listed
    // fall back to zh_CN.
    const Case cases[] = {
        {"C", "zh_CN"}, {"en_US", "zh_CN"}, {"de_DE", "zh_CN"}, {"zh_CN", "zh_CN"}, {"zh_TW", "zh_TW"}, {"zh_HK", "zh_HK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(TQtTranslations::ProgramLocale(QLocale(QString::fromLatin1(c.system))).name(),
                  QString::fromLatin1(c.program));
    }
    // Installed, month names and numbers follow it; removed, they do not.
    const QLocale before;
    ASSERT_TRUE(TQtTranslations::Install());
    // QLocale() without arguments copies the process default, so these two lines see what
    // Install() set.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat), QStringLiteral("12月"));
    TQtTranslations::Remove();
    // Remove() has to restore the earlier default, or later tests in the same process would format
    // numbers and dates in Chinese.
    EXPECT_EQ(QLocale(), before);
}

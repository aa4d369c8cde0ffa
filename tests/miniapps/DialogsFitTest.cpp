#include "TrackDatabaseFixture.h"
#include "core/AppGlobals.h"
#include "core/MiniAppConfigList.h"
#include "miniapps/wxexpress/windows/DlgImportData.h"
#include "miniapps/wxexpress/windows/DlgWaitingForDup.h"
#include "miniapps/wxexpress/windows/DlgWxExpressHandover.h"
#include "miniapps/wxexpress/windows/DlgWxExpressRecycleBin.h"
#include "miniapps/wxexpress/windows/DlgWxExpressStats.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackModify.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackView.h"
#include "settings/Options.h"
#include "shell/DlgAbout.h"
#include "shell/DlgDatabaseBackupSetting.h"
#include "shell/DlgDatabaseLocation.h"
#include "shell/DlgDownloadUpdateZipFile.h"
#include "shell/DlgReplaceMaster.h"
#include "ui/DlgSelectDateTimeRange.h"
#include "ui/DlgShowLargeMessage.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QDir>

#include <functional>

// Every dialog of the program shows each of its controls whole: after show()
// a visible control lies inside the dialog and has at least the size it
// needs (its minimum, or the minimum its layout would give it). Checked with
// the program's own font on the test system's.
namespace {

// What a control needs: its minimum hint where its size policy does not
// ignore it (what its text and frame take), and its explicit minimum; a
// control whose height follows its width (a wrapped text) needs that height
// at the width it got.
QSize needed(const QWidget& control)
{
    QSize size = control.minimumSizeHint();
    const QSizePolicy policy = control.sizePolicy();
    if (policy.horizontalPolicy() == QSizePolicy::Ignored)
        size.setWidth(0);
    if (policy.verticalPolicy() == QSizePolicy::Ignored)
        size.setHeight(0);
    if (control.hasHeightForWidth() && policy.verticalPolicy() != QSizePolicy::Ignored)
        size.setHeight(control.heightForWidth(control.width()));
    return size.expandedTo(control.minimumSize());
}

// The parts of a composite control (a combo box's editor, a table's
// scroll bars and cells) are placed by the control itself, and the contents
// of a scrolled area may lie beyond its edge on purpose: the control as a
// whole is checked.
bool partOfAControl(const QWidget& control, const QWidget& dialog)
{
    for (const QWidget* up = control.parentWidget(); up && up != &dialog; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QCalendarWidget*>(up))
            return true;
    }
    return false;
}

QString nameOf(const QWidget& control)
{
    QString text = QString::fromLatin1(control.metaObject()->className());
    if (!control.objectName().isEmpty())
        text += QLatin1Char(' ') + control.objectName();
    if (const QVariant caption = control.property("text"); caption.isValid() && !caption.toString().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(caption.toString());
    return text;
}

void expectEveryControlWhole(QDialog& dialog, const std::string& what)
{
    dialog.show();
    QApplication::processEvents();
    const QRect inside = dialog.rect();
    int checked = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&dialog) || control->isWindow() || partOfAControl(*control, dialog))
            continue;
        ++checked;
        const QRect at(control->mapTo(&dialog, QPoint(0, 0)), control->size());
        const QSize need = needed(*control);
        const std::string name = what + ": " + nameOf(*control).toStdString();
        EXPECT_TRUE(inside.contains(at)) << name << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                          << at.height() << " outside " << inside.width() << "x" << inside.height();
        EXPECT_GE(at.width(), need.width()) << name;
        EXPECT_GE(at.height(), need.height()) << name;
    }
    EXPECT_GT(checked, 0) << what;
    // To look at them: each dialog as shown, one picture per dialog.
    if (const QString folder = qEnvironmentVariable("WXEXPRESS_TEST_GRAB_DIR"); !folder.isEmpty())
        dialog.grab().save(QDir(folder).filePath(QString::fromStdString(what) + ".png"));
    dialog.hide();
}

class DialogsFit : public TTrackDatabaseTest
{
protected:
    static void SetUpTestSuite()
    {
        TTrackDatabaseTest::SetUpTestSuite();
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    }
    void SetUp() override
    {
        TTrackDatabaseTest::SetUp();
        // Both backup groups ticked: every control of the settings shows.
        options.DatabaseBackup->TimerBackupUsed = true;
        options.DatabaseBackup->ExitingBackupUsed = true;
        TAppGlobals::Options = &options;
    }
    void TearDown() override
    {
        TAppGlobals::Options = nullptr;
        TTrackDatabaseTest::TearDown();
    }
    TOptions options{5};
};

} // namespace

TEST_F(DialogsFit, EveryDialogShowsEachVisibleControlWholeInsideIt)
{
    const int track = storeTrack(1, "SF1234567890", QStringLiteral("王五 13812345678 广东省深圳市南山区科技园某路1号"),
                                 QDateTime::currentDateTime(), QStringLiteral("易碎"), 12);
    QDateTime from = QDateTime::currentDateTime();
    QDateTime to = from;
    QString rangeName;
    // Each opens its dialog the way the program does; the check runs while
    // it is up.
    const struct
    {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"about", [] { TDlgAbout_UI::Show(nullptr); }},
        {"backup settings", [] { TDlgDatabaseBackupSetting_UI::Show(nullptr); }},
        {"database location", [] { TDlgDatabaseLocation_UI::Show(nullptr); }},
        {"date range", [&] { TDlgSelectDateTimeRange_UI::Show_ForDate(nullptr, from, to, rangeName); }},
        {"date-time range", [&] { TDlgSelectDateTimeRange_UI::Show_ForDateTime(nullptr, from, to, rangeName); }},
        {"large message", [] { TDlgShowLargeMessage_UI::Show(nullptr, QStringLiteral("一行\n两行"), "title"); }},
        {"fill-in", [] { TDlgWxExpressTrack_UI::Show_ForAdd(nullptr, 1); }},
        {"fill-in again", [&] { TDlgWxExpressTrack_UI::Show_ForDuplication(nullptr, track); }},
        {"modify", [&] { TDlgWxExpressTrackModify_UI::Show(nullptr, track); }},
        {"view", [&] { TDlgWxExpressTrackView_UI::Show(nullptr, track); }},
        {"handover", [&] { TDlgWxExpressHandover_UI::Show(nullptr, {track}, QDate::currentDate(), 1); }},
        {"stats", [] { TDlgWxExpressStats_UI::Show(nullptr); }},
        {"recycle bin", [] { TDlgWxExpressRecycleBin_UI::Show(nullptr); }},
        {"receiver queue", [] { TDlgReceiverQueue_UI::Show(nullptr); }},
        {"import",
         [] {
             TDlgImportData dialog(nullptr);
             TxModalDialog::Exec(dialog);
         }},
        {"waiting", [] { TDlgWaitingForDup_UI::Show(nullptr, QStringLiteral("正在查找重复的寄件"), 0); }},
        {"download",
         [] {
             TDlgDownloadUpdateZipFile dialog(nullptr);
             TxModalDialog::Exec(dialog);
         }},
        {"replace",
         [] {
             TDlgReplaceMaster dialog({"MasterExeName=wxexpress"}, QDir::tempPath() + "/");
             TxModalDialog::Exec(dialog);
         }},
    };
    for (const auto& c : cases) {
        bool shown = false;
        TxModalDialog::SetNextHandler([&](QDialog& dialog) {
            shown = true;
            expectEveryControlWhole(dialog, c.what);
            return int(TBaseDialog::mrCancel);
        });
        c.open();
        EXPECT_TRUE(shown) << c.what;
        TxModalDialog::ClearAnswers();
    }
}

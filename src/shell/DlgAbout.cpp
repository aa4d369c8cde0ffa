/*
 * Builds the about box in its constructor from the current mini-app configuration, the global
 * maker data and the program's paths, then reacts only to clicks. The links open the website, the
 * program folder or the database file through TxShell. The QQ number is a plain label, so an event
 * filter on the dialog gives it its hover underline and its click.
 */
#include "DlgAbout.h"

#include "core/App.h"
#include "core/Copyright.h"
#include "core/MiniAppConfigList.h"
#include "shell/ShellOpen.h"
#include "shell/VorlLinkLabel.h"
#include "settings/Resources.h"
#include "ui/LayoutUtils.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kGreen(0, 128, 0);

} // namespace

TDlgAbout::TDlgAbout(QWidget* owner) : TBaseDlgOKCancel(owner)
{
    setWindowTitle(QStringLiteral("关于软件"));
    // The box only informs, so there is nothing to cancel.
    btnCancel->setVisible(false);
    // May be null when no configuration is selected; every use below falls back to an empty text
    // or to hidden controls.
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const TCopyright& maker = TCopyright::Global();
    const QString version = config ? config->Version : QString();

    // Two columns: the text grid takes all spare width and the picture keeps its fixed size at the
    // top right.
    auto* row = new QHBoxLayout(ClientPanel());
    auto* grid = new QGridLayout;
    row->addLayout(grid, 1);

    // The two-argument arg() fills both places in one pass, so a percent sign inside the name is
    // not taken for a placeholder. Version 2.1 of a program named X reads "X V2.1".
    lblSoftwareNameAndVersion = TLayoutUtils::ColouredLabel(
        QStringLiteral("%1 V%2").arg(config ? config->GetSoftwareNameWithDot() : QString(), version), Qt::red, this);
    QFont title = lblSoftwareNameAndVersion->font();
    title.setBold(true);
    title.setPixelSize(14);
    lblSoftwareNameAndVersion->setFont(title);
    grid->addWidget(lblSoftwareNameAndVersion, 0, 0, 1, 2);
    lblVersion = TLayoutUtils::ColouredLabel(QStringLiteral("软件版本：") + version, kGreen, this);
    grid->addWidget(lblVersion, 1, 0, 1, 2);
    lblAddress = TLayoutUtils::ColouredLabel(QStringLiteral("联系地址：") + maker.CompanyAddress, kGreen, this);
    grid->addWidget(lblAddress, 2, 0, 1, 2);
    lblTel = TLayoutUtils::ColouredLabel(QStringLiteral("联系电话：") + maker.CompanyTel, kGreen, this);
    grid->addWidget(lblTel, 3, 0, 1, 2);
    Label1 = TLayoutUtils::ColouredLabel(QStringLiteral("联系QQ号："), kGreen, this);
    lblQQ = TLayoutUtils::ColouredLabel(maker.CompanyQQ, kGreen, this);
    lblQQ->setObjectName(QStringLiteral("lblQQ"));
    lblQQ->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the label's mouse events are routed to eventFilter() below.
    lblQQ->installEventFilter(this);
    grid->addWidget(Label1, 4, 0);
    grid->addWidget(lblQQ, 4, 1);
    Label2 = new QLabel(QStringLiteral("官方网站："), this);
    lblWebsite = new TVorlLinkLabel(this);
    lblWebsite->setText(maker.CompanyWebsite);
    grid->addWidget(Label2, 5, 0);
    grid->addWidget(lblWebsite, 5, 1);
    Label3 = new QLabel(QStringLiteral("软件目录："), this);
    lblWorkDir = new TVorlLinkLabel(this);
    lblWorkDir->setText(QDir::toNativeSeparators(TApp::ExeDirWithSlant()));
    grid->addWidget(Label3, 6, 0);
    grid->addWidget(lblWorkDir, 6, 1);
    // A local TApp serves only to work out the database path; Init_FdbFilePath() has to run before
    // fdbFilePath is read.
    TApp app;
    app.Init_FdbFilePath();
    lblDatabase1 = new QLabel(QStringLiteral("数据文件："), this);
    lblDatabase1->setObjectName(QStringLiteral("lblDatabase1"));
    lblDatabase2 = new TVorlLinkLabel(this);
    lblDatabase2->setObjectName(QStringLiteral("lblDatabase2"));
    lblDatabase2->setText(QDir::toNativeSeparators(app.fdbFilePath));
    grid->addWidget(lblDatabase1, 7, 0);
    grid->addWidget(lblDatabase2, 7, 1);
    // The database row is built in any case, so both pointers stay valid, and it is hidden when
    // the mini-app does not use a database file or no configuration is selected.
    const bool useFdb = config && config->UseFdb;
    lblDatabase1->setVisible(useFdb);
    lblDatabase2->setVisible(useFdb);
    grid->setColumnStretch(1, 1);

    imgQrcode = new QLabel(this);
    imgQrcode->setFixedSize(129, 129);
    // The picture is stretched to the label's 129x129 pixels whatever its own size.
    imgQrcode->setScaledContents(true);
    // Without the resource the label stays empty but still takes its space.
    if (const auto icon = TResources::ReadBytes(QStringLiteral("App_Icon_PNG"))) {
        QPixmap picture;
        picture.loadFromData(*icon);
        imgQrcode->setPixmap(picture);
    }
    row->addWidget(imgQrcode, 0, Qt::AlignTop);

    connect(lblWebsite, &TVorlLinkLabel::Clicked, this, [] { TxShell::OpenUrl(TCopyright::Global().CompanyWebsite); });
    connect(lblWorkDir, &TVorlLinkLabel::Clicked, this, [] { TxShell::OpenFolder(TApp::ExeDirWithSlant()); });
    // Copied by value because app ends with the constructor, while the link can be clicked for as
    // long as the dialog is open.
    const QString fdbPath = app.fdbFilePath;
    connect(lblDatabase2, &TVorlLinkLabel::Clicked, this, [fdbPath] { TxShell::ShowInFileManager(fdbPath); });
}

void TDlgAbout::lblQQClick()
{
    // Takes the text from the label, so what is copied is exactly what the user sees.
    QApplication::clipboard()->setText(lblQQ->text());
    TProcedure::MsgBox(this, QStringLiteral("QQ号已经复制到剪贴板"), QString(), TProcedure::MB_ICONINFORMATION);
}

// Sees the events of lblQQ before the label does. Enter and Leave only switch the underline and go
// on to the base class; a left-button release counts as the click.
bool TDlgAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblQQ) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont f = lblQQ->font();
            f.setUnderline(event->type() == QEvent::Enter);
            lblQQ->setFont(f);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            lblQQClick();
            // The release is consumed here, so neither the base filter nor the label handles it
            // again.
            return true;
        }
    }
    return TBaseDlgOKCancel::eventFilter(watched, event);
}

void TDlgAbout_UI::Show(QWidget* owner)
{
    // The dialog lives on the stack: Exec() runs it modally, and it is destroyed with its controls
    // on return.
    TDlgAbout dialog(owner);
    TxModalDialog::Exec(dialog);
}

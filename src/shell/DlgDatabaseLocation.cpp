/*
 * Lets the user choose between a local database file and a Firebird server, and stores the choice
 * for the next start. The radio buttons decide which fields are enabled, and Location() turns the
 * controls back into a TDatabaseLocation. Both the test button and OK go through TestConnection(),
 * so a server is checked with exactly the values that would be saved. The static Show() runs the
 * dialog, saves the result and tells the user how that went.
 */
#include "DlgDatabaseLocation.h"

#include "core/DatabaseLocation.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TDlgDatabaseLocation::TDlgDatabaseLocation(QWidget* owner, const TDatabaseLocation& location) : TBaseDlgOKCancel(owner)
{
    setWindowTitle(QStringLiteral("数据库位置"));
    SetDesignedClientSize(520, 300);
    auto* column = new QVBoxLayout(ClientPanel());

    rbLocalFile = new QRadioButton(QStringLiteral("本机的数据库文件（程序文件夹中，一台电脑使用）"), this);
    rbServer = new QRadioButton(QStringLiteral("Firebird 数据库服务器（多台电脑共用一份寄件记录）"), this);
    column->addWidget(rbLocalFile);
    column->addWidget(rbServer);

    auto* form = new QFormLayout;
    edtServer = new QLineEdit(location.Server, this);
    edtServer->setPlaceholderText(QStringLiteral("192.168.1.10/3050:wxexpress"));
    // An empty stored user is shown as SYSDBA, Firebird's administrator account, and is then saved
    // under that name on OK.
    edtUser = new QLineEdit(location.User.isEmpty() ? QStringLiteral("SYSDBA") : location.User, this);
    edtPassword = new QLineEdit(location.Password, this);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setPlaceholderText(QStringLiteral("空白：使用程序的默认密码"));
    form->addRow(QStringLiteral("服务器（主机/端口:路径）："), edtServer);
    form->addRow(QStringLiteral("用户名："), edtUser);
    form->addRow(QStringLiteral("密码："), edtPassword);
    column->addLayout(form);

    auto* testRow = new QHBoxLayout;
    btnTest = new QPushButton(QStringLiteral("测试连接"), this);
    lblTestResult = new QLabel(this);
    lblTestResult->setWordWrap(true);
    testRow->addWidget(btnTest);
    testRow->addWidget(lblTestResult, 1);
    column->addLayout(testRow);
    column->addWidget(new QLabel(QStringLiteral("更改在程序重新启动后生效。"), this));
    column->addStretch(1);

    (location.IsServer() ? rbServer : rbLocalFile)->setChecked(true);
    // The two radio buttons exclude each other, so watching this one catches a switch in either
    // direction.
    connect(rbServer, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { TestConnection(); });
    // The initial choice was set before the connection existed, so the fields get their first
    // state here.
    updateEnabled();
}

void TDlgDatabaseLocation::updateEnabled()
{
    const bool server = rbServer->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(edtServer), static_cast<QWidget*>(edtUser),
                       static_cast<QWidget*>(edtPassword), static_cast<QWidget*>(btnTest)})
        w->setEnabled(server);
    // A result shown earlier belongs to the previous choice and would mislead after a switch.
    lblTestResult->clear();
}

TDatabaseLocation TDlgDatabaseLocation::Location() const
{
    TDatabaseLocation location;
    // Server is filled in only in server mode; with the local file chosen, a typed address is
    // dropped while user and password are kept.
    if (rbServer->isChecked())
        location.Server = edtServer->text().trimmed();
    location.User = edtUser->text().trimmed();
    // Not trimmed, unlike the other fields, because blanks can be part of a password.
    location.Password = edtPassword->text();
    return location;
}

bool TDlgDatabaseLocation::TestConnection()
{
    QString error;
    // The test runs on the GUI thread and blocks the window until it returns, so the wait cursor
    // is the only sign of work. Each override must be matched by one restore, before the message
    // box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = TDatabaseLocation::TestServer(Location(), &error);
    QApplication::restoreOverrideCursor();
    lblTestResult->setText(ok ? QStringLiteral("连接成功") : QStringLiteral("连接失败"));
    // The label shows only the short verdict; the error text stays available as its tooltip after
    // the box is closed.
    lblTestResult->setToolTip(error);
    if (!ok)
        TProcedure::MsgBox(this, error, QStringLiteral("连接失败"), TProcedure::MB_ICONERROR);
    return ok;
}

void TDlgDatabaseLocation::btnOKClick()
{
    // The base handler runs first so that mrNone below can still withdraw its result and keep the
    // dialog open for corrections. With the local file chosen no test is made.
    TBaseDlgOKCancel::btnOKClick();
    // A server is stored only once it answers: a wrong one would keep the
    // program from starting.
    if (rbServer->isChecked() && !TestConnection())
        SetModalResult(mrNone);
}

bool TDlgDatabaseLocation_UI::Show(QWidget* owner)
{
    // Starts from the stored location, so OK without changes saves the same server again.
    TDlgDatabaseLocation dialog(owner, TDatabaseLocation::Current());
    if (TxModalDialog::Exec(dialog) != QDialog::Accepted)
        return false;
    // A failed save returns false just as a cancel does, but only after telling the user that the
    // location is unchanged.
    if (!TDatabaseLocation::Save(dialog.Location())) {
        TProcedure::MsgBox(owner, QStringLiteral("无法保存设置文件，数据库位置没有更改。"),
                           QStringLiteral("数据库位置"), TProcedure::MB_ICONERROR);
        return false;
    }
    TProcedure::MsgBox(owner, QStringLiteral("数据库位置已保存，重新启动程序后生效。"), QStringLiteral("数据库位置"),
                       TProcedure::MB_ICONINFORMATION);
    return true;
}

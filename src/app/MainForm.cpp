#include "MainForm.h"

#include "app/AppDatabase.h"
#include "app/Copyright.h"
#include "app/MiniAppConfigList.h"

#include <QApplication>
#include <QLabel>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(MakeCaption());
    auto* label = new QLabel(QStringLiteral("正在准备寄件记录……"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    QSize size(1200, 680);
    if (const TMiniAppConfig* config = TMiniAppConfigList::Current()) {
        if (auto wanted = TMiniAppConfig::ParseSizeText(config->DefaultSize))
            size = *wanted;
        if (auto minimum = TMiniAppConfig::ParseSizeText(config->MinSize))
            setMinimumSize(*minimum);
    }
    resize(size);
}

QString TMainForm::MakeCaption()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const TCopyright& maker = TCopyright::Global();
    return QStringLiteral("%1 V%2  %3网址：%4 ")
        .arg(config ? config->GetSoftwareNameWithDot() : QString(), config ? config->Version : QString(), maker.Quorvel,
             maker.CompanyWebsite);
}

void TMainForm::Run()
{
    // A record that does not verify means a tampered executable.
    if (!TCopyright::Global().Verify())
        return;
    // The database is made and opened before the window shows; a failure has
    // already been shown to the user.
    TAppDatabase database;
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    if (config && config->UseFdb && !database.Open(true))
        return;
    TMainForm form;
    form.show();
    QApplication::exec();
}

#pragma once

#include "ui/BaseDlgOKCancel.h"

class QLabel;
class TVorlLinkLabel;

// "关于软件": name and version, the maker's contact data, the program folder
// and the database file. Only the OK button.
class TDlgAbout : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TDlgAbout(QWidget* owner);

    QLabel* lblSoftwareNameAndVersion = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* lblTel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblQQ = nullptr;
    QLabel* Label2 = nullptr;
    TVorlLinkLabel* lblWebsite = nullptr;
    QLabel* Label3 = nullptr;
    TVorlLinkLabel* lblWorkDir = nullptr;
    QLabel* lblDatabase1 = nullptr;
    TVorlLinkLabel* lblDatabase2 = nullptr;
    QLabel* imgQrcode = nullptr;

    void lblQQClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TDlgAbout_UI
{
public:
    static void Show(QWidget* owner);
};
